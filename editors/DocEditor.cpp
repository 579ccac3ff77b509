#include "editors/DocEditor.h"

#include "common/FieldHelpers.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace nv::editors {

namespace {

QLineEdit *field(QWidget *owner, const QString &name)
{
    auto *e = new QLineEdit(owner);
    e->setObjectName(name);
    e->setMinimumWidth(260);
    return e;
}

// Fields the clerk reads but does not change: grey and locked.
void greyed(QLineEdit *e)
{
    e->setReadOnly(true);
    e->setStyleSheet(QStringLiteral("background-color: #d8d8d8;"));
}

QToolButton *packButton(QWidget *owner, const char *name, const QString &caption)
{
    auto *b = new QToolButton(owner);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    return b;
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
    const QString captions[] = {QStringLiteral("מספר מסמך:"), QStringLiteral("שם לקוח:"), QStringLiteral("כתובת:"),
                                QStringLiteral("טלפון:"), QStringLiteral("טלפון נייד:"), QStringLiteral("מספר משלוח:"),
                                QStringLiteral("קוד משלח:"), QStringLiteral("פרטי משלוח:"), QStringLiteral("עיר (למיון):")};
    const char *fields[] = {"Reference1", "CustName", "Address1", "Phone", "Mobile", "UPSNum", "TrnspCode", "CargoDetails", "City"};
    for (int i = 0; i < 9; ++i) {
        txtField[i] = field(this, QStringLiteral("txtField(%1)").arg(i));
        form->addRow(captions[i], txtField[i]);
        DataDocHeaders.bind(txtField[i], QString::fromLatin1(fields[i]));
    }
    greyed(txtField[0]);
    greyed(txtField[5]);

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

    chkUsePlate = new QCheckBox(QStringLiteral("משטח?"), this);
    chkUsePlate->setObjectName(QStringLiteral("chkUsePlate"));
    DataDocHeaders.bind(chkUsePlate, QStringLiteral("Plates"));
    chkUseCOD = new QCheckBox(QStringLiteral("תשלום בקבלת משלוח (גוביינא)?"), this);
    chkUseCOD->setObjectName(QStringLiteral("chkUseCOD"));
    DataDocHeaders.bind(chkUseCOD, QStringLiteral("CODType"));
    form->addRow(QString(), chkUsePlate);
    form->addRow(QString(), chkUseCOD);

    chkCODDate = new QCheckBox(QStringLiteral("תאריך לתשלום:"), this);
    chkCODDate->setObjectName(QStringLiteral("chkCODDate"));
    txtCODDate = field(this, QStringLiteral("txtCODDate"));
    DataDocHeaders.bind(txtCODDate, QStringLiteral("CODDate"));
    form->addRow(chkCODDate, txtCODDate);
    chkCODValue = new QCheckBox(QStringLiteral("סכום לתשלום:"), this);
    chkCODValue->setObjectName(QStringLiteral("chkCODValue"));
    txtCODValue = field(this, QStringLiteral("txtCODValue"));
    DataDocHeaders.bind(txtCODValue, QStringLiteral("CODValue"));
    form->addRow(chkCODValue, txtCODValue);
    txtCODRemark = new QPlainTextEdit(this);
    txtCODRemark->setObjectName(QStringLiteral("txtCODRemark"));
    txtCODRemark->setMaximumHeight(60);
    DataDocHeaders.bind(txtCODRemark, QStringLiteral("CODRemark"));
    form->addRow(QStringLiteral("הנחיות לתשלום:"), txtCODRemark);

    cmdClose = new QPushButton(QStringLiteral("אישור"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addWidget(cmdClose, 0, Qt::AlignLeft);

    connect(chkCODDate, &QCheckBox::clicked, this, [this] { chkCODDate_Click(); });
    connect(chkCODValue, &QCheckBox::clicked, this, [this] { chkCODValue_Click(); });
    connect(lblPacksUp, &QToolButton::clicked, this, [this] { lblPacksUp_Click(); });
    connect(lblPacksDown, &QToolButton::clicked, this, [this] { lblPacksDown_Click(); });
    connect(lblPacks1, &QToolButton::clicked, this, [this] { lblPacks1_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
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
}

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
        if (due.isValid() && !due.isNull())
            txtCODDate->setText(due.toDateTime().toString(QStringLiteral("dd/MM/yyyy")));
    } catch (const Error &e) {
        ui_.msgBox(e.description(), mb::Critical, QStringLiteral("שגיאה"));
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
        ui_.msgBox(e.description(), mb::Critical, QStringLiteral("שגיאה"));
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
    const int from = txtPacks->cursorPosition();
    txtPacks->setSelection(from, 1);
}

bool DocEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtPacks && event->type() == QEvent::FocusIn)
        txtPacks_GotFocus();
    return QDialog::eventFilter(watched, event);
}

void DocEditor::cmdClose_Click() { accept(); }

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
