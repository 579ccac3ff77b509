#include "editors/DocEditor.h"

#include "common/FieldHelpers.h"
#include "common/Titles.h"
#include "editors/RecordGrid.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

namespace nv::editors {

namespace {

QLineEdit *field(QWidget *owner, const QString &name)
{
    auto *e = new QLineEdit(owner);
    e->setObjectName(name);
    e->setMinimumWidth(260);
    return e;
}

// A box of several lines. Tab moves on to the next field: a tab character
// has no place in an address or a remark, and the clerk walks the form by it.
QPlainTextEdit *linesField(QWidget *owner, const QString &name, int lines)
{
    auto *e = new QPlainTextEdit(owner);
    e->setObjectName(name);
    e->setTabChangesFocus(true);
    e->setMinimumWidth(260);
    const int margins = 2 * (e->frameWidth() + qCeil(e->document()->documentMargin()));
    e->setFixedHeight(e->fontMetrics().lineSpacing() * lines + margins + 2);
    return e;
}

// Fields the clerk reads but does not change: grey and locked, and passed
// over by Tab (a click still selects their text for copying).
void greyed(QLineEdit *e)
{
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);
    e->setStyleSheet(QStringLiteral("background-color: #d8d8d8;"));
}

QToolButton *packButton(QWidget *owner, const char *name, const QString &caption)
{
    auto *b = new QToolButton(owner);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    return b;
}

QCheckBox *checkBox(QWidget *owner, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption, owner);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

} // namespace

DocEditor::DocEditor(const QString &logPath, const QString &editRef, qint16 editDocType, UiSeam &ui, QWidget *parent)
    : QDialog(parent), DataDocHeaders(ui, this), logPath_(logPath), editRef_(editRef), editDocType_(editDocType), ui_(ui)
{
    setObjectName(QStringLiteral("frmEditDoc"));
    setWindowTitle(QStringLiteral("עיון ואישור מסמך"));
    setLayoutDirection(Qt::RightToLeft);
    setFont(QFont(QStringLiteral("Arial"), 10));

    auto *form = new QFormLayout;
    buildFields(form);
    buildParcelsAndCashOnDelivery(form);
    cmdClose = new QPushButton(QStringLiteral("אישור"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setDefault(true); // Enter in a line box confirms, as it presses a focused "אישור"
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addWidget(cmdClose, 0, Qt::AlignLeft);
    setTabOrderTopToBottom();
    // The clerk starts with the parcels, the field most often corrected.
    txtPacks->setFocus();

    // A payment date or sum counts only while its box is ticked; the box
    // is not to be typed into otherwise.
    for (const auto &pair : {std::pair{chkCODDate, txtCODDate}, std::pair{chkCODValue, txtCODValue}}) {
        QLineEdit *field = pair.second;
        field->setEnabled(false);
        connect(pair.first, &QCheckBox::stateChanged, field, [field](int state) { field->setEnabled(state == Qt::Checked); });
    }
    connect(chkCODDate, &QCheckBox::clicked, this, [this] { chkCODDate_Click(); });
    connect(chkCODValue, &QCheckBox::clicked, this, [this] { chkCODValue_Click(); });
    connect(lblPacksUp, &QToolButton::clicked, this, [this] { lblPacksUp_Click(); });
    connect(lblPacksDown, &QToolButton::clicked, this, [this] { lblPacksDown_Click(); });
    connect(lblPacks1, &QToolButton::clicked, this, [this] { lblPacks1_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
}

void DocEditor::buildFields(QFormLayout *form)
{
    const QString captions[] = {QStringLiteral("מספר מסמך:"), QStringLiteral("שם לקוח:"), QStringLiteral("כתובת:"),
                                QStringLiteral("טלפון:"), QStringLiteral("טלפון נייד:"), QStringLiteral("מספר משלוח:"),
                                QStringLiteral("קוד משלח:"), QStringLiteral("פרטי משלוח:"), QStringLiteral("עיר (למיון):")};
    const char *fields[] = {"Reference1", "CustName", "Address1", "Phone", "Mobile", "UPSNum", "TrnspCode", "CargoDetails", "City"};
    for (int i = 0; i < 9; ++i) {
        const QString name = QStringLiteral("txtField(%1)").arg(i);
        if (i == 2 || i == 7)
            txtField[i] = linesField(this, name, i == 2 ? 3 : 2);
        else
            txtField[i] = field(this, name);
        form->addRow(captions[i], txtField[i]);
        DataDocHeaders.bind(txtField[i], QString::fromLatin1(fields[i]));
    }
    greyed(static_cast<QLineEdit *>(txtField[0]));
    greyed(static_cast<QLineEdit *>(txtField[5]));
}

void DocEditor::buildParcelsAndCashOnDelivery(QFormLayout *form)
{
    txtPacks = field(this, QStringLiteral("txtPacks"));
    txtPacks->setMinimumWidth(60);
    txtPacks->installEventFilter(this);
    lblPacksUp = packButton(this, "lblPacksUp", QStringLiteral("+"));
    lblPacksDown = packButton(this, "lblPacksDown", QStringLiteral("-"));
    lblPacks1 = packButton(this, "lblPacks1", QStringLiteral("1"));
    auto *packs = new QHBoxLayout;
    packs->addWidget(txtPacks);
    packs->addWidget(lblPacksUp);
    packs->addWidget(lblPacksDown);
    packs->addWidget(lblPacks1);
    packs->addStretch();
    form->addRow(QStringLiteral("מספר חבילות:"), packs);
    DataDocHeaders.bind(txtPacks, QStringLiteral("Packs"));

    chkUsePlate = checkBox(this, "chkUsePlate", QStringLiteral("משטח?"));
    DataDocHeaders.bind(chkUsePlate, QStringLiteral("Plates"));
    chkUseCOD = checkBox(this, "chkUseCOD", QStringLiteral("תשלום בקבלת משלוח (גוביינא)?"));
    DataDocHeaders.bind(chkUseCOD, QStringLiteral("CODType"));
    form->addRow(QString(), chkUsePlate);
    form->addRow(QString(), chkUseCOD);

    chkCODDate = checkBox(this, "chkCODDate", QStringLiteral("תאריך לתשלום:"));
    txtCODDate = field(this, QStringLiteral("txtCODDate"));
    DataDocHeaders.bind(txtCODDate, QStringLiteral("CODDate"));
    form->addRow(chkCODDate, txtCODDate);
    chkCODValue = checkBox(this, "chkCODValue", QStringLiteral("סכום לתשלום:"));
    txtCODValue = field(this, QStringLiteral("txtCODValue"));
    DataDocHeaders.bind(txtCODValue, QStringLiteral("CODValue"));
    form->addRow(chkCODValue, txtCODValue);
    txtCODRemark = linesField(this, QStringLiteral("txtCODRemark"), 2);
    DataDocHeaders.bind(txtCODRemark, QStringLiteral("CODRemark"));
    form->addRow(QStringLiteral("הנחיות לתשלום:"), txtCODRemark);
}

// Tab walks the form as it reads, from the top down and each row from its
// caption's side, ending on "אישור".
void DocEditor::setTabOrderTopToBottom()
{
    const QList<QWidget *> order = {txtField[1], txtField[2], txtField[3], txtField[4], txtField[6], txtField[7],
                                    txtField[8], txtPacks, lblPacksUp, lblPacksDown, lblPacks1, chkUsePlate,
                                    chkUseCOD, chkCODDate, txtCODDate, chkCODValue, txtCODValue, txtCODRemark, cmdClose};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

QString DocEditor::fieldText(int i) const
{
    if (auto *lines = qobject_cast<QPlainTextEdit *>(txtField[i]))
        return lines->toPlainText();
    return static_cast<QLineEdit *>(txtField[i])->text();
}

void DocEditor::setFieldText(int i, const QString &text)
{
    if (auto *lines = qobject_cast<QPlainTextEdit *>(txtField[i]))
        lines->setPlainText(text);
    else
        static_cast<QLineEdit *>(txtField[i])->setText(text);
}

QString DocEditor::query(const QString &editRef, qint16 editDocType)
{
    QString q = QStringLiteral("SELECT tDocs.DocID, tDocs.Reference1, tDocs.CustName");
    q += QStringLiteral(", tDocs.Address1, tDocs.Phone, tDocs.Mobile");
    q += QStringLiteral(", tDocs.DocTotal, tDocs.DueDate, tDocs.CargoDetails");
    q += QStringLiteral(", tDocs.CODType, tDocs.CODDate, tDocs.CODValue, tDocs.CODRemark");
    q += QStringLiteral(", tDocs.Packs, tDocs.Plates, tDocs.UPSNum, tDocs.TrnspCode, tDocs.City");
    q += QStringLiteral(" FROM tDocs");
    q += QStringLiteral(" WHERE (1>0)");
    if (editDocType > 0)
        q += QStringLiteral(" And WizFileID = ") + QString::number(editDocType);
    if (!editRef.isEmpty())
        q += QStringLiteral(" And Reference1 = ") + editRef;
    return q;
}

void DocEditor::Form_Load()
{
    // A window that cannot load still opens, with whatever it has.
    try {
        DataDocHeaders.DatabaseName = logPath_;
        DataDocHeaders.RecordSource_ = query(editRef_, editDocType_);
        DataDocHeaders.Refresh();
    } catch (...) {
    }
    try {
        if (!txtCODDate->text().isEmpty()) {
            chkCODDate->setChecked(true);
            chkCODDate_Click();
        }
        // Ordinal text order, as the original compared: "150" is after "0",
        // " 5" and "-5" are not.
        if (txtCODValue->text() > QStringLiteral("0")) {
            chkCODValue->setChecked(true);
            chkCODValue_Click();
        }
    } catch (...) {
    }
    caretToStartOfPacks();
    connect(&DataDocHeaders, &RecordSource::rowChanged, this, [this] { caretToStartOfPacks(); });
}

// A box that is filled shows its caret at the start, so the parcels' focus
// rule selects their first digit.
void DocEditor::caretToStartOfPacks() { txtPacks->setCursorPosition(0); }

void DocEditor::chkCODDate_Click()
{
    try {
        db::Recordset &rs = DataDocHeaders.Recordset();
        if (!chkCODDate->isChecked()) {
            rs.edit();
            rs.setValue(QStringLiteral("CODDate"), QVariant());
            rs.update();
            // The date stays on screen but no longer stands for the row.
            DataDocHeaders.markClean(txtCODDate);
            return;
        }
        const QVariant due = rs.value(QStringLiteral("DueDate"));
        if (!IsNull(due))
            txtCODDate->setText(due.toDateTime().toString(QStringLiteral("dd/MM/yyyy")));
    } catch (const Error &e) {
        ui_.msgBox(e.description(), mb::Critical, title::Error);
    }
}

void DocEditor::chkCODValue_Click()
{
    try {
        if (chkCODValue->checkState() == Qt::Unchecked)
            txtCODValue->setText(QStringLiteral("0"));
        else if (chkCODValue->checkState() == Qt::Checked)
            txtCODValue->setText(NumText(Field2Num(DataDocHeaders.Recordset().value(QStringLiteral("DocTotal")))));
    } catch (const Error &e) {
        ui_.msgBox(e.description(), mb::Critical, title::Error);
    }
}

void DocEditor::stepPacks(int delta)
{
    const QString t = txtPacks->text();
    if (IsNumeric(t))
        txtPacks->setText(NumText(t.trimmed().toDouble() + delta));
}

void DocEditor::lblPacksUp_Click() { stepPacks(+1); }
void DocEditor::lblPacksDown_Click() { stepPacks(-1); }
void DocEditor::lblPacks1_Click() { txtPacks->setText(QStringLiteral("1")); }

void DocEditor::txtPacks_GotFocus()
{
    // One character from the caret is selected, so a typed digit replaces it.
    // The caret of a selection is where the selection starts, so coming back
    // to the box (a second focus as the window becomes active) keeps it.
    const int from = txtPacks->hasSelectedText() ? txtPacks->selectionStart() : txtPacks->cursorPosition();
    txtPacks->setSelection(from, 1);
}

bool DocEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtPacks && event->type() == QEvent::FocusIn)
        txtPacks_GotFocus();
    return QDialog::eventFilter(watched, event);
}

void DocEditor::cmdClose_Click() { accept(); }

void DocEditor::reject() { cmdClose_Click(); }

void DocEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fitOnScreen(this);
}

void DocEditor::finish()
{
    if (finished_)
        return;
    finished_ = true;
    DataDocHeaders.close();
}

void DocEditor::done(int r)
{
    finish();
    QDialog::done(r);
}

} // namespace nv::editors
