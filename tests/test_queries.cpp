// The query texts reach the engine byte for byte as carriers' stored
// selections and older logs expect them; the date forms decide which days a
// selection takes.

#include "LogServer.h"
#include "QueryTexts.h"
#include "common/Dates.h"
#include "common/DateText.h"
#include "localdb/Queries.h"
#include "localdb/Schema.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "QtPrint.h"

using namespace nv;
using namespace nv::localdb;
using nv::test::FileQueryHead;
using nv::test::LabelQuery;

// BuildSQL adds the type condition and then the reference condition to LabelQuery; a type of zero
// or below and an empty reference each add nothing, so the text is compared byte for byte.
TEST(LabelQuery, TypeThenReferenceAreAppendedInThatOrderAndOnlyWhenGiven)
{
    EXPECT_EQ(BuildSQL(QString(), 0), LabelQuery);
    EXPECT_EQ(BuildSQL(QString(), -3), LabelQuery) << "a negative type means any type";
    // The reference goes in unquoted, as a number, after the type; with type 0 only the reference
    // condition is appended.
    EXPECT_EQ(BuildSQL(QStringLiteral("1234"), 2), LabelQuery + " And tDocs.WizFileID = 2 And tDocs.Reference1 = 1234");
    EXPECT_EQ(BuildSQL(QStringLiteral("77"), 0), LabelQuery + " And tDocs.Reference1 = 77");
}

// The date bounds are the log's date literals, month first between number
// signs (JetDateLiteral).
TEST(TransferSelection, EveryConditionInItsPlaceAndNoneLeavesTheBareClause)
{
    // Every field of the filter is set and the first argument is true; the whole WHERE clause must
    // match FullFileWhere exactly, so any change in spacing or order fails here.
    FileFilter f;
    f.onlyNotSent = true;
    f.fromRef = QStringLiteral("100");
    f.toRef = QStringLiteral("200");
    f.fromDate = QDate(2006, 2, 1);
    f.toDate = QDate(2006, 2, 28);
    EXPECT_EQ(BuildSQLWHEREForFile(true, 3, f), nv::test::FullFileWhere);

    // Neither an unset filter nor one whose from-date is DayZero adds a condition, and a carrier
    // of 0 or -5 adds no TrnspCode test, leaving the always-true clause alone.
    FileFilter none;
    none.fromDate = nv::DayZero(); // no bound
    EXPECT_EQ(BuildSQLWHEREForFile(false, 0, none), " WHERE (1 > 0)");
    EXPECT_EQ(BuildSQLWHEREForFile(false, -5, FileFilter{}), " WHERE (1 > 0)");

    // The file query wraps the selection in reference order.
    f = FileFilter{};
    // With only a from-date and carrier 7, the query gets the carrier, the OKToSend test and the
    // date as #12/31/2024#, month first, followed by the reference ordering.
    f.fromDate = QDate(2024, 12, 31);
    EXPECT_EQ(BuildSQLForFile(7, f), FileQueryHead + " WHERE (1 > 0) And tDocs.TrnspCode = 7 And tDocs.OKToSend"
                                                     " And tDocs.RefDate >= #12/31/2024# ORDER BY tDocs.Reference1");
}

TEST(TransferSelection, ReferenceBoundsMustBeWholeNumbersBeforeTheyRun)
{
    FileFilter f;
    EXPECT_TRUE(RefRangeProblem(f).isEmpty());
    f.fromRef = QStringLiteral("100");
    f.toRef = QStringLiteral("250");
    EXPECT_TRUE(RefRangeProblem(f).isEmpty());
    // Exponents, trailing letters, added clauses, a sign split from its digits, semicolons,
    // decimals, doubled or lone signs and a lone blank are all refused.
    for (const char *bad : {"1e3", "12a", "0 Or 1=1", "- 4", "7;", "3.5", "--1", "+", " "}) {
        f.toRef = QString::fromLatin1(bad);
        EXPECT_FALSE(RefRangeProblem(f).isEmpty()) << bad;
    }
    // A whole number with a sign or stray blanks is one, and reaches the
    // query as typed.
    f.fromRef = QStringLiteral(" 7001");
    // The blanks are not trimmed: the clause keeps two spaces before 7001 and a blank after -1.
    // The bounds are not compared either, so from 7001 to -1 passes.
    f.toRef = QStringLiteral("-1 ");
    EXPECT_TRUE(RefRangeProblem(f).isEmpty());
    EXPECT_EQ(BuildSQLWHEREForFile(false, 0, f),
              QStringLiteral(" WHERE (1 > 0) And tDocs.Reference1 >=  7001 And tDocs.Reference1 <= -1 "));
}

// The text is read day first and written month first in quotes. Two-digit years fall in a window:
// 06 becomes 2006, 85 becomes 1985, 79 becomes 2079.
TEST(ErpDateLiteral, DayFirstTextsBecomeMonthFirstLiteralsAndAnythingElseTheFixedOne)
{
    for (const auto &[text, literal] : {std::pair{"04/03/06", "'03/04/2006'"}, {"4/3/85", "'03/04/1985'"},
                                        {"04/03/2006", "'03/04/2006'"}, {"01/01/2009", "'01/01/2009'"},
                                        {"31/12/79", "'12/31/2079'"}})
        EXPECT_EQ(DateText2SQLText(QString::fromLatin1(text)), QString::fromLatin1(literal)) << text;
    // Here a day of 32 or a month of 13 gives the fixed literal, while DateText2Date below rolls
    // the same values over. A missing or extra part, or other separators, also give the fixed
    // literal.
    for (const char *text : {"", "no date", "2006-03-04", "32/01/2006", "1/13/2006", "4/3", "'; drop table x --", "4/3/06/1"})
        EXPECT_EQ(DateText2SQLText(QString::fromLatin1(text)), QStringLiteral("'01/01/2000'")) << text;
}

TEST(DayMonthYear, TwoDigitYearWindowAndDaysAndMonthsOutOfRangeRollOver)
{
    // Years 80 to 99 go to the 1900s and 00 to 79 to the 2000s; three or more digits stay as
    // written. Overflow rolls forward: February 2006 has 28 days, so day 31 is March 3. Day 40 of
    // December 1999 is 40 - 31 = January 9, 2000. Day 0 is the last day of the month before.
    const std::pair<const char *, QDate> days[] = {
        {"1/1/80", QDate(1980, 1, 1)},       {"1/1/99", QDate(1999, 1, 1)},      {"1/1/00", QDate(2000, 1, 1)},
        {"1/1/79", QDate(2079, 1, 1)},       {"1/1/100", QDate(100, 1, 1)},      {"15/06/1999", QDate(1999, 6, 15)},
        {"31/02/2006", QDate(2006, 3, 3)},   {"01/13/2006", QDate(2007, 1, 1)},  {"00/03/2006", QDate(2006, 2, 28)},
        {"40/12/99", QDate(2000, 1, 9)}};
    for (const auto &[text, day] : days)
        EXPECT_EQ(DateText2Date(QString::fromLatin1(text)), day) << text;
    // Texts that cannot be taken apart give no date.
    for (const QString &text : {QString(), QStringLiteral("abc"), QStringLiteral("/"), QStringLiteral("1/1/99999999")})
        EXPECT_FALSE(DateText2Date(text).has_value()) << text.toStdString();
}

// ---------------------------------------------------------------------------
// The same texts run on a log with the desk's schema, in a file and on a
// server: each engine takes the same rows and hands over the same values.

enum class Engine { File, Server };

// Each instance builds the same log, with one default carrier 3 and seven documents, either as a
// file in a temporary folder or on a LogServer.
class QueriesOnALog : public ::testing::TestWithParam<Engine> {
protected:
    QueriesOnALog()
    {
        // Tables come first, since the added fields and indexes name them.
        db.appendTable(docsTableAsCreated());
        db.appendTable(carrierTableAsCreated());
        db.appendField("tCarrier", carrierIsDefaultField());
        db.appendField("tDocs", docsCityField());
        for (const db::IndexDef &ix : docsNumberIndexes())
            db.appendIndex("tDocs", ix);
        db::Recordset carriers = db.openRecordset("tCarrier");
        carriers.addNew();
        carriers.setValue("TrnspCode", 3);
        carriers.setValue("TrnspName", QStringLiteral("שליחויות צפון"));
        carriers.setValue("IsDefault", true);
        carriers.update();
        docs = db.openRecordset("tDocs");
        // In the full selection: 100 and 120. The others each miss one condition.
        addDoc(100, 3, QDateTime(QDate(2006, 2, 1), QTime(0, 0)), true, QVariant());
        addDoc(120, 3, QDateTime(QDate(2006, 2, 28), QTime(0, 0)), true, false);
        // 130 is dated after midnight on the last day, 140 is already sent, 150 has carrier 4, 160
        // is not OK to send, and 201 is past reference 200. 120, whose WasSent is false rather
        // than Null, is still taken.
        addDoc(130, 3, QDateTime(QDate(2006, 2, 28), QTime(18, 0)), true, QVariant());
        addDoc(140, 3, QDateTime(QDate(2006, 2, 10), QTime(0, 0)), true, true);
        addDoc(150, 4, QDateTime(QDate(2006, 2, 10), QTime(0, 0)), true, QVariant());
        addDoc(160, 3, QDateTime(QDate(2006, 2, 10), QTime(0, 0)), false, QVariant());
        addDoc(201, 3, QDateTime(QDate(2006, 2, 10), QTime(0, 0)), true, QVariant());
    }

    // Every row gets type 1, OKPrint true and UPSNum 5000 + ref, so the highest for carrier 3 is
    // 5201.
    void addDoc(int ref, int carrier, const QDateTime &refDate, bool okToSend, const QVariant &wasSent)
    {
        docs.addNew();
        docs.setValue("WizFileID", 1);
        docs.setValue("Reference1", ref);
        docs.setValue("RefDate", refDate);
        docs.setValue("TrnspCode", carrier);
        docs.setValue("UPSNum", 5000.0 + ref);
        docs.setValue("CustName", QStringLiteral("לקוח %1").arg(ref));
        docs.setValue("OKToSend", okToSend);
        docs.setValue("OKPrint", true);
        docs.setValue("WasSent", wasSent);
        docs.update();
    }

    // dir and server must stay declared before db, because members initialize in declaration order
    // and db's initializer reads both.
    QTemporaryDir dir;
    std::unique_ptr<test::LogServer> server =
        GetParam() == Engine::Server ? std::make_unique<test::LogServer>() : nullptr;
    db::Database db = db::Database::create(server ? server->location() : dir.path() + QStringLiteral("/log.ndb"));
    db::Recordset docs;
};

TEST_P(QueriesOnALog, SelectionsTakeTheSameRowsAndValuesOnEitherEngine)
{
    db::RowReader file = db.openReader(FileQueryHead + nv::test::FullFileWhere + " ORDER BY tDocs.Reference1");
    const int refDate = file.fieldIndex("RefDate");
    const int okPrint = file.fieldIndex("tDocs.OKPrint");
    QStringList taken;
    while (file.next()) {
        // As the end-of-day builders read them: numbers, 1 for yes, dates as text.
        EXPECT_EQ(file.stored(okPrint).integer, 1);
        // Column 0 holds the reference; RefDate comes back as text with its time.
        taken << QString::number(file.stored(0).integer) + ' ' + QString::fromUtf8(file.stored(refDate).text);
    }
    EXPECT_EQ(taken, (QStringList{"100 2006-02-01 00:00:00", "120 2006-02-28 00:00:00"}));

    // The label query joins the carrier, so TrnspName comes from tCarrier, and PrintDate, never
    // set, reads as invalid.
    db::Recordset label = db.openRecordset(BuildSQL(QStringLiteral("100"), 0), db::RecordsetType::Snapshot);
    ASSERT_EQ(label.recordCount(), 1);
    EXPECT_EQ(label.value("TrnspName").toString(), QStringLiteral("שליחויות צפון"));
    EXPECT_EQ(label.value("CustName").toString(), QStringLiteral("לקוח 100"));
    EXPECT_EQ(label.value("RefDate").toDateTime(), QDateTime(QDate(2006, 2, 1), QTime(0, 0)));
    EXPECT_EQ(label.value("OKPrint"), QVariant(true));
    EXPECT_FALSE(label.value("PrintDate").isValid());
    EXPECT_FALSE(db.openRecordset(BuildSQL(QStringLiteral("150"), 0)).value("TrnspName").isValid())
        << "a carrier the log does not know leaves its name Null";

    // The numbering's reads.
    EXPECT_EQ(db.openRecordset("Select Max(UPSNum) As MaxNum From tDocs Where TrnspCode = 3").value("MaxNum").toDouble(),
              5201.0);
    EXPECT_EQ(db.openRecordset("Select TrnspCode From tCarrier Where IsDefault").value("TrnspCode").toInt(), 3);
    // The first two rows added are marked, so recordsAffected must report exactly 2.
    db.execute("UPDATE tDocs SET WasSent = True, SentDate = #03/01/2006 10:30#, FileNum = 7 Where DocID In (1, 2)");
    EXPECT_EQ(db.recordsAffected(), 2);
    EXPECT_EQ(db.openRecordset("Select Max(FileNum) As MaxNum From tDocs Where TrnspCode = 3").value("MaxNum").toInt(), 7);

    // tCarrier has no key: its row is written back where it lies, which
    // each write may move.
    db::Recordset carrier = db.openRecordset("Select * From tCarrier");
    // Two edits in turn on the same open recordset; the second must still find the row, so the
    // name read back is the last one written.
    for (const QString &name : {QStringLiteral("צפון"), QStringLiteral("דרום")}) {
        carrier.edit();
        carrier.setValue("TrnspName", name);
        carrier.update();
    }
    EXPECT_EQ(db.openRecordset("tCarrier").value("TrnspName").toString(), QStringLiteral("דרום"));
}

// Names the instances File and Server, so a failure shows which engine took other rows.
INSTANTIATE_TEST_SUITE_P(Both, QueriesOnALog, ::testing::Values(Engine::File, Engine::Server),
                         [](const ::testing::TestParamInfo<Engine> &info) {
                             return std::string(info.param == Engine::File ? "File" : "Server");
                         });
