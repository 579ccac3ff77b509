// Consignment and file numbers on real log files: each carrier counts in its
// own range, a document's parcels take a span, nothing is issued twice, not
// even by several desks at once.

#include "TestSupport.h"
#include "localdb/LogFile.h"
#include "localdb/Numbering.h"
#include "localdb/Schema.h"

#include <QDateTime>
#include <QProcess>
#include <QSet>
#include <QThread>

using namespace nv;
using namespace nv::localdb;

namespace {

struct Log : ::testing::Test {
    QTemporaryDir dir;
    ScriptedSeam ui;
    QString path;

    void SetUp() override { path = UpgradeDB(CheckCreateDB(dir.path(), ui), ui); }

    void carrier(int code, double from, bool isDefault = false)
    {
        db::Database d = db::Database::open(path);
        db::Recordset r = d.openRecordset(QStringLiteral("tCarrier"));
        r.addNew();
        r.setValue(QStringLiteral("TrnspCode"), code);
        r.setValue(QStringLiteral("FromShipNum"), from);
        r.setValue(QStringLiteral("ToShipNum"), from + 10);
        r.setValue(QStringLiteral("FromFileNum"), 1);
        r.setValue(QStringLiteral("IsDefault"), isDefault);
        r.update();
    }

    void doc(int ref, int carrier, int packs = 1, bool pallet = false, int type = 8)
    {
        db::Database d = db::Database::open(path);
        db::Recordset r = d.openRecordset(QStringLiteral("tDocs"));
        r.addNew();
        r.setValue(QStringLiteral("WizFileID"), type);
        r.setValue(QStringLiteral("Reference1"), ref);
        r.setValue(QStringLiteral("TrnspCode"), carrier);
        r.setValue(QStringLiteral("Packs"), packs);
        r.setValue(QStringLiteral("Plates"), pallet);
        r.setValue(QStringLiteral("RefDate"), QDate::currentDate());
        r.update();
    }

    QVariant field(int ref, const char *name, int type = 8)
    {
        db::Database d = db::Database::open(path);
        db::Recordset r = d.openRecordset(QStringLiteral("Select * From tDocs Where WizFileID = %1 And Reference1 = %2").arg(type).arg(ref),
                                          db::RecordsetType::Snapshot);
        return r.eof() ? QVariant() : r.value(QString::fromLatin1(name));
    }
    double num(int ref) { return field(ref, "UPSNum").toDouble(); }
    void number(int ref, int type = 8) { UpdateShipNum(path, QString::number(ref), static_cast<qint16>(type), ui); }
};

} // namespace

TEST_F(Log, FirstNumberIsTheRangeStartThenOneUp)
{
    carrier(3, 5000);
    doc(1, 3);
    doc(2, 3);
    number(1);
    EXPECT_EQ(num(1), 5000);
    EXPECT_EQ(field(1, "UPSCode").toString(), QStringLiteral("5000-01"));
    EXPECT_EQ(field(1, "ToUPSNum").toDouble(), 5000);
    EXPECT_TRUE(field(1, "OKToSend").toBool());
    EXPECT_TRUE(field(1, "PrintDate").toDateTime().isValid());
    number(2);
    EXPECT_EQ(num(2), 5001);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(Log, PrintingAgainNeverRenumbers)
{
    carrier(3, 5000);
    doc(1, 3);
    number(1);
    const QVariant printed = field(1, "PrintDate");
    QThread::msleep(1100);
    number(1);
    EXPECT_EQ(num(1), 5000);
    EXPECT_EQ(field(1, "PrintDate"), printed);
}

TEST_F(Log, ParcelsReserveASpanSoTheNextDocumentStartsAboveIt)
{
    carrier(3, 5000);
    doc(1, 3, 3);
    doc(2, 3, 12, true); // a pallet of twelve
    doc(3, 3, 0);
    doc(4, 3);
    number(1);
    number(2);
    number(3);
    number(4);
    EXPECT_EQ(num(1), 5000);
    EXPECT_EQ(field(1, "ToUPSNum").toDouble(), 5002);
    EXPECT_EQ(num(2), 5003);
    EXPECT_EQ(field(2, "ToUPSNum").toDouble(), 5014);
    EXPECT_EQ(num(3), 5015);
    EXPECT_EQ(field(3, "ToUPSNum").toDouble(), 5015) << "no parcels still takes its own number";
    EXPECT_EQ(num(4), 5016);
}

TEST_F(Log, CarriersCountApartAndTheHostSeesTheOverallNext)
{
    carrier(1, 100);
    carrier(2, 9000);
    doc(1, 1);
    doc(2, 2);
    doc(3, 1, 2);
    EXPECT_EQ(GetNewShipNum(path, 777), 777) << "nothing issued yet";
    number(1);
    number(2);
    number(3);
    EXPECT_EQ(num(1), 100);
    EXPECT_EQ(num(2), 9000);
    EXPECT_EQ(num(3), 101);
    EXPECT_EQ(GetNewShipNum(path, 777), 9001);
    EXPECT_EQ(GetNewShipNum(dir.path() + QStringLiteral("/none.ndb"), 777), 0);
}

TEST_F(Log, ADocumentWithoutCarrierTakesTheDefaultCarriersRangeAndCarrier)
{
    carrier(1, 100);
    carrier(2, 9000, true);
    doc(1, 0);
    doc(2, 0);
    number(1);
    number(2);
    EXPECT_EQ(num(1), 9000);
    EXPECT_EQ(num(2), 9001) << "the second document without carrier must not get the same number";
    EXPECT_EQ(field(1, "TrnspCode").toInt(), 2);
}

TEST_F(Log, NoDefaultCarrierSaysSoOnceAndLeavesTheDocumentUnnumbered)
{
    carrier(1, 100);
    doc(1, 0);
    number(1);
    EXPECT_EQ(num(1), 0);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, QStringLiteral("לא הוגדר משלח ברירת מחדל"));
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("תקלה"));
    EXPECT_EQ(GetDefaultCarrier(path, ui), -1);
    EXPECT_EQ(GetDefaultCarrier(dir.path() + QStringLiteral("/none.ndb"), ui), 0);
}

TEST_F(Log, UnknownDocumentsAndCarriersGetNothingAndNumbersRunPastTheRange)
{
    carrier(1, 100); // range 100..110
    doc(1, 7);       // carrier 7 does not exist
    number(1);
    number(99); // not in the log
    EXPECT_EQ(num(1), 0);
    for (int ref = 10; ref < 25; ++ref) {
        doc(ref, 1);
        number(ref);
    }
    EXPECT_EQ(num(24), 114);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(Log, TheSameNumberOfAnotherTypeIsAnotherDocument)
{
    carrier(1, 100);
    doc(1, 1, 1, false, 8);
    doc(1, 1, 1, false, 13);
    number(1, 13);
    EXPECT_EQ(field(1, "UPSNum", 8).toDouble(), 0);
    EXPECT_EQ(field(1, "UPSNum", 13).toDouble(), 100);
}

TEST_F(Log, ADocumentNumberThatIsNoNumberNeverReachesTheQuery)
{
    carrier(1, 100);
    doc(1, 1);
    EXPECT_THROW(UpdateShipNum(path, QStringLiteral("1 Or 1=1"), 8, ui), Error);
    EXPECT_EQ(num(1), 0);
}

TEST(InvoiceFileName, SevenDigitsAtLeast)
{
    EXPECT_EQ(BuildInvFileName(QStringLiteral("123")), QStringLiteral("0000123.txt"));
    EXPECT_EQ(BuildInvFileName(QStringLiteral("5")), QStringLiteral("0000005.txt"));
    EXPECT_EQ(BuildInvFileName(QStringLiteral("1234567890")), QStringLiteral("1234567890.txt"));
    EXPECT_EQ(BuildInvFileName(QStringLiteral("abc")), QStringLiteral("0000000.txt"));
    EXPECT_EQ(BuildInvFileName(QStringLiteral(" 42x")), QStringLiteral("0000042.txt"));
    EXPECT_EQ(BuildInvFileName(QStringLiteral("2.5")), QStringLiteral("0000002.txt")) << "halves to even";
}

TEST_F(Log, FileNumbersRunInEachCarriersSeries)
{
    carrier(1, 100);
    carrier(2, 200);
    doc(1, 1);
    doc(2, 2);
    number(1);
    number(2);
    EXPECT_EQ(GetNewFileNum(path, QStringLiteral("100"), 1), 100);
    EXPECT_EQ(GetNewFileNum(path, QString(), 1), 1);
    EXPECT_EQ(GetNewFileNum(path, QStringLiteral("x"), 1), 1);
    EXPECT_EQ(GetNewFileNum(path, QStringLiteral("7.5"), 1), 8);
    FileFilter all;
    UpdateFileNum(path, 100, 1, all);
    EXPECT_EQ(field(1, "FileNum").toInt(), 100);
    EXPECT_TRUE(field(1, "WasSent").toBool());
    EXPECT_EQ(field(1, "SentDate").toDateTime().date(), QDate::currentDate());
    EXPECT_FALSE(field(2, "WasSent").toBool()) << "another carrier's document";
    EXPECT_EQ(GetNewFileNum(path, QStringLiteral("100"), 1), 101);
    EXPECT_EQ(GetNewFileNum(path, QStringLiteral("500"), 1), 101) << "the series start is no floor";
    EXPECT_EQ(GetNewFileNum(path, QStringLiteral("100"), 2), 100);
    EXPECT_EQ(GetNewFileNum(dir.path() + QStringLiteral("/none.ndb"), QStringLiteral("100"), 1), 0);
    EXPECT_THROW(GetNewFileNum(path, QStringLiteral("99999999999"), 1), Error);
}

TEST_F(Log, MarkingTakesOnlyReadyDocumentsAndCarrierZeroTakesAll)
{
    carrier(1, 100);
    carrier(2, 200);
    doc(1, 1);
    doc(2, 2);
    doc(3, 1); // never printed: not ready
    number(1);
    number(2);
    FileFilter all;
    UpdateFileNum(path, 5, 9, all); // nobody's carrier: nothing to mark, no failure
    EXPECT_FALSE(field(1, "WasSent").toBool());
    UpdateFileNum(path, 5, 0, all);
    EXPECT_TRUE(field(1, "WasSent").toBool());
    EXPECT_TRUE(field(2, "WasSent").toBool());
    EXPECT_FALSE(field(3, "WasSent").toBool());
    EXPECT_EQ(GetNewFileNum(path, QStringLiteral("1"), 2), 6);
}

TEST_F(Log, FileNumberZeroOnlyMeansTheSeriesStartsAgain)
{
    carrier(1, 100);
    doc(1, 1);
    number(1);
    UpdateFileNum(path, 0, 1, FileFilter{});
    EXPECT_EQ(GetNewFileNum(path, QStringLiteral("40"), 1), 40);
}

TEST_F(Log, EightDesksAtOnceNeverShareANumber)
{
    carrier(8, 70000);
    {
        db::Database d = db::Database::open(path);
        d.beginTrans();
        db::Recordset r = d.openRecordset(QStringLiteral("tDocs"));
        for (int ref = 1; ref <= 400; ++ref) {
            r.addNew();
            r.setValue(QStringLiteral("WizFileID"), 8);
            r.setValue(QStringLiteral("Reference1"), ref);
            r.setValue(QStringLiteral("TrnspCode"), 8);
            r.setValue(QStringLiteral("Packs"), 1);
            r.update();
        }
        r.close();
        d.commitTrans();
    }
    const QString worker = QStringLiteral(NVSHIP_BIN).section(QLatin1Char('/'), 0, -3) + QStringLiteral("/tests/numbering_worker");
    QList<QProcess *> desks;
    for (int i = 0; i < 8; ++i) {
        auto *p = new QProcess;
        p->start(worker, {path, QString::number(1 + i * 50), QStringLiteral("50")});
        desks << p;
    }
    for (QProcess *p : desks) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        delete p;
    }
    db::Database d = db::Database::open(path);
    db::Recordset r = d.openRecordset(QStringLiteral("Select UPSNum From tDocs"), db::RecordsetType::Snapshot);
    QSet<qint64> seen;
    for (; !r.eof(); r.moveNext())
        seen.insert(static_cast<qint64>(r.value(QStringLiteral("UPSNum")).toDouble()));
    EXPECT_EQ(seen.size(), 400) << "400 distinct numbers";
    EXPECT_FALSE(seen.contains(0));
    qint64 lo = *std::min_element(seen.begin(), seen.end());
    qint64 hi = *std::max_element(seen.begin(), seen.end());
    EXPECT_EQ(lo, 70000);
    EXPECT_EQ(hi, 70399) << "no gaps";
}
