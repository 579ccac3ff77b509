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
    static void add(Recordset &rs, Values values)
    {
        rs.addNew();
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

TEST_F(ShippingLog, AMalformedDateIsAnErrorNotAMatch)
{
    EXPECT_EQ(failure("UPDATE tDocs SET WasSent = 1 WHERE RefDate >= #02/30/2006#"),
              "3000: near \"#02\": syntax error");
}

} // namespace
