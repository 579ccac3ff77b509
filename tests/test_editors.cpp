// The record windows on real log files, driven through their widgets: what
// the clerk changes reaches the log, what the field cannot hold is refused
// and nothing is half written.

#include "TestSupport.h"
#include "editors/DocEditor.h"
#include "editors/GridWindows.h"
#include "localdb/LogFile.h"
#include "localdb/Schema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

using namespace nv;
using namespace nv::test;
using editors::CarrierEditor;
using editors::DocEditor;
using editors::DocPicker;

namespace {

struct LogDesk : ::testing::Test {
    QTemporaryDir dir;
    Desk desk;
    QString log;

    void SetUp() override
    {
        desk.ctl("txtDBLocation").setText(dir.path());
        ASSERT_TRUE(desk->InitSystem(false));
        log = desk->PermDBFile;
    }
    void addDoc(int ref, std::initializer_list<std::pair<const char *, QVariant>> values, int type = 8)
    {
        db::Database d = db::Database::open(log);
        db::Recordset r = d.openRecordset(QStringLiteral("tDocs"));
        r.addNew();
        r.setValue(QStringLiteral("WizFileID"), type);
        r.setValue(QStringLiteral("Reference1"), ref);
        for (const auto &[k, v] : values)
            r.setValue(QString::fromLatin1(k), v);
        r.update();
    }
    void addCarrier(int code)
    {
        db::Database d = db::Database::open(log);
        db::Recordset r = d.openRecordset(QStringLiteral("tCarrier"));
        r.addNew();
        r.setValue(QStringLiteral("TrnspCode"), code);
        r.setValue(QStringLiteral("TrnspName"), QStringLiteral("משלח %1").arg(code));
        r.setValue(QStringLiteral("FromShipNum"), 1000 * code);
        r.update();
    }
    QVariant stored(int ref, const char *field, int type = 8)
    {
        db::Database d = db::Database::open(log);
        db::Recordset r = d.openRecordset(QStringLiteral("Select * From tDocs Where WizFileID = %1 And Reference1 = %2").arg(type).arg(ref),
                                          db::RecordsetType::Snapshot);
        return r.eof() ? QVariant(QStringLiteral("<none>")) : r.value(QString::fromLatin1(field));
    }
    int count(const QString &table)
    {
        db::Database d = db::Database::open(log);
        return d.openRecordset(table).recordCount();
    }
    // Opens the document editor from the panel, runs `steps` in it, closes it.
    void editDocument(const char *ref, const std::function<void(DocEditor &)> &steps)
    {
        desk.ctl("txtInvNum").setText(QString::fromLatin1(ref));
        desk.ctl("cmbDocType").setListIndex(0); // invoices
        desk.seam.onNextModal([steps](QDialog &w) { steps(static_cast<DocEditor &>(w)); });
        ASSERT_TRUE(desk->click(QStringLiteral("cmdSelectForPrint")));
    }
};

} // namespace

TEST_F(LogDesk, EditsReachTheLogWhenTheWindowCloses)
{
    addDoc(1001, {{"CustName", QStringLiteral("ישן")}, {"Packs", 3}, {"Address1", QStringLiteral("שורה 1\r\nשורה 2")}});
    desk->panel().PrintButt->setEnabled(false);
    editDocument("1001", [](DocEditor &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("עיון ואישור מסמך"));
        EXPECT_EQ(w.txtField[0]->text(), QStringLiteral("1001"));
        EXPECT_TRUE(w.txtField[0]->isReadOnly());
        EXPECT_TRUE(w.txtField[5]->isReadOnly());
        EXPECT_EQ(w.txtField[2]->text(), QStringLiteral("שורה 1\r\nשורה 2"));
        w.txtField[1]->setText(QStringLiteral("כהן <בע\"מ> & בניו"));
        w.lblPacksUp->click();
        w.chkUsePlate->setChecked(true);
        w.cmdClose->click();
    });
    EXPECT_EQ(stored(1001, "CustName").toString(), QStringLiteral("כהן <בע\"מ> & בניו"));
    EXPECT_EQ(stored(1001, "Packs").toInt(), 4);
    EXPECT_TRUE(stored(1001, "Plates").toBool());
    EXPECT_EQ(stored(1001, "Address1").toString(), QStringLiteral("שורה 1\r\nשורה 2")) << "untouched fields are not rewritten";
    EXPECT_TRUE(desk->panel().PrintButt->isEnabled());
    EXPECT_EQ(desk->EditRef, QStringLiteral("1001"));
    EXPECT_EQ(desk->EditDocType, 8);
}

TEST_F(LogDesk, AChangedRowIsWrittenWhenTheCurrentRowChanges)
{
    addDoc(1, {{"CustName", QStringLiteral("a")}});
    addDoc(2, {{"CustName", QStringLiteral("b")}});
    addDoc(3, {{"CustName", QStringLiteral("c")}}, 13);
    editDocument("", [this](DocEditor &w) {
        ASSERT_EQ(w.DataDocHeaders.rowCount(), 2) << "every invoice, no delivery note";
        w.txtField[1]->setText(QStringLiteral("first"));
        w.DataDocHeaders.moveTo(1);
        EXPECT_EQ(stored(1, "CustName").toString(), QStringLiteral("first"));
        EXPECT_EQ(w.txtField[1]->text(), QStringLiteral("b"));
    });
}

TEST_F(LogDesk, CashOnDeliveryStartRules)
{
    addDoc(1, {{"CODDate", QDate(2026, 1, 2)}, {"DueDate", QDate(2026, 2, 3)}, {"CODValue", 150.0}, {"DocTotal", 200.0}});
    addDoc(2, {{"CODValue", 0.0}, {"DocTotal", 99.0}});
    addDoc(3, {{"CODValue", -5.0}, {"DocTotal", 99.0}});
    editDocument("1", [](DocEditor &w) {
        EXPECT_TRUE(w.chkCODDate->isChecked());
        EXPECT_EQ(w.txtCODDate->text(), QStringLiteral("03/02/2026")) << "the due date replaces the COD date";
        EXPECT_TRUE(w.chkCODValue->isChecked());
        EXPECT_EQ(w.txtCODValue->text(), QStringLiteral("200")) << "the document total replaces the amount";
    });
    EXPECT_EQ(stored(1, "CODDate").toDateTime().date(), QDate(2026, 2, 3)) << "the rules' changes are saved at close";
    EXPECT_EQ(stored(1, "CODValue").toDouble(), 200);
    editDocument("2", [](DocEditor &w) {
        EXPECT_FALSE(w.chkCODDate->isChecked());
        EXPECT_FALSE(w.chkCODValue->isChecked());
        EXPECT_EQ(w.txtCODValue->text(), QStringLiteral("0"));
    });
    editDocument("3", [](DocEditor &w) { EXPECT_FALSE(w.chkCODValue->isChecked()) << "\"-5\" sorts before \"0\""; });
    EXPECT_EQ(stored(3, "CODValue").toDouble(), -5);
}

TEST_F(LogDesk, ClearingTheDateBoxStoresNullAtOnceAndTheTextStays)
{
    addDoc(1, {{"CODDate", QDate(2026, 1, 2)}, {"DueDate", QDate(2026, 2, 3)}});
    editDocument("1", [this](DocEditor &w) {
        w.chkCODDate->click(); // clears it
        EXPECT_FALSE(stored(1, "CODDate").isValid()) << "Null before the window closes";
        EXPECT_EQ(w.txtCODDate->text(), QStringLiteral("03/02/2026"));
        w.chkCODValue->click(); // ticks it: the total, Null as 0
        EXPECT_EQ(w.txtCODValue->text(), QStringLiteral("0"));
    });
    EXPECT_FALSE(stored(1, "CODDate").isValid()) << "closing does not bring the date back";
}

TEST_F(LogDesk, ParcelButtons)
{
    addDoc(1, {{"Packs", 3}});
    editDocument("1", [](DocEditor &w) {
        w.lblPacksUp->click();
        EXPECT_EQ(w.txtPacks->text(), QStringLiteral("4"));
        w.txtPacks->setText(QStringLiteral("0"));
        w.lblPacksDown->click();
        EXPECT_EQ(w.txtPacks->text(), QStringLiteral("-1"));
        w.txtPacks->setText(QStringLiteral("abc"));
        w.lblPacksUp->click();
        w.lblPacksDown->click();
        EXPECT_EQ(w.txtPacks->text(), QStringLiteral("abc"));
        w.lblPacks1->click();
        EXPECT_EQ(w.txtPacks->text(), QStringLiteral("1"));
        w.txtPacks->setText(QStringLiteral("27"));
        w.txtPacks->setCursorPosition(0);
        w.txtPacks_GotFocus();
        EXPECT_EQ(w.txtPacks->selectedText(), QStringLiteral("2"));
    });
    EXPECT_EQ(stored(1, "Packs").toInt(), 27);
}

TEST_F(LogDesk, AValueTheFieldCannotHoldIsRefusedAndNothingIsHalfWritten)
{
    addDoc(1, {{"Packs", 3}, {"CustName", QStringLiteral("קודם")}});
    editDocument("1", [](DocEditor &w) {
        w.txtField[1]->setText(QStringLiteral("אחר"));
        w.txtPacks->setText(QStringLiteral("שלוש"));
    });
    EXPECT_EQ(stored(1, "Packs").toInt(), 3);
    EXPECT_EQ(stored(1, "CustName").toString(), QStringLiteral("קודם")) << "the whole row keeps what it had";
    ASSERT_FALSE(desk.seam.messages().isEmpty());
    EXPECT_EQ(desk.lastTitle(), QStringLiteral("שגיאה"));
}

TEST_F(LogDesk, ADocumentNumberThatIsNoNumberOpensNothing)
{
    addDoc(1, {});
    desk.ctl("txtInvNum").setText(QStringLiteral("1 Or 1=1"));
    desk->click(QStringLiteral("cmdSelectForPrint"));
    EXPECT_TRUE(desk.seam.windowsShown().isEmpty());
    EXPECT_EQ(desk.lastTitle(), QStringLiteral("שגיאה"));
}

// ---- carriers

TEST_F(LogDesk, CarrierGridColumnsAndAddingTheGeneralCarrier)
{
    desk.seam.onNextModal([this](QDialog &dlg) {
        auto &w = static_cast<CarrierEditor &>(dlg);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("הגדרות משלחים"));
        ASSERT_EQ(w.model->columnCount(), 11);
        EXPECT_EQ(w.model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("קוד משלח"));
        EXPECT_EQ(w.model->headerData(10, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("ברירת מחדל?"));
        EXPECT_EQ(w.VSDocHeaders->columnWidth(4), editors::twipsToPixels(3000, w.VSDocHeaders));
        w.cmdAddRecord->click();
        ASSERT_EQ(w.model->rowCount(), 1);
        const int left = w.model->data(w.model->index(0, 4), Qt::TextAlignmentRole).toInt();
        const int right = w.model->data(w.model->index(0, 5), Qt::TextAlignmentRole).toInt();
        EXPECT_TRUE(left & Qt::AlignLeft) << "Email To is left-aligned";
        EXPECT_TRUE(right & Qt::AlignRight);
        EXPECT_TRUE(w.model->data(w.model->index(0, 7), Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
        w.cmdAddRecord->click(); // code 100 is there already
        EXPECT_EQ(desk.lastTitle(), QStringLiteral("תקלה"));
        EXPECT_EQ(w.model->rowCount(), 1);
        // A cell the clerk types into reaches the table.
        EXPECT_TRUE(w.model->setData(w.model->index(0, 4), QStringLiteral("ship@carrier.co.il"), Qt::EditRole));
        EXPECT_TRUE(w.model->setData(w.model->index(0, 10), Qt::Checked, Qt::CheckStateRole));
        // A number column refuses letters and keeps its value.
        EXPECT_FALSE(w.model->setData(w.model->index(0, 2), QStringLiteral("אלף"), Qt::EditRole));
        EXPECT_EQ(w.model->data(w.model->index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("10000"));
        EXPECT_FALSE(w.model->setData(w.model->index(0, 1), QString(60, QLatin1Char('x')), Qt::EditRole)) << "over the field size";
    });
    desk->click(QStringLiteral("cmdCarrier"));
    db::Database d = db::Database::open(log);
    db::Recordset c = d.openRecordset(QStringLiteral("tCarrier"), db::RecordsetType::Snapshot);
    ASSERT_EQ(c.recordCount(), 1);
    EXPECT_EQ(c.value(QStringLiteral("TrnspCode")).toInt(), 100);
    EXPECT_EQ(c.value(QStringLiteral("TrnspName")).toString(), QStringLiteral("משלח כללי"));
    EXPECT_EQ(c.value(QStringLiteral("FromShipNum")).toDouble(), 10000);
    EXPECT_EQ(c.value(QStringLiteral("ToShipNum")).toDouble(), 20000);
    EXPECT_EQ(c.value(QStringLiteral("OutFile")).toString(), QStringLiteral("c:\\"));
    EXPECT_EQ(c.value(QStringLiteral("FromFileNum")).toInt(), 1);
    EXPECT_EQ(c.value(QStringLiteral("Email")).toString(), QStringLiteral("ship@carrier.co.il"));
    EXPECT_TRUE(c.value(QStringLiteral("IsDefault")).toBool());
    EXPECT_FALSE(c.value(QStringLiteral("SuppCode")).isValid());
}

TEST_F(LogDesk, DeletingACarrierAsksOnce)
{
    addCarrier(1);
    addCarrier(2);
    desk.seam.answer(false);
    desk.seam.onNextModal([](QDialog &dlg) { static_cast<CarrierEditor &>(dlg).DelAccountDef->click(); });
    desk->click(QStringLiteral("cmdCarrier"));
    EXPECT_EQ(count(QStringLiteral("tCarrier")), 2);
    EXPECT_EQ(desk.lastText(), QStringLiteral("האם למחוק את השורה?"));
    EXPECT_EQ(desk.seam.messages().last().flags, 36);
    desk.seam.onNextModal([](QDialog &dlg) { static_cast<CarrierEditor &>(dlg).DelAccountDef->click(); });
    desk->click(QStringLiteral("cmdCarrier"));
    EXPECT_EQ(count(QStringLiteral("tCarrier")), 1);
}

// ---- the documents of the next transfer

TEST_F(LogDesk, PickerShowsTheSelectionInReferenceOrderAndDeletesAfterTwoYeses)
{
    const QDate today = QDate::currentDate();
    addDoc(30, {{"TrnspCode", 1}, {"RefDate", today}, {"OKToSend", true}});
    addDoc(10, {{"TrnspCode", 1}, {"RefDate", today}, {"OKToSend", false}});
    addDoc(20, {{"TrnspCode", 2}, {"RefDate", today}});
    addDoc(40, {{"TrnspCode", 1}, {"RefDate", today}, {"WasSent", true}});
    desk->panel().cmbCarrier->addItem(QStringLiteral("משלח 1"), 1);
    desk->panel().cmbCarrier->setCurrentIndex(-1);
    desk->panel().OptAllDocs[0]->setChecked(true);

    QStringList refs;
    auto listRefs = [&refs](QDialog &dlg) {
        auto &w = static_cast<DocPicker &>(dlg);
        refs.clear();
        for (int r = 0; r < w.model->rowCount(); ++r)
            refs << w.model->data(w.model->index(r, 0), Qt::DisplayRole).toString();
    };
    desk.seam.onNextModal(listRefs);
    desk->click(QStringLiteral("cmdSelectForFile"));
    EXPECT_EQ(refs, (QStringList{"10", "20", "30", "40"})) << "no carrier: all; marked or not";

    desk->panel().cmbCarrier->setCurrentIndex(0);
    desk->panel().OptAllDocs[1]->setChecked(true);
    desk.seam.onNextModal(listRefs);
    desk->click(QStringLiteral("cmdSelectForFile"));
    EXPECT_EQ(refs, (QStringList{"10", "30"})) << "carrier 1, not yet sent";
    EXPECT_TRUE(desk->SelectWhere.contains(QStringLiteral("tDocs.TrnspCode = 1")));

    desk.seam.answer(true);
    desk.seam.answer(false);
    desk.seam.onNextModal([](QDialog &dlg) { static_cast<DocPicker &>(dlg).cmdDelLine->click(); });
    desk->click(QStringLiteral("cmdSelectForFile"));
    EXPECT_EQ(count(QStringLiteral("tDocs")), 4) << "Yes then No deletes nothing";
    EXPECT_EQ(desk.lastText(), QStringLiteral("אני שואל שוב: האם למחוק את המשלוח?"));

    desk.seam.onNextModal([](QDialog &dlg) {
        auto &w = static_cast<DocPicker &>(dlg);
        w.VSDocHeaders->setCurrentIndex(w.model->index(1, 0));
        w.cmdDelLine->click();
        EXPECT_EQ(w.model->rowCount(), 1);
    });
    desk->click(QStringLiteral("cmdSelectForFile"));
    EXPECT_EQ(count(QStringLiteral("tDocs")), 3);
    EXPECT_EQ(stored(30, "Reference1").toString(), QStringLiteral("<none>"));
}

TEST_F(LogDesk, PickerRefusesAReferenceRangeThatIsNoNumber)
{
    desk.ctl("txtFromRef1").setText(QStringLiteral("1; DELETE FROM tDocs"));
    desk->click(QStringLiteral("cmdSelectForFile"));
    EXPECT_TRUE(desk.seam.windowsShown().isEmpty());
    EXPECT_EQ(desk.lastTitle(), QStringLiteral("שגיאה"));
}

TEST_F(LogDesk, PickerCellsReachTheLog)
{
    addDoc(5, {{"RefDate", QDate::currentDate()}, {"OKToSend", false}, {"CustName", QStringLiteral("x")}});
    desk.seam.onNextModal([](QDialog &dlg) {
        auto &w = static_cast<DocPicker &>(dlg);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("בחירת מסמכים להעברה"));
        EXPECT_EQ(w.model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("לשלוח"));
        EXPECT_TRUE(w.model->setData(w.model->index(0, 1), Qt::Checked, Qt::CheckStateRole));
        EXPECT_FALSE(w.model->setData(w.model->index(0, 3), QStringLiteral("not a date"), Qt::EditRole));
    });
    desk->click(QStringLiteral("cmdSelectForFile"));
    EXPECT_TRUE(stored(5, "OKToSend").toBool());
    EXPECT_FALSE(stored(5, "PrintDate").isValid());
}
