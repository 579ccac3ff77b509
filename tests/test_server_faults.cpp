// Faults of what the desk works against: an ERP server that stops in the
// middle of a read or is down, a mail server that refuses or hangs up, a
// print queue that turns jobs away, an output folder that cannot be written
// and a disk that fills up. Each is said clearly, under the title the desk
// uses, and nothing is lost: the log keeps what it had, no half file passes
// for a whole one, and no document is marked as sent.

#include "CupsServer.h"
#include "HostRun.h"
#include "DispatchSupport.h"
#include "LogServer.h"
#include "SmtpSink.h"
#include "ToolRun.h"
#include "common/FieldHelpers.h"
#include "common/Titles.h"
#include "labels/PrinterFunctions.h"
#include "platform/FileSystem.h"
#include "platform/LogLocation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <thread>

using namespace nv;
using namespace nv::test;
using namespace Qt::StringLiterals;

namespace {

const bool onTestPrinters = useCupsServer();

const QString North = u"שליחויות הצפון"_s, Fast = u"דואר מהיר"_s;
const QString Closing = test::closingMessage(u"127.0.0.1"_s);

// Every file under `folder`, passing names too.
QStringList filesIn(const QString &folder)
{
    QStringList names;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        names << it.next().mid(folder.size() + 1);
    names.sort();
    return names;
}

// tests/fixtures/`script` run with `args`: empty when it succeeded, else
// what it said.
QString runFixture(const char *script, const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.start(u"/bin/sh"_s, QStringList{QStringLiteral(NVSHIP_SOURCE_DIR "/tests/fixtures/") + QString::fromLatin1(script)} + args);
    if (p.waitForFinished(timeoutMs) && p.exitCode() == 0)
        return QString();
    return QString::fromLatin1(script) + u" failed: "_s + QString::fromLocal8Bit(p.readAllStandardError());
}

// A tmpfs over `folder` for the length of a test, unmounted however the
// test ends. Tests run as root, whom permissions never stop, so a read-only
// or a tiny file system is the way to a folder that refuses writes.
struct Mount {
    QString folder;
    bool mounted = false;
    QString why;
    Mount(const QString &where, unsigned long flags, const char *options) : folder(where)
    {
        QDir().mkpath(folder);
        mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", flags, options) == 0;
        if (!mounted)
            why = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~Mount()
    {
        if (mounted && ::umount2(QFile::encodeName(folder).constData(), 0) != 0)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    }
    Mount(const Mount &) = delete;
    Mount &operator=(const Mount &) = delete;
};

#define MOUNT_OR_SKIP(m)                                                                                     \
    do {                                                                                                     \
        if (!(m).mounted)                                                                                    \
            GTEST_SKIP() << "cannot mount a tmpfs on " << (m).folder.toStdString() << ": " << (m).why.toStdString(); \
    } while (0)

// ---- the desk with a log, carriers that dispatch, documents ready to send

struct FaultDesk : DispatchDesk {
    void SetUp() override
    {
        DispatchDesk::SetUp();
        panel().cmbFileType->setCurrentIndex(2);
        panel().chkAutoPrint->setChecked(true);
    }
    // North (3) and Fast (4), North writing to `northFolder`, mailing when
    // given addresses.
    void northAndFast(const QString &northFolder, bool mailing = false)
    {
        dispatching(3, North, northFolder, mailing ? QVariant(u"north@carrier.example"_s) : QVariant());
        dispatching(4, Fast, out, mailing ? QVariant(u"fast@carrier.example"_s) : QVariant());
    }
};

// ============================================================================
// The mail server refuses or hangs up

// A server that refuses at its greeting (true) fails every carrier in its
// own words; one that hangs up in the middle of North's message (of several
// pieces, cut after the first) fails North alone, and Fast's goes.
struct MailFaults : FaultDesk, ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(RefusingOrHangingUp, MailFaults, ::testing::Bool());

TEST_P(MailFaults, ACarrierWhoseMailTheServerTurnsAwayIsLeftUnmarkedAndNamedAndTheRunGoesOn)
{
    const bool refusing = GetParam();
    SmtpSink server(refusing ? SmtpSink::Fault::RefuseGreeting : SmtpSink::Fault::HangUpInData, u"north@carrier.example"_s);
    ASSERT_NE(server.port(), 0);
    northAndFast(out, true);
    ready(3, 100, refusing ? 3 : 40);
    ready(4, 200, 2);
    mailTo(server.port());
    click("ExcelButt");

    const QList<ShownMessage> faults = titled(desk.seam, title::Fault);
    ASSERT_EQ(faults.size(), refusing ? 2 : 1) << shown(desk.seam).toStdString();
    for (const ShownMessage &m : faults)
        EXPECT_TRUE(m.text.startsWith(u"שליחת הדואר נכשלה"_s) && (!refusing || m.text.contains(u"554"_s)))
            << "the server's own refusal: " << m.text.toStdString();
    EXPECT_EQ(server.hungUp(), refusing ? 0 : 1);
    EXPECT_EQ(server.accepted(), refusing ? 0 : 1);
    EXPECT_EQ(markedCount(u" And TrnspCode = 3"_s), 0);
    EXPECT_EQ(markedCount(u" And TrnspCode = 4 And FileNum = 7"_s), refusing ? 0 : 2);
    EXPECT_EQ(closingText(), Closing + Undispatched + North + (refusing ? u", "_s + Fast : QString()));
}

// ============================================================================
// The ERP server stops in the middle of a read, or is down

// A PostgreSQL of this test's own, in a folder of the build tree named by
// the test (so a cluster a crashed run left behind goes at the next start),
// which the test may stop without touching the shared ErpServer.
struct PrivateErp {
    QString dir;
    QString failure;

    explicit PrivateErp(const QString &name)
        : dir(QStringLiteral(NVSHIP_BIN).section(u'/', 0, -3) + u"/erp-faults/"_s + name),
          failure(runFixture("pg-server.sh", {u"start"_s, dir}, 120000))
    {
    }
    ~PrivateErp() { runFixture("pg-server.sh", {u"stop"_s, dir}, 60000); }
    QString setting(const char *key) const { return envFileValue(dir + u"/pg.env"_s, QString::fromLatin1(key)); }

    // The desk reaches it as it reaches SQL Server: the driver name "SQL
    // Server" in this process's driver list; the port, which a SQL Server
    // name would carry after a comma, from libpq's own PGPORT.
    void pointDeskAt(Card &card) const
    {
        const QString ini = dir + u"/odbcinst.ini"_s;
        QByteArray list = readBytes(ini);
        if (!list.contains("[SQL Server]"))
            writeBytes(ini, list + "\n" + QByteArray(list).replace("[PostgreSQL Unicode]", "[SQL Server]"));
        qputenv("ODBCSYSINI", QFile::encodeName(dir));
        qputenv("PGPORT", setting("PGPORT").toLatin1());
        card.setConnServer(u"127.0.0.1"_s);
        card.setConnUID(u"sa"_s);
        card.setConnPWD(u"secret"_s);
        card.setConnDataBase(u"TESTCO"_s);
        card.setConnType(1);
    }
    bool sql(const QString &statements) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"PGPASSWORD"_s, u"secret"_s);
        p.setProcessEnvironment(env);
        p.start(u"psql"_s, words(u"-X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -U sa -d TESTCO -p"_s) << setting("PGPORT") << u"-c"_s
                                                                                             << statements);
        const bool ok = p.waitForFinished(30000) && p.exitCode() == 0;
        if (!ok)
            ADD_FAILURE() << p.readAllStandardError().toStdString();
        return ok;
    }
    // Every read of `table` waits `seconds` on the server first.
    bool slowDown(const char *table, int seconds) const
    {
        return sql(u"ALTER TABLE %1 RENAME TO %1_rows; CREATE VIEW %1 AS SELECT r.* FROM %1_rows r "
                   "CROSS JOIN (SELECT pg_sleep(%2)) AS pause"_s.arg(QString::fromLatin1(table)).arg(seconds));
    }
    // The server goes down at once, as `pg_ctl stop -m immediate` takes it
    // (SIGQUIT to the postmaster); back when it is gone.
    void halt() const
    {
        QFile pidFile(setting("PGCLUSTER") + u"/data/postmaster.pid"_s);
        if (!pidFile.open(QIODevice::ReadOnly))
            return;
        const pid_t pid = pid_t(pidFile.readLine().trimmed().toInt());
        if (pid <= 0 || ::kill(pid, SIGQUIT) != 0)
            return;
        for (int i = 0; i < 200 && ::kill(pid, 0) == 0; ++i)
            QThread::msleep(50);
    }
    // Up again after halt(), on the same cluster and port.
    bool resume() const
    {
        const QString cluster = setting("PGCLUSTER");
        const QStringList bins = QDir(u"/usr/lib/postgresql"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (cluster.isEmpty() || bins.isEmpty())
            return false;
        const QString ctl = u"'/usr/lib/postgresql/%1/bin/pg_ctl' -D '%2/data' -l '%2/server.log' -w -t 30 "
                            "-o \"-p %3 -k '%2' -c listen_addresses=127.0.0.1 -c fsync=off\" start"_s.arg(bins.last(), cluster, setting("PGPORT"));
        QProcess p;
        if (::geteuid() == 0)
            p.start(u"su"_s, {u"postgres"_s, u"-s"_s, u"/bin/sh"_s, u"-c"_s, ctl});
        else
            p.start(u"/bin/sh"_s, {u"-c"_s, ctl});
        return p.waitForFinished(60000) && p.exitCode() == 0;
    }
};

// The rows of a log table as text, to see that nothing in them changed.
QStringList dump(const QString &log, const QString &table, const char *order)
{
    QStringList rows;
    eachRow(log, u"Select * From %1 Order By %2"_s.arg(table, QString::fromLatin1(order)), [&](const db::Recordset &r) {
        QStringList fields;
        for (const QString &name : r.fieldNames())
            fields << name + u'=' + FieldText(r.value(name));
        rows << fields.join(u'|');
    });
    return rows;
}

struct ErpFaults : FaultDesk {
    std::unique_ptr<PrivateErp> erp;
    void SetUp() override
    {
        FaultDesk::SetUp();
        erp = std::make_unique<PrivateErp>(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_TRUE(erp->failure.isEmpty()) << erp->failure.toStdString();
        erp->pointDeskAt(*desk);
        desk.ctl("txtReadFromDate").setText(u"01/01/2026"_s);
        db::Database::open(log).execute(u"UPDATE tCarrier SET IsDefault = True WHERE TrnspCode = 3"_s);
    }
    void TearDown() override { erp.reset(); }

    // `command` once with its read of `erpTable` slowed and cut off by the
    // server stopping 1.5 s into it, then again (after `again`) with the
    // server down: each time one error, the log's `table` as it was, and
    // no word that the work is `done`.
    void cutOff(const char *command, const char *erpTable, const QString &table, const char *order, const QString &done,
                const std::function<void()> &again = {})
    {
        const QStringList before = dump(log, table, order);
        ASSERT_TRUE(erp->slowDown(erpTable, 20));
        desk.seam.clear();
        QElapsedTimer clock;
        clock.start();
        std::thread stopper([&] {
            QThread::msleep(1500);
            erp->halt();
        });
        desk->click(QString::fromLatin1(command));
        stopper.join();
        EXPECT_LT(clock.elapsed(), 15000) << "the stop is noticed, not waited out";
        EXPECT_TRUE(oneSaying(desk.seam, title::Error, {}));
        EXPECT_FALSE(titled(desk.seam, title::Error).value(0).text.trimmed().isEmpty());
        EXPECT_EQ(dump(log, table, order), before) << "nothing half read over what the log held";
        EXPECT_NE(message1(), done) << "a failed read is not reported as done";

        desk.seam.clear();
        if (again)
            again();
        ASSERT_TRUE(desk->click(QString::fromLatin1(command)));
        EXPECT_TRUE(oneSaying(desk.seam, title::Error, {u"connect"_s}, Qt::CaseInsensitive));
        EXPECT_EQ(dump(log, table, order), before);
        EXPECT_NE(message1(), done);
    }
};

TEST_F(ErpFaults, ADocumentReadCutByTheServerStoppingLeavesTheLogAsItWas)
{
    choose(1001);
    ASSERT_TRUE(desk->click(u"ShowTransButt"_s));
    ASSERT_TRUE(desk.seam.messages().isEmpty()) << shown(desk.seam).toStdString();
    ASSERT_EQ(stored(1001, "CustNum").toString(), u"C001"_s);
    db::Database::open(log).execute(u"UPDATE tDocs SET Packs = 6, CustName = 'שם שהפקיד תיקן' WHERE Reference1 = 1001"_s);
    // The server is down after the cut: a new document cannot be read either.
    cutOff("ShowTransButt", "OINV", u"tDocs"_s, "DocID", u"קריאת הנתונים הסתיימה"_s, [&] { choose(1002); });
}

TEST_F(ErpFaults, ValuesTheLogCannotTakeAreRefusedByNameAndPasswordsWithSeparatorsLogOn)
{
    ASSERT_TRUE(erp->sql(u"UPDATE OINV SET NumAtCard = repeat('7', 25) WHERE DocNum = 1001; "
                         "UPDATE OINV SET StampNum = 0 WHERE DocNum = 1002; "
                         "CREATE ROLE brace LOGIN PASSWORD 'se;c{r}et'; CREATE ROLE opener LOGIN PASSWORD '{open'; "
                         "GRANT SELECT ON ALL TABLES IN SCHEMA public TO brace, opener"_s));
    desk->panel().cmbBoxesFrom->setCurrentIndex(1); // parcels from the stamp count
    for (const auto &[ref, named] : {std::pair{1001, u"NumAtCard"_s}, std::pair{1002, u"הוא 0, ואינו מספר חיובי"_s}}) {
        choose(ref);
        desk.seam.clear();
        ASSERT_TRUE(desk->click(u"ShowTransButt"_s));
        EXPECT_TRUE(oneSaying(desk.seam, title::Error, {named, QString::number(ref)})) << ref;
        EXPECT_TRUE(stored(ref, "DocID").isNull()) << "nothing of it is stored";
    }
    for (const auto &[user, password] : {std::pair{"brace", "se;c{r}et"}, std::pair{"opener", "{open"}}) {
        desk->setConnUID(QString::fromLatin1(user));
        desk->setConnPWD(QString::fromLatin1(password));
        desk.seam.clear();
        desk.ctl("txtInvNum").setText(QString());
        ASSERT_TRUE(desk->click(u"ImgLast"_s));
        EXPECT_TRUE(desk.seam.messages().isEmpty()) << user << ": " << shown(desk.seam).toStdString();
        EXPECT_GE(desk.ctl("txtInvNum").text().toInt(), 1003) << user;
    }
}

TEST_F(ErpFaults, ACarrierScanCutByTheServerStoppingLeavesTheCarriersAsTheyWere)
{
    ASSERT_TRUE(desk->click(u"cmdReadTrnsp"_s));
    ASSERT_TRUE(desk.seam.messages().isEmpty()) << shown(desk.seam).toStdString();
    ASSERT_EQ(message1(), u"הסריקה הסתיימה"_s);
    db::Database::open(log).execute(u"UPDATE tCarrier SET OutFile = '/srv/ups', FromFileNum = 40 WHERE TrnspCode = 5"_s);
    ASSERT_EQ(logCount(log, u"tCarrier"_s), 5) << "the ERP's five carriers";
    ASSERT_TRUE(erp->sql(u"INSERT INTO OSHP (TrnspCode, TrnspName) VALUES (9, 'חדש')"_s));
    cutOff("cmdReadTrnsp", "OSHP", u"tCarrier"_s, "TrnspCode", u"הסריקה הסתיימה"_s);
}

// ============================================================================
// The server of the shipping log stops in the middle of a run

struct LogServerStops : FaultDesk {
    std::unique_ptr<PrivateErp> pg;
    std::unique_ptr<LogServer> server;
    void SetUp() override
    {
        pg = std::make_unique<PrivateErp>(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_TRUE(pg->failure.isEmpty()) << pg->failure.toStdString();
        server = std::make_unique<LogServer>(pg->dir);
        FaultDesk::SetUp();
    }
    QString logLocation() override { return server->location(); }
    int numbered() { return logCount(log, u"Select * From tDocs Where UPSNum > 0"_s); }
};

TEST_F(LogServerStops, ANumberingRunCutOffNamesTheServerAndNoNumberIsIssuedTwiceOnceItIsBack)
{
    constexpr int Documents = 300;
    addRows(log, u"tDocs"_s, Documents,
            [](int i) { return QVariantMap{{"WizFileID", 8}, {"Reference1", i + 1}, {"TrnspCode", 3}, {"Packs", 1}}; });
    QProcess worker;
    worker.start(numberingWorker(), {log, u"1"_s, QString::number(Documents)});
    for (int i = 0; i < 600 && numbered() < 20; ++i)
        QThread::msleep(20);
    pg->halt();
    ASSERT_TRUE(worker.waitForFinished(30000)) << "the stop is noticed, not waited out";
    const QString said = QString::fromUtf8(worker.readAllStandardError());
    EXPECT_EQ(worker.exitCode(), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(db::displayLocation(log))) << said.toStdString();
    EXPECT_FALSE(said.contains(u"secret"_s)) << said.toStdString();

    ASSERT_TRUE(pg->resume());
    worker.start(numberingWorker(), {log, u"1"_s, QString::number(Documents)});
    ASSERT_TRUE(worker.waitForFinished(120000));
    ASSERT_EQ(worker.exitCode(), 0) << worker.readAllStandardError().toStdString();
    QSet<qint64> numbers;
    eachRow(log, u"Select UPSNum From tDocs"_s, [&](const db::Recordset &r) { numbers.insert(qint64(r.value(0).toDouble())); });
    EXPECT_EQ(numbers.size(), Documents) << "every document a number of its own";
    EXPECT_EQ(*std::min_element(numbers.begin(), numbers.end()), 5000);
    EXPECT_EQ(*std::max_element(numbers.begin(), numbers.end()), 5000 + Documents - 1) << "no number lost to the cut";
}

// The log's server goes down once the first carrier's file is built, before
// its marks: one fault naming the server, no mail, no file offered
// unmarked, and once it is back nothing was marked.
TEST_F(LogServerStops, ADispatchCutOffIsOneFaultAndHandsNothingOver)
{
    SmtpSink sink;
    ASSERT_NE(sink.port(), 0);
    northAndFast(out, true);
    ready(3, 100, 3);
    ready(4, 200, 2);
    mailTo(sink.port());
    desk.seam.clear();
    desk.seam.onEvents([&] {
        pg->halt();
        desk.seam.onEvents({});
    });
    click("ExcelButt");

    EXPECT_TRUE(oneSaying(desk.seam, title::Fault, {db::displayLocation(log)}));
    EXPECT_EQ(sink.accepted(), 0) << "no mail left";
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty()) << "no file is offered unmarked";
    ASSERT_TRUE(pg->resume());
    EXPECT_EQ(markedCount(), 0);
}

// ============================================================================
// A print queue that turns jobs away

const QString Closed = u"Closed_Printer"_s;

// The queue exists from before the desk starts, so its printer list shows
// it, and goes when the test does; the test holds the printers alone.
struct RefusingQueue : FaultDesk {
    static void queue(const char *action) { runFixture("cups-server.sh", {QString::fromLatin1(action), NVSHIP_CUPS_SERVER_DIR, Closed}, 30000); }
    static void SetUpTestSuite()
    {
        if (onTestPrinters)
            queue("reject");
    }
    static void TearDownTestSuite() { queue("remove"); }
    void SetUp() override
    {
        ASSERT_TRUE(onTestPrinters) << "no CUPS test server (fixture CupsServer)";
        ASSERT_EQ(desk->WinDefPrinter(), u"Office"_s);
        FaultDesk::SetUp();
    }
};

TEST_F(RefusingQueue, ARefusedJobIsOneFaultTheDefaultComesBackAndThePdfStays)
{
    QComboBox *list = desk->panel().cmbPrinter;
    list->setCurrentIndex(list->findText(Closed));
    ASSERT_EQ(list->currentText(), Closed) << "the refusing queue is among the printers";
    invoice(900, 2);
    choose(900);
    ASSERT_TRUE(desk->click(u"PrintButt"_s));

    EXPECT_EQ(desk.seam.messages().size(), 1) << shown(desk.seam).toStdString();
    EXPECT_TRUE(oneSaying(desk.seam, title::Fault, {Closed}));
    EXPECT_TRUE(oneSaying(desk.seam, title::Fault, {u"not accepting"_s}, Qt::CaseInsensitive));
    EXPECT_EQ(GetDefPrinter(), u"Office"_s);
    EXPECT_EQ(pdfPages(pdf()), 2) << "the labels are kept as the PDF";
    EXPECT_EQ(stored(900, "UPSCode").toString(), u"5000-01"_s);
    EXPECT_TRUE(QDir(cupsServerSetting(u"CUPSROOT"_s) + u"/out/"_s + Closed).entryList(QDir::Files).isEmpty());
}

// ============================================================================
// An output folder that cannot be written, and a disk that fills up

// Fills the file system of `folder` until `kb` KB are left.
void fillLeaving(const QString &folder, int kb)
{
    struct statvfs st {};
    ASSERT_EQ(::statvfs(QFile::encodeName(folder).constData(), &st), 0);
    const qint64 room = qint64(st.f_bavail) * qint64(st.f_frsize) - qint64(kb) * 1024;
    if (room <= 0)
        return;
    static int n = 0;
    QFile ballast(folder + u"/ballast%1"_s.arg(++n));
    ASSERT_TRUE(ballast.open(QIODevice::WriteOnly));
    ASSERT_EQ(ballast.write(QByteArray(room, 'x')), room);
    ASSERT_TRUE(ballast.flush());
}

struct FolderFaults : FaultDesk {
    QString mounted() const { return dir.filePath(u"mnt"_s); }
};

TEST_F(FolderFaults, ALogThatCannotTakeTheMarksIsFoundOutBeforeAnyMailLeaves)
{
    SmtpSink sink;
    ASSERT_NE(sink.port(), 0);
    const QString disk = dir.filePath(u"logdisk"_s);
    // What befalls the log after the run took it and built the file, before
    // the marks: its disk turns read-only, fills up, or another program
    // locks the file for a while.
    sqlite3 *other = nullptr;
    std::thread release;
    const std::pair<const char *, std::function<void()>> faults[] = {
        {"read-only", [&] { ::mount(nullptr, QFile::encodeName(disk).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr); }},
        {"full", [&] { fillLeaving(disk, 0); }},
        {"locked", [&] {
             sqlite3_open(QFile::encodeName(fs::nativePath(log)).constData(), &other);
             sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
             release = std::thread([&] {
                 QThread::sleep(11);
                 sqlite3_close(other); // rolls the other program's transaction back
             });
         }},
    };
    for (const auto &[what, fault] : faults) {
        SCOPED_TRACE(what);
        Mount m(disk, 0, "size=2m");
        MOUNT_OR_SKIP(m);
        desk.ctl("txtDBLocation").setText(disk);
        ASSERT_TRUE(desk->InitSystem(false));
        log = desk->PermDBFile();
        dispatching(3, North, out, u"north@carrier.example"_s);
        ready(3, 100, 3);
        mailTo(sink.port());
        desk.seam.clear();
        desk.seam.onEvents(fault);
        ASSERT_TRUE(desk->click(u"ExcelButt"_s));
        desk.seam.onEvents({});
        if (release.joinable())
            release.join();

        EXPECT_TRUE(oneSaying(desk.seam, title::Fault, {fs::nativePath(log)}));
        EXPECT_EQ(sink.accepted(), 0) << "no mail left";
        EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty()) << "no file is offered unmarked";
        EXPECT_EQ(closingText(), Closing + Undispatched + North);
        ::mount(nullptr, QFile::encodeName(disk).constData(), nullptr, MS_REMOUNT, nullptr);
        EXPECT_EQ(markedCount(), 0);
    }
}


TEST_F(FolderFaults, AReadOnlyTemporaryFolderStopsTheLabelRunWithOneFault)
{
    Mount ro(temp, MS_RDONLY, "size=1m");
    MOUNT_OR_SKIP(ro);
    invoice(700, 2);
    choose(700);
    ASSERT_TRUE(desk->click(u"PrintButt"_s));
    EXPECT_EQ(desk.seam.messages().size(), 1) << shown(desk.seam).toStdString();
    EXPECT_TRUE(oneSaying(desk.seam, title::Fault, {u"Read-only"_s}));
    EXPECT_TRUE(desk.seam.windowsShown().isEmpty()) << "no page to show";
    EXPECT_EQ(stored(700, "UPSCode").toString(), u"5000-01"_s) << "the number stays the document's";
    if (onTestPrinters) {
        EXPECT_EQ(GetDefPrinter(), desk->WinDefPrinter());
    }
}

// North's folder read-only (true), or too small for its files (some 170 KB
// of transfer file, 40 KB of CSV).
struct CarrierFolderFaults : FolderFaults, ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(ReadOnlyOrFull, CarrierFolderFaults, ::testing::Bool());

TEST_P(CarrierFolderFaults, FailThatCarrierAloneLeaveNoFileOfItMarkNothingAndSayWhere)
{
    const bool readOnly = GetParam();
    Mount m(mounted(), readOnly ? MS_RDONLY : 0, readOnly ? "size=1m" : "size=64k");
    MOUNT_OR_SKIP(m);
    northAndFast(mounted());
    ready(3, 1000, 400);
    ready(4, 5000, 1);
    for (int type : {2, 1}) {
        SCOPED_TRACE(type == 2 ? "transfer file" : "CSV");
        desk.seam.clear();
        panel().cmbFileType->setCurrentIndex(type);
        if (type == 1 && !readOnly) // the CSV is smaller: most of the disk is taken already
            fillLeaving(mounted(), 4);
        click("ExcelButt");
        EXPECT_TRUE(oneSaying(desk.seam, title::Error,
                              {readOnly ? u"Read-only"_s : u"No space left"_s, type == 2 ? u"ups_spt.S3.7.txt"_s : u"nvprlog3.csv"_s}));
        const QStringList left = filesIn(mounted()).filter(QRegularExpression(u"^(?!ballast)"_s));
        EXPECT_TRUE(left.isEmpty()) << "no file under its name, no passing file taking the space: " << left.join(u' ').toStdString();
        EXPECT_EQ(markedCount(u" And TrnspCode = 3"_s), 0);
        EXPECT_EQ(closingText(), ClosingWithoutMail + Undispatched + North);
    }
    EXPECT_EQ(marks().value(5000), 7);
    EXPECT_TRUE(QFile::exists(out + u"/ups_spt.S4.7.txt"_s));
}

// An outbox that is read-only (true), or too small for a message of 400
// documents.
struct FolderFaultsInOutbox : FolderFaults, ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(ReadOnlyOrFull, FolderFaultsInOutbox, ::testing::Bool());

TEST_P(FolderFaultsInOutbox, KeepsNoHalfMessageMarksNothingAndSaysWhichFolder)
{
    Mount m(mounted(), GetParam() ? MS_RDONLY : 0, GetParam() ? "size=1m" : "size=64k");
    MOUNT_OR_SKIP(m);
    dispatching(3, North, out, u"north@carrier.example"_s);
    ready(3, 1000, GetParam() ? 2 : 400);
    mailTo(25, mounted());
    ASSERT_TRUE(desk->click(u"ExcelButt"_s));

    EXPECT_TRUE(oneSaying(desk.seam, title::Fault, {mounted()}));
    EXPECT_TRUE(filesIn(mounted()).isEmpty()) << filesIn(mounted()).join(u' ').toStdString();
    EXPECT_EQ(markedCount(), 0);
    EXPECT_EQ(closingText(), test::closingMessage(QString(), mounted()) + Undispatched + North);
}

TEST_F(FolderFaults, AFullTemporaryFolderStopsTheLabelRunAndLeavesNoHalfPicturePageOrPdf)
{
    Mount full(temp, 0, "size=64k");
    MOUNT_OR_SKIP(full);
    // A run with room to spare leaves its page, picture and PDF.
    invoice(701, 1);
    choose(701);
    ASSERT_TRUE(desk->click(u"PrintButt"_s));
    ASSERT_TRUE(desk.seam.messages().isEmpty()) << shown(desk.seam).toStdString();
    ASSERT_EQ(pdfPages(pdf()), 1);

    // Room for a few of many pictures; then
    // for nothing at all (a one-label PDF of vector bars is too small to be cut off alone). No file of an
    // earlier run may pass for this one's either.
    for (const auto &[parcels, freeKb] : {std::pair{40, 40}, std::pair{1, 0}}) {
        SCOPED_TRACE(testing::Message() << parcels << " parcels, " << freeKb << " KB free");
        desk.seam.clear();
        // An earlier run's PDF, small: the run removes it first, and the
        // one block it frees must not make room for the new one.
        writeBytes(pdf(), QByteArray("%PDF-1.4\n% an earlier run's labels\n%%EOF\n"));
        fillLeaving(temp, freeKb + 4);
        const int ref = 710 + parcels + freeKb;
        invoice(ref, parcels);
        choose(ref);
        ASSERT_TRUE(desk->click(u"PrintButt"_s));
        EXPECT_EQ(desk.seam.messages().size(), 1) << shown(desk.seam).toStdString();
        EXPECT_TRUE(oneSaying(desk.seam, title::Fault, {u"No space left"_s}));
        for (const QString &name : filesIn(temp))
            EXPECT_FALSE(name.contains(u".part"_s)) << name.toStdString() << " left taking the space";
        EXPECT_FALSE(QFile::exists(pdf())) << "no PDF passes for these labels'";
        if (onTestPrinters) {
            EXPECT_EQ(GetDefPrinter(), desk->WinDefPrinter());
        }
    }
}

} // namespace
