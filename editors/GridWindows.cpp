/*
 * Builds two grid dialogs over the shipping log on one base class. GridWindow owns a RecordSource,
 * a RecordGridModel reading from it, a table view and a close button; each subclass adds its own
 * buttons and layout. The opener calls Form_Load after construction to point the source at the log
 * and query and attach the grid; until then the model reports no rows. Adding and deleting act on
 * the record set directly and then reset the model. Every way of closing passes through done(),
 * which writes pending changes and closes the source once.
 */
#include "editors/GridWindows.h"

#include "common/Titles.h"
#include "sbo/CarrierImport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace nv::editors {

namespace {
const QString Attention = QStringLiteral("שימו לב");

// Creates a button owned by the given widget and names it from a Latin-1 C string, so it can be
// found by object name.
QPushButton *button(QWidget *owner, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, owner);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
} // namespace

GridWindow::GridWindow(const QString &logPath, UiSeam &ui, QWidget *parent)
    : QDialog(parent), DataDocHeaders(ui, this), logPath_(logPath), ui_(ui)
{
    // Captions are right-to-left; the cell delegate turns left-aligned columns back to
    // left-to-right.
    setLayoutDirection(Qt::RightToLeft);
    setFont(QFont(QStringLiteral("Arial"), 10));
    model = new RecordGridModel(DataDocHeaders, ui, this);
    VSDocHeaders = new QTableView(this);
    VSDocHeaders->setObjectName(QStringLiteral("VSDocHeaders"));
    cmdClose = button(this, "cmdClose", QStringLiteral("אישור"));
    // Enter outside a cell closes the window; it never reaches a deleting button.
    cmdClose->setDefault(true);
    // cmdClose_Click calls accept(), which ends in done() and so in finish().
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    // Only a starting size; showEvent shrinks and moves the window if it does not fit the screen.
    resize(900, 420);
}

void GridWindow::load(const QString &query, const QList<GridColumn> &columns)
{
    try {
        // Refresh reads both the path and the query, so both are set before it.
        DataDocHeaders.DatabaseName = logPath_;
        DataDocHeaders.RecordSource_ = query;
        DataDocHeaders.Refresh();
    } catch (const Error &e) {
        ui_.msgBox(e.description(), mb::Critical, title::Error);
    }
    // Runs even after a failed load; Refresh drops the old record set before reopening, so the
    // model sees no loaded source and the grid stays empty.
    attachGrid(VSDocHeaders, model, DataDocHeaders, columns);
}

void GridWindow::deleteCurrentRow()
{
    // Errors (no current row) are passed over; the grid shows what is left.
    try {
        // The record set's current row follows the view's selected row through attachGrid's
        // connection, so the selected row is removed. Without a loaded set, Recordset() throws
        // before remove is reached.
        DataDocHeaders.Recordset().remove();
        DataDocHeaders.UpdateRecord();
    } catch (...) {
    }
    // Reset even when the delete failed, so the row count is read again.
    model->reload();
}

void GridWindow::finish()
{
    // A second close must not write or close the source again.
    if (finished_)
        return;
    finished_ = true;
    // close() first writes what the bound widgets hold, then releases the record set and the
    // database.
    DataDocHeaders.close();
}

void GridWindow::done(int r)
{
    // Pending writes happen before the dialog ends, whether it closed by accept, reject or Escape.
    finish();
    QDialog::done(r);
}

void GridWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // By now the window has a screen and frame geometry for fitOnScreen to measure.
    fitOnScreen(this);
}

// ---------------------------------------------------------------- carriers

CarrierEditor::CarrierEditor(const QString &logPath, UiSeam &ui, QWidget *parent) : GridWindow(logPath, ui, parent)
{
    setObjectName(QStringLiteral("frmEditCarriers"));
    setWindowTitle(QStringLiteral("הגדרות משלחים"));
    cmdAddRecord = button(this, "cmdAddRecord", QStringLiteral("הוסף שורה"));
    DelAccountDef = button(this, "DelAccountDef", QStringLiteral("מחק שורה"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdAddRecord);
    buttons->addWidget(DelAccountDef);
    // The stretch pushes the close button to the far end of the row.
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto *outer = new QVBoxLayout(this);
    // Stretch factor 1 gives the grid all extra height.
    outer->addWidget(VSDocHeaders, 1);
    outer->addLayout(buttons);
    connect(cmdAddRecord, &QPushButton::clicked, this, [this] { cmdAddRecord_Click(); });
    connect(DelAccountDef, &QPushButton::clicked, this, [this] { DelAccountDef_Click(); });
}

// The model pairs grid column i with field i and shows the smaller of the two counts, so these 11
// fields keep the order of the 11 columns.
QString CarrierEditor::query()
{
    return QStringLiteral("SELECT tCarrier.TrnspCode, tCarrier.TrnspName, tCarrier.FromShipNum, tCarrier.ToShipNum") +
           QStringLiteral(", tCarrier.Email, tCarrier.EmailSubject, tCarrier.EmailMessage") +
           QStringLiteral(", tCarrier.OutFile, tCarrier.FromFileNum, tCarrier.SuppCode") + QStringLiteral(", tCarrier.IsDefault") +
           QStringLiteral(" FROM tCarrier");
}

// Widths are in twips: 1000 twips at 96 dpi give (96000 + 720) / 1440 = 67 pixels. Alignment 1
// marks the e-mail and folder columns as left-to-right.
QList<GridColumn> CarrierEditor::columns()
{
    return {{QStringLiteral("קוד משלח"), 1000, 7},        {QStringLiteral("שם משלח"), 2000, 7},
            {QStringLiteral("ממספר משלוח"), 1500, 7},     {QStringLiteral("עד משלוח"), 1500, 7},
            {QStringLiteral("Email To"), 3000, 1},        {QStringLiteral("Email Subject"), 4000, 7},
            {QStringLiteral("Email Message"), 4000, 7},   {QStringLiteral("מחיצת קבצים"), 4000, 1},
            {QStringLiteral("ממספר קובץ"), 1500, 7},      {QStringLiteral("מספר לקוח אצל המשלח"), 2500, 7},
            {QStringLiteral("ברירת מחדל?"), 1200, 7}};
}

void CarrierEditor::Form_Load() { load(query(), columns()); }

void CarrierEditor::cmdAddRecord_Click()
{
    try {
        db::Recordset &rs = DataDocHeaders.Recordset();
        // SuppCode and IsDefault are not set here.
        rs.addNew();
        rs.setValue(QStringLiteral("TrnspCode"), 100);
        rs.setValue(QStringLiteral("TrnspName"), QStringLiteral("משלח כללי"));
        rs.setValue(QStringLiteral("FromShipNum"), 10000);
        rs.setValue(QStringLiteral("ToShipNum"), 20000);
        rs.setValue(QStringLiteral("Email"), sbo::PlaceholderEmail);
        rs.setValue(QStringLiteral("EmailSubject"), QStringLiteral("קובץ משלוחים"));
        rs.setValue(QStringLiteral("EmailMessage"), QStringLiteral("רצב קובץ משלוחים מחברתנו"));
        rs.setValue(QStringLiteral("OutFile"), QStringLiteral("c:\\"));
        rs.setValue(QStringLiteral("FromFileNum"), 1);
        try {
            rs.update();
        } catch (...) {
            // Cancels the pending new row before rethrowing, so the outer handler reports the
            // error.
            rs.cancelUpdate(); // the row is not added, and the grid stays usable
            throw;
        }
        DataDocHeaders.UpdateRecord();
        // Resets the model so the row count includes the new row.
        model->reload();
    } catch (const Error &e) {
        ui_.msgBox(e.description(), mb::Critical, title::Fault);
    }
}

void CarrierEditor::DelAccountDef_Click()
{
    // Only an explicit Yes deletes.
    if (ui_.msgBox(QStringLiteral("האם למחוק את השורה?"), mb::YesNo | mb::Question, Attention) != mb::Yes)
        return;
    deleteCurrentRow();
}

// ---------------------------------------------------------------- the next transfer

DocPicker::DocPicker(const QString &logPath, const QString &selectWhere, const QString &carrierName, qint16 carrierCode,
                     UiSeam &ui, QWidget *parent)
    : GridWindow(logPath, ui, parent), selectWhere_(selectWhere)
{
    setObjectName(QStringLiteral("frmSelectDocs"));
    setWindowTitle(title(carrierName, carrierCode));
    Label1 = new QLabel(QStringLiteral("בחירת מסמכים להעברה:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cmdDelLine = button(this, "cmdDelLine", QStringLiteral("מחק שורה"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdDelLine);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(Label1);
    outer->addWidget(VSDocHeaders, 1);
    outer->addLayout(buttons);
    connect(cmdDelLine, &QPushButton::clicked, this, [this] { cmdDelLine_Click(); });
}

// selectWhere goes in verbatim between FROM and ORDER BY, so it must be empty or begin with a
// space. Empty lists every document.
QString DocPicker::query(const QString &selectWhere)
{
    return QStringLiteral("SELECT tDocs.Reference1, tDocs.OKToSend, tDocs.UPSCode") +
           QStringLiteral(", tDocs.PrintDate, tDocs.CustName, tDocs.SentDate") + QStringLiteral(" FROM tDocs") + selectWhere +
           QStringLiteral(" ORDER BY tDocs.Reference1");
}

// Six columns, in the order of the query's six fields.
QList<GridColumn> DocPicker::columns()
{
    return {{QStringLiteral("אסמכתא"), 1000, 7},     {QStringLiteral("לשלוח"), 800, 7},
            {QStringLiteral("שטר מטען"), 1500, 7},   {QStringLiteral("הודפס בתאריך"), 1500, 7},
            {QStringLiteral("שם לקוח"), 2000, 7},    {QStringLiteral("נשלח בתאריך"), 1500, 7}};
}

QString DocPicker::title(const QString &carrierName, qint16 carrierCode)
{
    // The list follows the panel's carrier whether or not "משלח:" is ticked,
    // so the clerk is told whose documents these are.
    QString carrier = QStringLiteral("כל המשלחים");
    // Code 0 gives the every-carriers text. Code 5 with a blank name gives the carrier word
    // followed by 5; code 5 with name " North " gives "North (5)".
    if (carrierCode != 0)
        carrier = carrierName.trimmed().isEmpty() ? QStringLiteral("משלח %1").arg(carrierCode)
                                                  : QStringLiteral("%1 (%2)").arg(carrierName.trimmed()).arg(carrierCode);
    return QStringLiteral("בחירת מסמכים להעברה – ") + carrier;
}

void DocPicker::Form_Load() { load(query(selectWhere_), columns()); }

void DocPicker::cmdDelLine_Click()
{
    // Two confirmations; a No to either one stops.
    if (ui_.msgBox(QStringLiteral("האם למחוק את המשלוח?"), mb::YesNo | mb::Question, Attention) != mb::Yes)
        return;
    if (ui_.msgBox(QStringLiteral("אני שואל שוב: האם למחוק את המשלוח?"), mb::YesNo | mb::Question, Attention) != mb::Yes)
        return;
    deleteCurrentRow();
}

} // namespace nv::editors
