// The desk's own query texts, translated and run against a shipping log with
// the real tDocs/tCarrier schema: the rows they pick are what the desk relies on.

#include "Caught.h"
#include "LogFixture.h"
#include "QueryTexts.h"
#include "shell/ScriptedSeam.h"
#include "platform/JetSql.h"
#include "platform/LocalDb.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace nv;
using namespace nv::db;

namespace {

// ---------------------------------------------------------------------------
// Translation

TEST(JetTranslation, OnlyDateLiteralsAndTheWordsTrueAndFalseAreRewritten)
{
    const std::pair<const char *, const char *> cases[] = {
        {"RefDate >= #02/01/2006#", "RefDate >= '2006-02-01 00:00:00'"},
        {"#2/1/2006#", "'2006-02-01 00:00:00'"},
        {"#12/31/1999 23:59:58#", "'1999-12-31 23:59:58'"},
        {"#1/2/2006 1:05 PM#", "'2006-01-02 13:05:00'"},
        // Quoted and bracketed text and comments are data, names or notes,
        // never SQL to rewrite.
        {"Remarks = '#01/02/2006#'", "Remarks = '#01/02/2006#'"},
        {"Remarks = 'It''s True' Or [True] = True Or [a]]True] -- True\n Or True",
         "Remarks = 'It''s True' Or [True] = 1 Or [a]]True] -- True\n Or 1"},
        {"x = \"False\" /* False */", "x = \"False\" /* False */"},
        {"TrueValue = true Or FALSE Or IsTrue Or t.True", "TrueValue = 1 Or 0 Or IsTrue Or t.True"},
        {"SELECT  CustName FROM tDocs WHERE CustName = 'שלום'\t;", "SELECT  CustName FROM tDocs WHERE CustName = 'שלום'\t;"},
        // Days that do not exist, or shapes that are not dates, are left for
        // SQLite to reject.
        {"#02/30/2006#", "#02/30/2006#"},
        {"#2006/02/01#", "#2006/02/01#"},
        {"# and #", "# and #"}};
    for (const auto &[jet, sqlite] : cases)
        EXPECT_EQ(translateJet(QString::fromUtf8(jet)), QString::fromUtf8(sqlite)) << jet;
    EXPECT_EQ(storedDateText(2006, 3, 4), "2006-03-04 00:00:00");
}

// ---------------------------------------------------------------------------
// The shipping log

class ShippingLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch.log.isEmpty());
        db = std::make_unique<Database>(Database::open(scratch.log));
        db->beginTrans();
        Recordset c = db->openRecordset("tCarrier");
        addCarrier(c, 3, "דואר ישראל", 5000, false);
        addCarrier(c, 5, "UPS", 100, true);
        addCarrier(c, 7, "שליח", 1, QVariant());

        Recordset d = db->openRecordset("tDocs");
        // ref, type, carrier, date, ok to send, was sent
        addDoc(d, 100, 8, 3, QDate(2006, 1, 31), true, QVariant());
        addDoc(d, 150, 8, 3, QDate(2006, 2, 1), true, false);
        addDoc(d, 160, 8, 3, QDate(2006, 2, 28), true, QVariant());
        addDoc(d, 170, 8, 3, QDate(2006, 3, 1), true, QVariant());
        addDoc(d, 180, 8, 3, QDate(2006, 2, 15), true, true);
        addDoc(d, 190, 8, 3, QDate(2006, 2, 15), false, QVariant());
        addDoc(d, 195, 8, 5, QDate(2006, 2, 15), true, QVariant());
        addDoc(d, 250, 8, 3, QDate(2006, 2, 15), true, QVariant());
        addDoc(d, 1234, 2, 9, QDate(2006, 2, 15), false, QVariant()); // carrier 9 is unknown
        db->commitTrans();
    }

    using Values = std::initializer_list<std::pair<const char *, QVariant>>;
    // A new row, or the current row changed, with `values` written.
    static void add(Recordset &rs, Values values) { write(rs, values, true); }
    static void change(Recordset &rs, Values values) { write(rs, values, false); }
    static void write(Recordset &rs, Values values, bool asNew)
    {
        asNew ? rs.addNew() : rs.edit();
        for (const auto &[name, value] : values)
            rs.setValue(name, value);
        rs.update();
    }
    static void addCarrier(Recordset &rs, int code, const QString &name, double from, const QVariant &isDefault)
    {
        add(rs, {{"TrnspCode", code}, {"TrnspName", name}, {"FromShipNum", from}, {"FromFileNum", 1},
                 {"IsDefault", isDefault}});
    }
    static void addDoc(Recordset &rs, int ref, int type, int carrier, QDate date, bool ok, const QVariant &sent)
    {
        add(rs, {{"WizFileID", type}, {"Reference1", ref}, {"RefDate", date}, {"TrnspCode", carrier},
                 {"CustName", QStringLiteral("לקוח %1").arg(ref)}, {"OKToSend", ok}, {"WasSent", sent}, {"Packs", 1}});
    }

    // The Reference1 of every row the query selects, in its order.
    QList<int> refs(const QString &jet, RecordsetType type = RecordsetType::Snapshot)
    {
        QList<int> out;
        Recordset rs = db->openRecordset(jet, type);
        for (; !rs.eof(); rs.moveNext())
            out << rs.value("Reference1").toInt();
        return out;
    }

    // The named field of the query's first row.
    QVariant first(const QString &jet, const char *field)
    {
        return db->openRecordset(jet, RecordsetType::Snapshot).value(QString::fromLatin1(field));
    }

    QString failure(const QString &statement)
    {
        const Error e = test::caught([&] { db->execute(statement); });
        return e.number() ? QString::number(e.number()) + ": " + e.description() : QString();
    }

    test::ScratchLog<ScriptedSeam> scratch; // the log as the desk makes and upgrades it
    std::unique_ptr<Database> db;
};

using test::FileQueryHead;
using test::LabelQuery;

TEST_F(ShippingLog, LabelQueryJoinsTheCarrierName)
{
    Recordset all = db->openRecordset(LabelQuery);
    EXPECT_EQ(all.recordCount(), 9);
    EXPECT_EQ(all.fieldCount(), 28);
    EXPECT_EQ(all.fieldNames().last(), "TrnspName");
    EXPECT_FALSE(all.updatable());
    // No ORDER BY: the engine's order, so the row is looked up.
    all.findFirst("Reference1 = 100");
    ASSERT_FALSE(all.noMatch());
    EXPECT_EQ(all.value("TrnspName").toString(), "דואר ישראל");

    Recordset one = db->openRecordset(LabelQuery + " And tDocs.WizFileID = 2 And tDocs.Reference1 = 1234");
    ASSERT_EQ(one.recordCount(), 1);
    EXPECT_EQ(one.value("Reference1").toInt(), 1234);
    EXPECT_FALSE(one.value("TrnspName").isValid()) << "a missing carrier reads as Null";
    EXPECT_EQ(one.value("RefDate").toDateTime().date(), QDate(2006, 2, 15));
}

TEST_F(ShippingLog, TransferSelectionKeepsItsBounds)
{
    // Both date bounds are inclusive of their day; the carrier, the send
    // marks and the reference range each drop their rows.
    const QString full = FileQueryHead + test::FullFileWhere + " ORDER BY tDocs.Reference1";
    EXPECT_EQ(refs(full), (QList<int>{150, 160}));
    EXPECT_EQ(db->openRecordset(full).fieldCount(), 27);

    EXPECT_EQ(refs(FileQueryHead + " WHERE (1 > 0) ORDER BY tDocs.Reference1"),
              (QList<int>{100, 150, 160, 170, 180, 190, 195, 250, 1234}));
    EXPECT_EQ(refs(FileQueryHead + " WHERE (1 > 0) And tDocs.TrnspCode = 3 And tDocs.OKToSend"
                                 " And (tDocs.WasSent Is Null Or Not tDocs.WasSent)"
                                 " ORDER BY tDocs.Reference1"),
              (QList<int>{100, 150, 160, 170, 250}));
}

TEST_F(ShippingLog, DocumentPickerListsAndEditsInReferenceOrder)
{
    const QString picker = QStringLiteral("SELECT tDocs.Reference1, tDocs.OKToSend, tDocs.UPSCode, tDocs.PrintDate"
                                          ", tDocs.CustName, tDocs.SentDate FROM tDocs WHERE (1 > 0)"
                                          " And (tDocs.WasSent Is Null Or Not tDocs.WasSent) ORDER BY tDocs.Reference1");
    EXPECT_EQ(refs(picker, RecordsetType::Dynaset), (QList<int>{100, 150, 160, 170, 190, 195, 250, 1234}));

    Recordset grid = db->openRecordset(picker);
    ASSERT_TRUE(grid.updatable());
    grid.moveNext();
    change(grid, {{"OKToSend", false}});
    grid.moveNext();
    grid.remove();
    EXPECT_EQ(refs("SELECT Reference1 FROM tDocs WHERE Not OKToSend ORDER BY Reference1"),
              (QList<int>{150, 190, 1234}));
    EXPECT_EQ(refs("SELECT Reference1 FROM tDocs WHERE Reference1 = 160"), QList<int>{});
}

TEST_F(ShippingLog, ShipmentNumbering)
{
    const QString w = "tDocs.WizFileID = 8 And tDocs.Reference1 = 150";
    EXPECT_EQ(first("Select TrnspCode From tDocs Where " + w, "TrnspCode").toInt(), 3);
    EXPECT_EQ(db->openRecordset("Select TrnspCode From tCarrier Where IsDefault").recordCount(), 1)
        << "False and Null are not default";
    EXPECT_EQ(first("Select TrnspCode From tCarrier Where IsDefault", "TrnspCode").toInt(), 5);
    EXPECT_EQ(first("Select FromShipNum From tCarrier Where TrnspCode = 3", "FromShipNum").toDouble(), 5000.0);

    const QString maxOf = "Select Max(UPSNum) As MaxNum, Max(ToUPSNum) As ToMaxNum From tDocs Where TrnspCode = ";
    EXPECT_EQ(db->openRecordset(maxOf + "3").recordCount(), 1);
    EXPECT_FALSE(first(maxOf + "3", "MaxNum").isValid()) << "the maximum of no numbers is Null";

    Recordset row = db->openRecordset("Select * From tDocs Where " + w);
    ASSERT_TRUE(row.updatable());
    change(row, {{"UPSNum", 5000.0}, {"UPSCode", "5000-01"}, {"ToUPSNum", 5000.0},
                 {"PrintDate", QDateTime::currentDateTime()}, {"OKToSend", true}});
    db->execute("UPDATE tDocs SET UPSNum = 5007, ToUPSNum = 5009 WHERE Reference1 = 160");
    db->execute("UPDATE tDocs SET UPSNum = 9000 WHERE Reference1 = 195");

    EXPECT_EQ(first(maxOf + "3", "MaxNum").toDouble(), 5007.0);
    EXPECT_EQ(first(maxOf + "3", "ToMaxNum").toDouble(), 5009.0);
    EXPECT_EQ(first("Select Max(UPSNum) As MaxNum, Max(ToUPSNum) As ToMaxNum From tDocs", "MaxNum").toDouble(), 9000.0);
    EXPECT_EQ(refs("Select * From tDocs Where UPSCode = '5000-01'"), QList<int>{150});
}

TEST_F(ShippingLog, FileNumberingMarksExactlyTheSelection)
{
    const QString maxFile = "Select Max(FileNum) As MaxNum From tDocs Where TrnspCode = 3";
    EXPECT_FALSE(first(maxFile, "MaxNum").isValid());

    Recordset sel = db->openRecordset("SELECT tDocs.WasSent, tDocs.SentDate, tDocs.FileNum FROM tDocs" + test::FullFileWhere);
    ASSERT_TRUE(sel.updatable());
    int marked = 0;
    for (; !sel.eof(); sel.moveNext(), ++marked)
        change(sel, {{"WasSent", true}, {"SentDate", QDate(2006, 3, 2)}, {"FileNum", 100}});
    EXPECT_EQ(marked, 2);
    EXPECT_EQ(refs("SELECT Reference1 FROM tDocs WHERE FileNum = 100 And WasSent ORDER BY Reference1"),
              (QList<int>{150, 160}));
    EXPECT_EQ(first(maxFile, "MaxNum").toInt(), 100);
}

TEST_F(ShippingLog, CleanLogClearsTheSentMarksInRange)
{
    db->execute("UPDATE tDocs SET WasSent = True, SentDate = #03/02/2006#, FileNum = 4");
    db->execute("UPDATE tDocs SET WasSent = False, SentDate = NULL Where (1>0) And Reference1 >= 100 And Reference1 <= 190");
    EXPECT_EQ(db->recordsAffected(), 6);
    db->execute("UPDATE tDocs SET WasSent = False, SentDate = NULL Where (1>0) And Reference1 >= 1000");
    EXPECT_EQ(db->recordsAffected(), 1);
    EXPECT_EQ(refs("SELECT Reference1 FROM tDocs WHERE WasSent ORDER BY Reference1"), (QList<int>{195, 250}));
    EXPECT_EQ(refs("SELECT Reference1 FROM tDocs WHERE SentDate = #3/2/2006# ORDER BY Reference1"),
              (QList<int>{195, 250}));
    EXPECT_EQ(refs("SELECT Reference1 FROM tDocs WHERE FileNum = 4").size(), 9) << "FileNum stays";

    db->execute("UPDATE tDocs SET WasSent = False, SentDate = NULL Where (1>0) And Reference1 >= 100");
    EXPECT_EQ(db->recordsAffected(), 9);
    // A bound that is no number is the engine's error, and nothing changes.
    EXPECT_TRUE(failure("UPDATE tDocs SET WasSent = True Where (1>0) And Reference1 >= 1o0").startsWith("3000: "));
    EXPECT_EQ(refs("SELECT Reference1 FROM tDocs WHERE WasSent").size(), 0);
}

TEST_F(ShippingLog, ImportAndCarrierLookUps)
{
    Recordset docs = db->openRecordset("tDocs");
    docs.findFirst("WizFileID = 8 And Reference1 = 1234");
    EXPECT_TRUE(docs.noMatch()) << "1234 is of type 2";
    docs.findFirst("WizFileID = 2 And Reference1 = 1234");
    ASSERT_FALSE(docs.noMatch());
    change(docs, {{"CustName", "חדש"}});
    EXPECT_EQ(refs("SELECT Reference1 FROM tDocs WHERE CustName = 'חדש'"), QList<int>{1234});

    Recordset carriers = db->openRecordset("tCarrier");
    carriers.moveFirst();
    carriers.findFirst("TrnspCode = 5");
    ASSERT_FALSE(carriers.noMatch());
    EXPECT_EQ(carriers.value("TrnspName").toString(), "UPS");
    carriers.findFirst("TrnspCode = 11");
    EXPECT_TRUE(carriers.noMatch());
    addCarrier(carriers, 11, "11", 10000, QVariant());

    EXPECT_EQ(db->openRecordset("Select tCarrier.* From tCarrier", RecordsetType::Snapshot).recordCount(), 4);
    EXPECT_EQ(first("Select tCarrier.* From tCarrier Where TrnspCode = 3", "TrnspName").toString(), "דואר ישראל");
}

TEST_F(ShippingLog, EditorQueriesAreWritable)
{
    Recordset doc = db->openRecordset(
        "SELECT tDocs.DocID, tDocs.Reference1, tDocs.CustName, tDocs.Address1, tDocs.Phone, tDocs.Mobile"
        ", tDocs.DocTotal, tDocs.DueDate, tDocs.CargoDetails, tDocs.CODType, tDocs.CODDate, tDocs.CODValue"
        ", tDocs.CODRemark, tDocs.Packs, tDocs.Plates, tDocs.UPSNum, tDocs.TrnspCode, tDocs.City"
        " FROM tDocs WHERE (1>0) And WizFileID = 8 And Reference1 = 150");
    ASSERT_EQ(doc.recordCount(), 1);
    change(doc, {{"CODDate", QStringLiteral("15/03/2006")}, {"Packs", "3"}, {"City", "חיפה"}});
    EXPECT_EQ(doc.value("CODDate").toDateTime().date(), QDate(2006, 3, 15));
    change(doc, {{"CODDate", QVariant()}});
    EXPECT_FALSE(doc.value("CODDate").isValid());
    EXPECT_EQ(refs("SELECT Reference1 FROM tDocs WHERE Packs = 3 And City = 'חיפה'"), QList<int>{150});

    Recordset grid = db->openRecordset(
        "SELECT tCarrier.TrnspCode, tCarrier.TrnspName, tCarrier.FromShipNum, tCarrier.ToShipNum, tCarrier.Email"
        ", tCarrier.EmailSubject, tCarrier.EmailMessage, tCarrier.OutFile, tCarrier.FromFileNum, tCarrier.SuppCode"
        ", tCarrier.IsDefault FROM tCarrier");
    ASSERT_TRUE(grid.updatable());
    EXPECT_EQ(grid.fieldCount(), 11);
    change(grid, {{"IsDefault", true}});
    EXPECT_EQ(db->openRecordset("Select TrnspCode From tCarrier Where IsDefault").recordCount(), 2);
}

TEST_F(ShippingLog, AMalformedDateIsAnErrorNotAMatch)
{
    EXPECT_EQ(failure("UPDATE tDocs SET WasSent = 1 WHERE RefDate >= #02/30/2006#"),
              "3000: near \"#02\": syntax error");
}

} // namespace
