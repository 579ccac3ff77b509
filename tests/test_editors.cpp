// The record windows on real log files, driven through their widgets: what
// the clerk changes reaches the log, what the field cannot hold is refused
// and nothing is half written.

#include "LabelDesk.h"
#include "LogRows.h"
#include "common/ClerkText.h"
#include "editors/DocEditor.h"
#include "editors/GridWindows.h"
#include "localdb/LogFile.h"
#include "localdb/Schema.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <numeric>

using namespace nv;
using namespace nv::test;
using namespace Qt::StringLiterals;
using editors::CarrierEditor;
using editors::DocEditor;
using editors::DocPicker;

namespace {

// Each test gets a fresh temporary folder holding its own log. Helpers add tDocs rows and open
// windows through the panel's buttons. The seam runs the given steps inside the modal window
// before the click returns, so checks made after a helper returns see what closing the window
// wrote.
struct LogDesk : ::testing::Test {
    // Declared before desk, so it is destroyed after it and the folder outlives the desk that uses
    // it.
    QTemporaryDir dir;
    Desk desk;
    QString log;

    void SetUp() override
    {
        // The location goes into the panel before InitSystem runs, so each test's log is separate
        // from every other test's.
        desk.ctl("txtDBLocation").setText(dir.path());
        // A fatal failure in SetUp skips the test body, so no test runs without a log.
        ASSERT_TRUE(desk->InitSystem(false));
        log = desk->PermDBFile();
    }
    void addDoc(int ref, QVariantMap values, int type = 8)
    {
        // Inserting the map overwrites any WizFileID or Reference1 the caller gave. For example,
        // addDoc(3, {...}, 13) stores WizFileID 13 and Reference1 3. The default type 8 is the
        // invoice type that editDocument selects.
        values.insert({{"WizFileID", type}, {"Reference1", ref}});
        addRow(log, u"tDocs"_s, values);
    }
    // The document's row in the log; at its end when there is none.
    db::Recordset row(int ref, int type = 8)
    {
        // The database is opened on every call, so a row read after a window writes shows the
        // write. A snapshot is fixed when it is opened, so call again to see later changes.
        db::Database d = db::Database::open(log);
        return d.openRecordset(u"Select * From tDocs Where WizFileID = %1 And Reference1 = %2"_s.arg(type).arg(ref),
                               db::RecordsetType::Snapshot);
    }
    // Reads the first matching row. If there is none, the value comes from a recordset at its end.
    QVariant stored(int ref, const char *field) { return row(ref).value(QString::fromLatin1(field)); }
    int count(const char *table) { return logCount(log, QString::fromLatin1(table)); }
    // Opens the document editor from the panel, runs `steps` in it, closes it.
    void editDocument(const char *ref, const std::function<void(DocEditor &)> &steps)
    {
        // The number box limits the list to this reference. An empty reference lists every
        // invoice.
        desk.ctl("txtInvNum").setText(QString::fromLatin1(ref));
        desk.ctl("cmbDocType").setListIndex(0); // invoices
        // The steps are copied into the hook, so they outlive this call. The cast does not check
        // that the modal really is a DocEditor.
        desk.seam.onNextModal([steps](QDialog &w) { steps(static_cast<DocEditor &>(w)); });
        // An ASSERT here, or inside the steps, returns only from the helper or the lambda. The
        // test itself goes on.
        ASSERT_TRUE(desk->click(u"cmdSelectForPrint"_s));
    }
    // Opens a grid window with the panel's `command` and runs `steps` in it.
    template <class Window>
    void inWindow(const char *command, const std::function<void(Window &)> &steps)
    {
        desk.seam.onNextModal([steps](QDialog &w) { steps(static_cast<Window &>(w)); });
        // Unlike editDocument, the click's result is not checked.
        desk->click(QString::fromLatin1(command));
    }
    // The panel's command ran nothing and said why under "שגיאה".
    void expectRefused(const char *command)
    {
        desk->click(QString::fromLatin1(command));
        // The seam records every window shown, so an empty list means the command opened nothing.
        EXPECT_TRUE(desk.seam.windowsShown().isEmpty());
        EXPECT_EQ(desk.lastTitle(), u"שגיאה"_s);
    }
};

} // namespace

TEST_F(LogDesk, EditsReachTheLogWhenTheWindowCloses)
{
    // The address holds a CR LF, and "?" is the import's mark for an empty free-text field.
    addDoc(1001, {{"CustName", u"ישן"_s}, {"Packs", 3}, {"Address1", u"שורה 1\r\nשורה 2"_s}, {"CargoDetails", u"?"_s}});
    // Disabled first, so the check at the end shows that closing the editor turns the print button
    // back on.
    desk->panel().PrintButt->setEnabled(false);
    editDocument("1001", [](DocEditor &w) {
        EXPECT_EQ(w.windowTitle(), u"עיון ואישור מסמך"_s);
        EXPECT_EQ(w.fieldText(0), u"1001"_s);
        EXPECT_TRUE(qobject_cast<QLineEdit *>(w.txtField[0])->isReadOnly());
        EXPECT_TRUE(qobject_cast<QLineEdit *>(w.txtField[5])->isReadOnly());
        auto *address = qobject_cast<QPlainTextEdit *>(w.txtField[2]);
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(address->document()->blockCount(), 2) << "the address shows on its two lines";
        EXPECT_EQ(w.fieldText(7), QString()) << "the import's placeholder shows as an empty box";
        // Quotes, angle brackets and an ampersand must reach the log unchanged.
        w.setFieldText(1, u"כהן <בע\"מ> & בניו"_s);
        // A line break typed into the cargo details is stored as CR LF.
        QTest::keyClicks(w.txtField[7], u"fragile"_s);
        QTest::keyClick(w.txtField[7], Qt::Key_Return);
        QTest::keyClicks(w.txtField[7], u"this side up"_s);
        // Packs goes from 3 to 4.
        w.lblPacksUp->click();
        w.chkUsePlate->setChecked(true);
        // Closing is what writes the row. The checks after the lambda see the result.
        w.cmdClose->click();
    });
    // Untouched fields are not rewritten.
    EXPECT_TRUE(holds(row(1001), {{"CustName", u"כהן <בע\"מ> & בניו"_s}, {"Packs", 4}, {"Plates", true},
                                  {"Address1", u"שורה 1\r\nשורה 2"_s}, {"CargoDetails", u"fragile\r\nthis side up"_s}}));
    // After the close, the panel keeps the edited reference and document type.
    EXPECT_TRUE(desk->panel().PrintButt->isEnabled());
    EXPECT_EQ(desk->EditRef(), u"1001"_s);
    EXPECT_EQ(desk->EditDocType(), 8);
}

// "?" is the import's mark of a free-text field it found empty: the box
// shows nothing and the mark stays unless the clerk types text in its place.
// A box the clerk empties of real text is stored empty, as any bound change.
TEST_F(LogDesk, ThePlaceholderShowsEmptyAndStaysUnlessReplaced)
{
    // Mobile holds real text, so emptying it stores Null. City's "?" is replaced by typed text.
    // CustName is typed and then emptied, so its "?" stays. CargoDetails is never touched.
    addDoc(1, {{"CustName", u"?"_s}, {"CargoDetails", u"?"_s}, {"City", u"?"_s}, {"Mobile", u"050"_s}});
    editDocument("1", [](DocEditor &w) {
        EXPECT_EQ(w.fieldText(1), QString());
        EXPECT_EQ(w.fieldText(8), QString());
        w.setFieldText(1, u"זמני"_s);
        w.setFieldText(1, QString()); // typed and taken back
        w.setFieldText(8, u"אילת"_s);
        w.setFieldText(4, QString());
    });
    EXPECT_TRUE(holds(row(1), {{"CustName", u"?"_s}, {"CargoDetails", u"?"_s}, {"City", u"אילת"_s}, {"Mobile", QVariant()}}));
}

TEST_F(LogDesk, AChangedRowIsWrittenWhenTheCurrentRowChanges)
{
    addDoc(1, {{"CustName", u"a"_s}});
    addDoc(2, {{"CustName", u"b"_s}});
    // A type-13 row with its own reference, which must not appear in the invoice list.
    addDoc(3, {{"CustName", u"c"_s}}, 13);
    editDocument("", [this](DocEditor &w) {
        // An empty reference lists both invoices and leaves out the type-13 row.
        ASSERT_EQ(w.DataDocHeaders.rowCount(), 2) << "every invoice, no delivery note";
        w.setFieldText(1, u"first"_s);
        // Moving the current row writes the changed row at once, while the window is still open.
        w.DataDocHeaders.moveTo(1);
        EXPECT_EQ(stored(1, "CustName").toString(), u"first"_s);
        EXPECT_EQ(w.fieldText(1), u"b"_s);
    });
}

TEST_F(LogDesk, CashOnDeliveryStartRules)
{
    // Document 1 has both dates and a positive amount, so both COD boxes start ticked.
    addDoc(1, {{"CODDate", QDate(2026, 1, 2)}, {"DueDate", QDate(2026, 2, 3)}, {"CODValue", 150.0}, {"DocTotal", 200.0}});
    // With an amount of 0, the boxes start unticked and locked.
    addDoc(2, {{"CODValue", 0.0}, {"DocTotal", 99.0}});
    // With -5, the value stays unticked and is stored unchanged.
    addDoc(3, {{"CODValue", -5.0}, {"DocTotal", 99.0}});
    editDocument("1", [](DocEditor &w) {
        EXPECT_TRUE(w.chkCODDate->isChecked());
        EXPECT_EQ(w.txtCODDate->text(), u"03/02/2026"_s) << "the due date replaces the COD date";
        EXPECT_TRUE(w.chkCODValue->isChecked());
        EXPECT_EQ(w.txtCODValue->text(), u"200"_s) << "the document total replaces the amount";
        EXPECT_TRUE(w.txtCODDate->isEnabled() && w.txtCODValue->isEnabled());
    });
    // The due date and the total replaced the stored values, although the clerk typed nothing.
    EXPECT_EQ(stored(1, "CODDate").toDateTime().date(), QDate(2026, 2, 3)) << "the rules' changes are saved at close";
    EXPECT_EQ(stored(1, "CODValue").toDouble(), 200);
    editDocument("2", [](DocEditor &w) {
        EXPECT_FALSE(w.chkCODDate->isChecked());
        EXPECT_FALSE(w.chkCODValue->isChecked());
        EXPECT_EQ(w.txtCODValue->text(), u"0"_s);
        EXPECT_FALSE(w.txtCODDate->isEnabled() || w.txtCODValue->isEnabled()) << "boxes that do not count are locked";
    });
    editDocument("3", [](DocEditor &w) { EXPECT_FALSE(w.chkCODValue->isChecked()) << "\"-5\" sorts before \"0\""; });
    EXPECT_EQ(stored(3, "CODValue").toDouble(), -5);
}

TEST_F(LogDesk, ClearingTheDateBoxStoresNullAtOnceAndTheTextStays)
{
    addDoc(1, {{"CODDate", QDate(2026, 1, 2)}, {"DueDate", QDate(2026, 2, 3)}});
    editDocument("1", [this](DocEditor &w) {
        // Unticking writes Null straight away, while the box keeps showing the date that was
        // there.
        w.chkCODDate->click(); // clears it
        EXPECT_FALSE(stored(1, "CODDate").isValid()) << "Null before the window closes";
        EXPECT_EQ(w.txtCODDate->text(), u"03/02/2026"_s);
        // Document 1 has no DocTotal, so ticking shows 0.
        w.chkCODValue->click(); // ticks it: the total, Null as 0
        EXPECT_EQ(w.txtCODValue->text(), u"0"_s);
    });
    // The close writes nothing that brings the date back.
    EXPECT_FALSE(stored(1, "CODDate").isValid()) << "closing does not bring the date back";
}

// The parcels come first with their digit selected, so a typed digit
// replaces it; the buttons step a number only; Escape leaves and writes as
// "אישור" does.
TEST_F(LogDesk, TheParcelsTheirButtonsAndEscape)
{
    addDoc(1, {{"Packs", 3}});
    editDocument("1", [](DocEditor &w) {
        // The window must be shown and active for real focus to land on the parcels box.
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_EQ(QApplication::focusWidget(), w.txtPacks);
        // The digit 3 is selected on focus, so typing 5 gives "5" and not "35".
        QTest::keyClicks(w.txtPacks, u"5"_s);
        EXPECT_EQ(w.txtPacks->text(), u"5"_s);
        // Sets the text, presses the button and returns what the box then shows.
        const auto press = [&w](const char *packs, QToolButton *button) {
            w.txtPacks->setText(QString::fromLatin1(packs));
            button->click();
            return w.txtPacks->text();
        };
        EXPECT_EQ(press("3", w.lblPacksUp), u"4"_s);
        // There is no lower bound: 0 steps down to -1.
        EXPECT_EQ(press("0", w.lblPacksDown), u"-1"_s);
        EXPECT_EQ(press("abc", w.lblPacksUp), u"abc"_s);
        EXPECT_EQ(press("abc", w.lblPacksDown), u"abc"_s);
        // This button sets 1 whatever the box holds, including text that is not a number.
        EXPECT_EQ(press("abc", w.lblPacks1), u"1"_s);
        w.txtPacks->setText(u"27"_s);
        w.txtPacks->setCursorPosition(0);
        // Called directly, with the cursor at 0, it selects the first character: "2" of "27".
        w.txtPacks_GotFocus();
        EXPECT_EQ(w.txtPacks->selectedText(), u"2"_s);
        // Escape from another box still closes the window and stores the last parcels text, 27.
        QTest::keyClick(w.txtField[8], Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(stored(1, "Packs").toInt(), 27);
}

TEST_F(LogDesk, AValueTheFieldCannotHoldIsRefusedAndNothingIsHalfWritten)
{
    addDoc(1, {{"Packs", 3}, {"CustName", u"קודם"_s}});
    editDocument("1", [](DocEditor &w) {
        w.setFieldText(1, u"אחר"_s);
        // The parcels box is stored as a number, so this text cannot be written there.
        w.txtPacks->setText(u"שלוש"_s);
    });
    // The name change made in the same window is not stored either.
    EXPECT_TRUE(holds(row(1), {{"Packs", 3}, {"CustName", u"קודם"_s}})) << "the whole row keeps what it had";
    ASSERT_FALSE(desk.seam.messages().isEmpty());
    EXPECT_EQ(desk.lastTitle(), u"שגיאה"_s);
    EXPECT_EQ(desk.lastText(), failure::LogWrite + u"\r\nData type conversion error."_s) << "the engine's words, under what failed";
}

TEST_F(LogDesk, NumbersThatAreNoNumbersOpenNothing)
{
    addDoc(1, {});
    desk.ctl("txtInvNum").setText(u"1 Or 1=1"_s);
    expectRefused("cmdSelectForPrint");
    // Clears what the first refusal recorded, so the second check sees only its own windows and
    // messages.
    desk.seam.clear();
    desk.ctl("txtFromRef1").setText(u"1; DELETE FROM tDocs"_s);
    expectRefused("cmdSelectForFile");
}

// ---- carriers

TEST_F(LogDesk, CarrierGridColumnsAddingTheGeneralCarrierAndDeleting)
{
    // The window opens on an empty carrier table.
    inWindow<CarrierEditor>("cmdCarrier", [this](CarrierEditor &w) {
        EXPECT_EQ(w.windowTitle(), u"הגדרות משלחים"_s);
        ASSERT_EQ(w.model->columnCount(), 11);
        EXPECT_EQ(w.model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), u"קוד משלח"_s);
        EXPECT_EQ(w.model->headerData(10, Qt::Horizontal, Qt::DisplayRole).toString(), u"ברירת מחדל?"_s);
        // Column 4 is 3000 twips wide, converted with the grid's own metrics.
        EXPECT_EQ(w.VSDocHeaders->columnWidth(4), editors::twipsToPixels(3000, w.VSDocHeaders));
        // Adding to an empty table creates the general carrier with code 100 and its defaults,
        // which are checked after the window closes.
        w.cmdAddRecord->click();
        ASSERT_EQ(w.model->rowCount(), 1);
        const auto alignment = [&](int column) { return w.model->data(w.model->index(0, column), Qt::TextAlignmentRole).toInt(); };
        EXPECT_TRUE(alignment(4) & Qt::AlignLeft) << "Email To is left-aligned";
        EXPECT_TRUE(alignment(5) & Qt::AlignRight);
        EXPECT_TRUE(alignment(7) & Qt::AlignLeft);
        // Code 100 exists, so a second add is refused with a message and no new row.
        w.cmdAddRecord->click(); // code 100 is there already
        EXPECT_EQ(desk.lastTitle(), u"תקלה"_s);
        EXPECT_EQ(w.model->rowCount(), 1);
        // A cell the clerk types into reaches the table.
        EXPECT_TRUE(w.model->setData(w.model->index(0, 4), u"ship@carrier.co.il"_s, Qt::EditRole));
        EXPECT_TRUE(w.model->setData(w.model->index(0, 10), Qt::Checked, Qt::CheckStateRole));
        // A number column refuses letters and keeps its value.
        EXPECT_FALSE(w.model->setData(w.model->index(0, 2), u"אלף"_s, Qt::EditRole));
        // 10000 is the default start number, unchanged after the refused edit.
        EXPECT_EQ(w.model->data(w.model->index(0, 2), Qt::DisplayRole).toString(), u"10000"_s);
        // Sixty characters is more than the name field holds, so the edit is refused.
        EXPECT_FALSE(w.model->setData(w.model->index(0, 1), QString(60, u'x'), Qt::EditRole)) << "over the field size";
        // Folders and addresses are drawn left to right and cut at their end.
        auto *cells = static_cast<editors::GridCellDelegate *>(w.VSDocHeaders->itemDelegate());
        const auto option = [&](int column) {
            QStyleOptionViewItem o;
            o.initFrom(w.VSDocHeaders); // as the grid hands it over: in the grid's own direction
            // The delegate sets the direction and elision for columns 4 and 7 over what initFrom
            // gave.
            cells->initStyleOption(&o, w.model->index(0, column));
            return o;
        };
        for (int column : {4, 7}) {
            EXPECT_EQ(option(column).direction, Qt::LeftToRight) << column;
            EXPECT_EQ(option(column).textElideMode, Qt::ElideRight) << column;
        }
        EXPECT_EQ(option(7).text, u"c:\\"_s);
        EXPECT_EQ(option(1).direction, Qt::RightToLeft) << "Hebrew names stay right to left";
    });
    // A grid wider than the columns stretches them in their given
    // proportions, to its edge; a narrower one keeps their widths.
    const QList<int> wide = editors::fittedWidths(CarrierEditor::columns(), 3000, nullptr);
    EXPECT_EQ(std::accumulate(wide.begin(), wide.end(), 0), 3000);
    EXPECT_NEAR(double(wide[5]) / wide[0], 4.0, 0.05);
    // At 600 pixels, narrower than the columns, column 5 keeps its 4000 twips.
    EXPECT_EQ(editors::fittedWidths(CarrierEditor::columns(), 600, nullptr)[5], editors::twipsToPixels(4000, nullptr));
    db::Database d = db::Database::open(log);
    db::Recordset c = d.openRecordset(u"tCarrier"_s, db::RecordsetType::Snapshot);
    ASSERT_EQ(c.recordCount(), 1);
    // The edits made in the grid, the email and the default tick, were saved along with the
    // defaults. SuppCode was never set and is Null.
    EXPECT_TRUE(holds(c, {{"TrnspCode", 100}, {"TrnspName", u"משלח כללי"_s}, {"FromShipNum", 10000}, {"ToShipNum", 20000},
                          {"OutFile", u"c:\\"_s}, {"FromFileNum", 1}, {"Email", u"ship@carrier.co.il"_s},
                          {"IsDefault", true}, {"SuppCode", QVariant()}}));

    // Deleting asks once; No keeps the row.
    const auto deleteRow = [](CarrierEditor &w) { w.DelAccountDef->click(); };
    // Queues a No for the next question the window asks.
    desk.seam.answer(false);
    inWindow<CarrierEditor>("cmdCarrier", deleteRow);
    EXPECT_EQ(count("tCarrier"), 1);
    EXPECT_EQ(desk.lastText(), u"האם למחוק את השורה?"_s);
    EXPECT_EQ(desk.seam.messages().last().flags, 36);
    // No answer is queued this time, and the row is deleted.
    inWindow<CarrierEditor>("cmdCarrier", deleteRow);
    EXPECT_EQ(count("tCarrier"), 0);
}

// ---- the documents of the next transfer

TEST_F(LogDesk, PickerShowsTheSelectionInReferenceOrderAndDeletesAfterTwoYeses)
{
    const QDate today = QDate::currentDate();
    // Added out of reference order, so the listing order comes from the picker. Document 30 is
    // marked to send, 10 is not, 20 has carrier 2, and 40 was already sent.
    addDoc(30, {{"TrnspCode", 1}, {"RefDate", today}, {"OKToSend", true}});
    addDoc(10, {{"TrnspCode", 1}, {"RefDate", today}, {"OKToSend", false}});
    addDoc(20, {{"TrnspCode", 2}, {"RefDate", today}});
    addDoc(40, {{"TrnspCode", 1}, {"RefDate", today}, {"WasSent", true}});
    desk->panel().cmbCarrier->addItem(u"משלח 1"_s, 1);
    // The carrier list has an entry but nothing is selected, so no carrier filter applies.
    desk->panel().cmbCarrier->setCurrentIndex(-1);
    // The first option lists every document, including ones already sent.
    desk->panel().OptAllDocs[0]->setChecked(true);

    QStringList refs;
    QString title;
    // Records the title and the first column of every row, so the checks can run after the window
    // closes.
    const auto listRefs = [&refs, &title](DocPicker &w) {
        title = w.windowTitle();
        refs.clear();
        for (int r = 0; r < w.model->rowCount(); ++r)
            refs << w.model->data(w.model->index(r, 0), Qt::DisplayRole).toString();
    };
    inWindow<DocPicker>("cmdSelectForFile", listRefs);
    EXPECT_EQ(refs, (QStringList{"10", "20", "30", "40"})) << "no carrier: all; marked or not";
    EXPECT_EQ(title, u"בחירת מסמכים להעברה – כל המשלחים"_s);

    desk->panel().cmbCarrier->setCurrentIndex(0);
    desk->panel().chkUseCarrier->setChecked(false); // the list's carrier filters all the same
    // The second option lists only documents not yet sent. That leaves out 40, and carrier 1
    // leaves out 20. Document 10 stays, although it is not marked to send.
    desk->panel().OptAllDocs[1]->setChecked(true);
    inWindow<DocPicker>("cmdSelectForFile", listRefs);
    EXPECT_EQ(refs, (QStringList{"10", "30"})) << "carrier 1, not yet sent";
    EXPECT_EQ(title, u"בחירת מסמכים להעברה – משלח 1 (1)"_s);
    EXPECT_TRUE(desk->SelectWhere().contains(u"tDocs.TrnspCode = 1"_s));

    // Two answers are queued, one for each of the delete's two questions.
    desk.seam.answer(true);
    desk.seam.answer(false);
    inWindow<DocPicker>("cmdSelectForFile", [](DocPicker &w) { w.cmdDelLine->click(); });
    EXPECT_EQ(count("tDocs"), 4) << "Yes then No deletes nothing";
    EXPECT_EQ(desk.lastText(), u"אני שואל שוב: האם למחוק את המשלוח?"_s);

    inWindow<DocPicker>("cmdSelectForFile", [](DocPicker &w) {
        // Row 1 of the list 10 and 30 is document 30. With no answers queued, both questions pass
        // and it is deleted.
        w.VSDocHeaders->setCurrentIndex(w.model->index(1, 0));
        w.cmdDelLine->click();
        EXPECT_EQ(w.model->rowCount(), 1);
    });
    EXPECT_EQ(count("tDocs"), 3);
    EXPECT_TRUE(row(30).eof());
}

TEST_F(LogDesk, PickerCellsReachTheLog)
{
    // A print date with a time, to show that the picker's date-only cell leaves the time alone.
    const QDateTime printed(QDate(2026, 3, 4), QTime(17, 45, 10));
    addDoc(5, {{"RefDate", QDate::currentDate()}, {"OKToSend", false}, {"CustName", u"?"_s}, {"PrintDate", printed}});
    inWindow<DocPicker>("cmdSelectForFile", [](DocPicker &w) {
        EXPECT_EQ(w.model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), u"לשלוח"_s);
        EXPECT_EQ(w.model->data(w.model->index(0, 3), Qt::DisplayRole).toString(), u"04/03/2026"_s) << "the day, no time";
        EXPECT_EQ(w.model->data(w.model->index(0, 4), Qt::DisplayRole).toString(), QString()) << "the placeholder";
        // Cells committed as they showed write nothing: the time and the
        // placeholder stay.
        EXPECT_TRUE(w.model->setData(w.model->index(0, 3), u"04/03/2026"_s, Qt::EditRole));
        EXPECT_TRUE(w.model->setData(w.model->index(0, 4), QString(), Qt::EditRole));
        // Ticking the send cell writes OKToSend true.
        EXPECT_TRUE(w.model->setData(w.model->index(0, 1), Qt::Checked, Qt::CheckStateRole));
        // Text that is not a date is refused.
        EXPECT_FALSE(w.model->setData(w.model->index(0, 3), u"not a date"_s, Qt::EditRole));
    });
    EXPECT_TRUE(holds(row(5), {{"OKToSend", true}, {"PrintDate", printed}, {"CustName", u"?"_s}}));
}
