// Consignment and file numbers on real log files: each carrier counts in its
// own range, a document's parcels take a span, nothing is issued twice, not
// even by several desks at once.

#include "HostRun.h"
#include "LabelDesk.h"
#include "LogRows.h"
#include "LogFixture.h"
#include "LogServer.h"
#include "common/Titles.h"
#include "localdb/LogFile.h"
#include "localdb/Numbering.h"
#include "localdb/Schema.h"

#include <QDateTime>
#include <QProcess>
#include <QSet>
#include <QThread>

using namespace nv;
using namespace nv::localdb;
using namespace Qt::StringLiterals;

namespace {

// Every case on a log file and on a log on a server.
struct Log : ::testing::TestWithParam<bool> {
    QTemporaryDir dir;
    ScriptedSeam ui;
    std::unique_ptr<test::LogServer> server;
    QString path;

    // With the parameter true, the log is created at the test server's location; otherwise it goes
    // in the temporary directory. On failure the last UI message is shown.
    void SetUp() override
    {
        if (GetParam())
            server = std::make_unique<test::LogServer>();
        path = test::makeLog(server ? server->location() : dir.path(), ui);
        ASSERT_FALSE(path.isEmpty()) << (ui.messages().isEmpty() ? std::string() : ui.messages().last().text.toStdString());
    }

    void carrier(int code, double from, bool isDefault = false)
    {
        // Shipment range from..from+10, and file numbers from 1.
        test::addRow(path, u"tCarrier"_s,
                     {{"TrnspCode", code}, {"FromShipNum", from}, {"ToShipNum", from + 10}, {"FromFileNum", 1}, {"IsDefault", isDefault}});
    }
    void doc(int ref, int carrier, int packs = 1, bool pallet = false, int type = 8)
    {
        // Type 8 unless given. RefDate is today.
        test::addRow(path, u"tDocs"_s,
                     {{"WizFileID", type}, {"Reference1", ref}, {"TrnspCode", carrier}, {"Packs", packs}, {"Plates", pallet},
                      {"RefDate", QDate::currentDate()}});
    }
    QVariant field(int ref, const char *name, int type = 8)
    {
        // A row is named by document type and reference together.
        return test::logValue(path, u"Select * From tDocs Where WizFileID = %1 And Reference1 = %2"_s.arg(type).arg(ref), name);
    }
    double num(int ref) { return field(ref, "UPSNum").toDouble(); }
    // UpdateShipNum takes the reference as text.
    void number(int ref, int type = 8) { UpdateShipNum(path, QString::number(ref), static_cast<qint16>(type), ui); }
    void number(std::initializer_list<int> refs)
    {
        for (int ref : refs)
            number(ref);
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(OnFileAndServer, Log, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Server" : "File"; });

TEST_P(Log, FirstNumberIsTheRangeStartThenOneUp)
{
    carrier(3, 5000);
    doc(1, 3);
    doc(2, 3);
    number(1);
    // The first document gets the range start. Its UPSCode is that number with "-01", and with one
    // parcel ToUPSNum equals UPSNum.
    EXPECT_EQ(num(1), 5000);
    EXPECT_EQ(field(1, "UPSCode").toString(), u"5000-01"_s);
    EXPECT_EQ(field(1, "ToUPSNum").toDouble(), 5000);
    EXPECT_TRUE(field(1, "OKToSend").toBool());
    EXPECT_TRUE(field(1, "PrintDate").toDateTime().isValid());
    number(2);
    EXPECT_EQ(num(2), 5001);
    EXPECT_TRUE(ui.messages().isEmpty());

    // Printing again never renumbers nor moves the print date.
    const QVariant printed = field(1, "PrintDate");
    // Over a second passes, so a rewritten PrintDate would differ even at one-second resolution.
    QThread::msleep(1100);
    number(1);
    EXPECT_EQ(num(1), 5000);
    EXPECT_EQ(field(1, "PrintDate"), printed);
}

TEST_P(Log, ParcelsReserveASpanSoTheNextDocumentStartsAboveIt)
{
    carrier(3, 5000);
    // Three parcels, a pallet of twelve, no parcels (still a number of its
    // own), one parcel.
    const struct {
        int packs;
        bool pallet;
        double from, to;
    } docs[] = {{3, false, 5000, 5002}, {12, true, 5003, 5014}, {0, false, 5015, 5015}, {1, false, 5016, 5016}};
    for (int ref = 1; ref <= 4; ++ref)
        doc(ref, 3, docs[ref - 1].packs, docs[ref - 1].pallet);
    number({1, 2, 3, 4});
    for (int ref = 1; ref <= 4; ++ref) {
        EXPECT_EQ(num(ref), docs[ref - 1].from) << ref;
        EXPECT_EQ(field(ref, "ToUPSNum").toDouble(), docs[ref - 1].to) << ref;
    }
}

TEST_P(Log, CarriersCountApartAndTheHostSeesTheOverallNext)
{
    carrier(1, 100);
    carrier(2, 9000);
    doc(1, 1);
    doc(2, 2);
    doc(3, 1, 2);
    // With nothing issued, the fallback passed in comes back unchanged.
    EXPECT_EQ(GetNewShipNum(path, 777), 777) << "nothing issued yet";
    number({1, 2, 3});
    EXPECT_EQ(num(1), 100);
    EXPECT_EQ(num(2), 9000);
    EXPECT_EQ(num(3), 101);
    // The next number overall is one above the highest ToUPSNum of any carrier: 9000 + 1.
    EXPECT_EQ(GetNewShipNum(path, 777), 9001);
    db::Database(db::Database::open(path)).execute(u"UPDATE tDocs SET TrnspCode = Null, ToUPSNum = 9500 Where Reference1 = 3"_s);
    EXPECT_EQ(GetNewShipNum(path, 777), 9501) << "a number of a document without carrier counts too";
    // A missing log gives 0.
    EXPECT_EQ(GetNewShipNum(dir.path() + u"/none.ndb"_s, 777), 0);
}

TEST_P(Log, ADocumentWithoutCarrierTakesTheDefaultCarriersRangeAndCarrier)
{
    carrier(1, 100);
    carrier(2, 9000, true);
    doc(1, 0);
    doc(2, 0);
    number({1, 2});
    EXPECT_EQ(num(1), 9000);
    EXPECT_EQ(num(2), 9001) << "the second document without carrier must not get the same number";
    // The default carrier is written into the document as well.
    EXPECT_EQ(field(1, "TrnspCode").toInt(), 2);
}

TEST_P(Log, NoDefaultCarrierSaysSoOnceAndLeavesTheDocumentUnnumbered)
{
    carrier(1, 100);
    doc(1, 0);
    number(1);
    EXPECT_EQ(num(1), 0);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, u"לא הוגדר משלח ברירת מחדל"_s);
    EXPECT_EQ(ui.messages()[0].title, title::Fault);
    // -1 means the log has no default carrier, while a missing log gives 0.
    EXPECT_EQ(GetDefaultCarrier(path, ui), -1);
    EXPECT_EQ(GetDefaultCarrier(dir.path() + u"/none.ndb"_s, ui), 0);
}

TEST_P(Log, UnknownDocumentsAndCarriersGetNothingAndNumbersRunPastTheRange)
{
    carrier(1, 100); // range 100..110
    doc(1, 7);       // carrier 7 does not exist
    number({1, 99}); // 99 is not in the log
    EXPECT_EQ(num(1), 0);
    for (int ref = 10; ref < 25; ++ref) {
        doc(ref, 1);
        number(ref);
    }
    // Ten to 24 are 15 documents numbered from 100, so 24 gets 114. That runs past the range end
    // of 110 with no message.
    EXPECT_EQ(num(24), 114);
    EXPECT_TRUE(ui.messages().isEmpty());

    // The same number of another type is another document; a number that
    // is no number never reaches the query.
    doc(10, 1, 1, false, 13);
    number(10, 13);
    // The type-13 document with reference 10 draws from the same carrier counter, so it gets 115.
    // Type 8's number 100 is untouched.
    EXPECT_EQ(field(10, "UPSNum", 13).toDouble(), 115);
    EXPECT_EQ(num(10), 100);
    doc(30, 1);
    // Text that is no whole number throws before any query, and document 30 stays unnumbered.
    EXPECT_THROW(UpdateShipNum(path, u"30 Or 1=1"_s, 8, ui), Error);
    EXPECT_EQ(num(30), 0);
}

TEST(InvoiceFileName, SevenDigitsAtLeast)
{
    // The number is zero-padded to seven digits, and longer numbers are kept whole. Text that is
    // no number gives zero, " 42x" gives 42, and "2.5" rounds half to even, giving 2.
    EXPECT_EQ(BuildInvFileName(u"123"_s), u"0000123.txt"_s);
    EXPECT_EQ(BuildInvFileName(u"5"_s), u"0000005.txt"_s);
    EXPECT_EQ(BuildInvFileName(u"1234567890"_s), u"1234567890.txt"_s);
    EXPECT_EQ(BuildInvFileName(u"abc"_s), u"0000000.txt"_s);
    EXPECT_EQ(BuildInvFileName(u" 42x"_s), u"0000042.txt"_s);
    EXPECT_EQ(BuildInvFileName(u"2.5"_s), u"0000002.txt"_s) << "halves to even";
}

TEST_P(Log, FileNumbersRunInEachCarriersSeries)
{
    carrier(1, 100);
    carrier(2, 200);
    doc(1, 1);
    doc(2, 2);
    number({1, 2});
    // Before anything is marked sent, the series start passed in comes back. Empty or non-numeric
    // text gives 1, and "7.5" rounds to 8.
    EXPECT_EQ(GetNewFileNum(path, u"100"_s, 1), 100);
    EXPECT_EQ(GetNewFileNum(path, QString(), 1), 1);
    EXPECT_EQ(GetNewFileNum(path, u"x"_s, 1), 1);
    EXPECT_EQ(GetNewFileNum(path, u"7.5"_s, 1), 8);
    MarkDocumentsSent(path, 100, 1, FileFilter{});
    EXPECT_EQ(field(1, "FileNum").toInt(), 100);
    EXPECT_TRUE(field(1, "WasSent").toBool());
    EXPECT_EQ(field(1, "SentDate").toDateTime().date(), QDate::currentDate());
    EXPECT_FALSE(field(2, "WasSent").toBool()) << "another carrier's document";
    // After file 100 is marked for carrier 1, that series continues at 101. A larger start such as
    // 500 does not lift it, and carrier 2's series is untouched.
    EXPECT_EQ(GetNewFileNum(path, u"100"_s, 1), 101);
    EXPECT_EQ(GetNewFileNum(path, u"500"_s, 1), 101) << "the series start is no floor";
    EXPECT_EQ(GetNewFileNum(path, u"100"_s, 2), 100);
    EXPECT_EQ(GetNewFileNum(dir.path() + u"/none.ndb"_s, u"100"_s, 1), 0);
    // A start beyond the accepted range throws.
    EXPECT_THROW(GetNewFileNum(path, u"99999999999"_s, 1), Error);
    // File number 0 only means the series starts again.
    MarkDocumentsSent(path, 0, 2, FileFilter{});
    EXPECT_EQ(GetNewFileNum(path, u"40"_s, 2), 40);
}

TEST_P(Log, MarkingTakesOnlyReadyDocumentsAndCarrierZeroTakesAll)
{
    carrier(1, 100);
    carrier(2, 200);
    doc(1, 1);
    doc(2, 2);
    doc(3, 1); // never printed: not ready
    number({1, 2});
    // Carrier 9 has no documents, so nothing is marked and nothing fails.
    MarkDocumentsSent(path, 5, 9, FileFilter{}); // nobody's carrier: nothing to mark, no failure
    EXPECT_FALSE(field(1, "WasSent").toBool());
    MarkDocumentsSent(path, 5, 0, FileFilter{});
    EXPECT_TRUE(field(1, "WasSent").toBool());
    EXPECT_TRUE(field(2, "WasSent").toBool());
    EXPECT_FALSE(field(3, "WasSent").toBool());
    // Carrier 2 sent file 5, so its next file is 6.
    EXPECT_EQ(GetNewFileNum(path, u"1"_s, 2), 6);
}

TEST_P(Log, EightDesksAtOnceNeverShareANumber)
{
    carrier(8, 70000);
    // 400 documents for carrier 8, whose range starts at 70000.
    test::addRows(path, u"tDocs"_s, 400,
                  [](int i) { return QVariantMap{{"WizFileID", 8}, {"Reference1", i + 1}, {"TrnspCode", 8}, {"Packs", 1}}; });
    QList<QProcess *> desks;
    for (int i = 0; i < 8; ++i) {
        auto *p = new QProcess;
        // Eight worker processes run at once. Each numbers 50 references: 1 to 50, 51 to 100, and
        // so on up to 400.
        p->start(test::numberingWorker(), {path, QString::number(1 + i * 50), u"50"_s});
        desks << p;
    }
    for (QProcess *p : desks) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        delete p;
    }
    QSet<qint64> seen;
    test::eachRow(path, u"Select UPSNum From tDocs"_s,
                  [&](const db::Recordset &r) { seen.insert(static_cast<qint64>(r.value(u"UPSNum"_s).toDouble())); });
    // 400 distinct numbers with no zero, from 70000 to 70399, must be contiguous, so no number was
    // issued twice or skipped.
    EXPECT_EQ(seen.size(), 400) << "400 distinct numbers";
    EXPECT_FALSE(seen.contains(0));
    EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), 70000);
    EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 70399) << "no gaps";
}
