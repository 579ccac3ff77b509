// Faults of what the desk works against: an ERP server that stops in the
// middle of a read or is down, a mail server that refuses or hangs up, a
// print queue that turns jobs away, an output folder that cannot be written
// and a disk that fills up. Each is said clearly, under the title the desk
// uses, and nothing is lost: the log keeps what it had, no half file passes
// for a whole one, and no document is marked as sent.

#include "CupsServer.h"
#include "SmtpSink.h"
#include "EnvFile.h"
#include "LabelDesk.h"
#include "ToolRun.h"
#include "common/FieldHelpers.h"
#include "platform/FileSystem.h"
#include "platform/TextFile.h"
#include "labels/PrinterFunctions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QProcessEnvironment>
#include <QThread>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <thread>
#include <functional>
#include <sqlite3.h>
#include <unistd.h>

using namespace nv;
using namespace nv::test;

namespace {

const bool onTestPrinters = useCupsServer();

const QString Fault = QStringLiteral("תקלה");
const QString ErrorTitle = QStringLiteral("שגיאה");
const QString Closing = QStringLiteral("משלוח הקבצים הסתיים. יש לודא יציאת הקבצים באאוטלוק.");
const QString Undispatched = QStringLiteral("\r\nמשלחים שלא נשלח להם קובץ: ");

// The messages of one title.
QList<ShownMessage> titled(const ScriptedSeam &seam, const QString &title)
{
    QList<ShownMessage> l;
    for (const ShownMessage &m : seam.messages())
        if (m.title == title)
            l << m;
    return l;
}

QString shown(const ScriptedSeam &seam)
{
    QStringList l;
    for (const ShownMessage &m : seam.messages())
        l << m.title + QStringLiteral(": ") + m.text;
    return l.join(QLatin1Char('\n'));
}

// Every file under `folder`, passing names too.
QStringList filesIn(const QString &folder)
{
    QStringList names;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        names << it.next().mid(folder.size() + 1);
    names.sort();
    return names;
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

struct FaultDesk : LabelDesk {
    QString out;

    void SetUp() override
    {
        LabelDesk::SetUp();
        out = dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(out));
        Panel &p = desk->panel();
        p.cmbFileType->setCurrentIndex(2);
        p.txtSmtpSender->setText(QStringLiteral("desk@shipper.example"));
        p.chkAutoPrint->setChecked(true);
        desk.seam.clear();
    }

    // Carrier 3 exists already; any other code is added.
    void dispatching(int code, const QString &name, const QString &folder, const QString &email = QString())
    {
        db::Database d = db::Database::open(log);
        db::Recordset r = d.openRecordset(QStringLiteral("Select * From tCarrier Where TrnspCode = %1").arg(code));
        if (r.eof()) {
            r.addNew();
            r.setValue(QStringLiteral("TrnspCode"), code);
            r.setValue(QStringLiteral("FromShipNum"), 9000 + 1000 * code);
        } else {
            r.edit();
        }
        r.setValue(QStringLiteral("TrnspName"), name);
        r.setValue(QStringLiteral("FromFileNum"), 7);
        r.setValue(QStringLiteral("OutFile"), folder);
        // Carriers that share a folder need codes of their own, or their
        // transfer files would share one name.
        r.setValue(QStringLiteral("SuppCode"), QStringLiteral("S%1").arg(code));
        r.setValue(QStringLiteral("Email"), email.isEmpty() ? QVariant() : QVariant(email));
        r.setValue(QStringLiteral("EmailSubject"), QStringLiteral("קובץ משלוחים"));
        r.setValue(QStringLiteral("EmailMessage"), QStringLiteral("רצב קובץ משלוחים מחברתנו"));
        r.update();
    }
    // `count` numbered documents of the carrier, ready to send, from `firstRef`.
    void ready(int carrier, int firstRef, int count = 1)
    {
        db::Database d = db::Database::open(log);
        d.beginTrans();
        db::Recordset r = d.openRecordset(QStringLiteral("tDocs"));
        for (int ref = firstRef; ref < firstRef + count; ++ref) {
            r.addNew();
            r.setValue(QStringLiteral("WizFileID"), 8);
            r.setValue(QStringLiteral("Reference1"), ref);
            r.setValue(QStringLiteral("TrnspCode"), carrier);
            r.setValue(QStringLiteral("RefDate"), QDate::currentDate());
            r.setValue(QStringLiteral("CustName"), QStringLiteral("לקוח %1").arg(ref));
            r.setValue(QStringLiteral("Address1"), QStringLiteral("הרצל %1").arg(ref % 90));
            r.setValue(QStringLiteral("Packs"), 1 + ref % 2);
            r.setValue(QStringLiteral("UPSNum"), 100000.0 + 2 * ref);
            r.setValue(QStringLiteral("UPSCode"), QStringLiteral("%1-01").arg(100000 + 2 * ref));
            r.setValue(QStringLiteral("OKToSend"), true);
            r.update();
        }
        r.close();
        d.commitTrans();
    }
    // Reference -> the file number it was marked under; 0 unmarked.
    QMap<int, int> marks()
    {
        db::Database d = db::Database::open(log);
        db::Recordset r = d.openRecordset(QStringLiteral("Select Reference1, WasSent, FileNum From tDocs"), db::RecordsetType::Snapshot);
        QMap<int, int> m;
        for (; !r.eof(); r.moveNext())
            m[r.value(QStringLiteral("Reference1")).toInt()] =
                r.value(QStringLiteral("WasSent")).toBool() ? r.value(QStringLiteral("FileNum")).toInt() : 0;
        return m;
    }
    int markedCount()
    {
        int n = 0;
        for (int m : marks())
            n += m != 0;
        return n;
    }
    QString closingText() const
    {
        const QList<ShownMessage> l = titled(desk.seam, QStringLiteral("הודעה חשובה"));
        return l.isEmpty() ? QString() : l.last().text;
    }
    void mailTo(int port, const QString &outbox = QString())
    {
        Panel &p = desk->panel();
        p.chkEmailOK->setCheckState(Qt::Checked);
        p.txtSmtpServer->setText(QStringLiteral("127.0.0.1"));
        p.txtSmtpPort->setText(QString::number(port));
        p.txtMailOutbox->setText(outbox);
    }
};

} // namespace

// ============================================================================
// The mail server refuses or hangs up

namespace {

struct MailFaults : FaultDesk {};

} // namespace

TEST_F(MailFaults, AServerThatRefusesAtItsGreetingMarksNothingAndNamesEveryCarrier)
{
    SmtpSink server(SmtpSink::Fault::RefuseGreeting);
    ASSERT_NE(server.port(), 0);
    dispatching(3, QStringLiteral("שליחויות הצפון"), out, QStringLiteral("north@carrier.example"));
    dispatching(4, QStringLiteral("דואר מהיר"), out, QStringLiteral("fast@carrier.example"));
    ready(3, 100, 3);
    ready(4, 200, 2);
    mailTo(server.port());
    ASSERT_TRUE(desk->click(QStringLiteral("ExcelButt")));

    const QList<ShownMessage> faults = titled(desk.seam, Fault);
    ASSERT_EQ(faults.size(), 2) << shown(desk.seam).toStdString();
    for (const ShownMessage &m : faults)
        EXPECT_TRUE(m.text.contains(QStringLiteral("554"))) << "the server's own refusal: " << m.text.toStdString();
    EXPECT_EQ(markedCount(), 0);
    EXPECT_EQ(closingText(), Closing + Undispatched + QStringLiteral("שליחויות הצפון, דואר מהיר"));
}

TEST_F(MailFaults, AServerThatHangsUpInTheMiddleOfAMessageLeavesOnlyThatCarrierUnmarked)
{
    SmtpSink server(SmtpSink::Fault::HangUpInData, QStringLiteral("north@carrier.example"));
    ASSERT_NE(server.port(), 0);
    dispatching(3, QStringLiteral("שליחויות הצפון"), out, QStringLiteral("north@carrier.example"));
    dispatching(4, QStringLiteral("דואר מהיר"), out, QStringLiteral("fast@carrier.example"));
    ready(3, 100, 40); // a message of several pieces, cut after the first
    ready(4, 200, 2);
    mailTo(server.port());
    ASSERT_TRUE(desk->click(QStringLiteral("ExcelButt")));

    EXPECT_EQ(server.hungUp(), 1);
    EXPECT_EQ(server.accepted(), 1);
    const QList<ShownMessage> faults = titled(desk.seam, Fault);
    ASSERT_EQ(faults.size(), 1) << shown(desk.seam).toStdString();
    EXPECT_TRUE(faults[0].text.startsWith(QStringLiteral("שליחת הדואר נכשלה"))) << faults[0].text.toStdString();
    const QMap<int, int> m = marks();
    for (int ref = 100; ref < 140; ++ref)
        EXPECT_EQ(m.value(ref), 0) << ref;
    EXPECT_EQ(m.value(200), 7);
    EXPECT_EQ(m.value(201), 7);
    EXPECT_EQ(closingText(), Closing + Undispatched + QStringLiteral("שליחויות הצפון"));
}

// ============================================================================
// The ERP server stops in the middle of a read, or is down

namespace {

QString fixtureScript(const char *name) { return QStringLiteral(NVSHIP_SOURCE_DIR "/tests/fixtures/") + QString::fromLatin1(name); }

// A PostgreSQL of this test's own, in a folder of the build tree named by
// the test (so a cluster a crashed run left behind goes at the next start),
// which the test may stop without touching the shared ErpServer.
struct PrivateErp {
    QString dir;
    QString failure;

    explicit PrivateErp(const QString &name)
        : dir(QStringLiteral(NVSHIP_BIN).section(QLatin1Char('/'), 0, -3) + QStringLiteral("/erp-faults/") + name)
    {
        QProcess p;
        p.start(QStringLiteral("/bin/sh"), {fixtureScript("pg-server.sh"), QStringLiteral("start"), dir});
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            failure = QString::fromLocal8Bit(p.readAllStandardError());
    }
    ~PrivateErp()
    {
        QProcess p;
        p.start(QStringLiteral("/bin/sh"), {fixtureScript("pg-server.sh"), QStringLiteral("stop"), dir});
        p.waitForFinished(60000);
    }
    QString setting(const char *key) const { return envFileValue(dir + QStringLiteral("/pg.env"), QString::fromLatin1(key)); }

    // The desk reaches it as it reaches SQL Server: the driver name "SQL
    // Server" in this process's driver list; the port, which a SQL Server
    // name would carry after a comma, from libpq's own PGPORT.
    void pointDeskAt(Card &card) const
    {
        QFile ini(dir + QStringLiteral("/odbcinst.ini"));
        ini.open(QIODevice::ReadOnly);
        QByteArray list = ini.readAll();
        ini.close();
        if (!list.contains("[SQL Server]")) {
            list += "\n" + QByteArray(list).replace("[PostgreSQL Unicode]", "[SQL Server]");
            writeBytes(ini.fileName(), list);
        }
        qputenv("ODBCSYSINI", QFile::encodeName(dir));
        qputenv("PGPORT", setting("PGPORT").toLatin1());
        card.ConnServer = QStringLiteral("127.0.0.1");
        card.ConnUID = QStringLiteral("sa");
        card.ConnPWD = QStringLiteral("secret");
        card.ConnDataBase = QStringLiteral("TESTCO");
        card.ConnType = 1;
    }
    bool sql(const QString &statements) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), QStringLiteral("secret"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                         QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), setting("PGPORT"),
                                         QStringLiteral("-U"), QStringLiteral("sa"), QStringLiteral("-d"), QStringLiteral("TESTCO"),
                                         QStringLiteral("-c"), statements});
        const bool ok = p.waitForFinished(30000) && p.exitCode() == 0;
        if (!ok)
            ADD_FAILURE() << p.readAllStandardError().toStdString();
        return ok;
    }
    // Every read of `table` waits `seconds` on the server first.
    bool slowDown(const char *table, int seconds) const
    {
        const QString t = QString::fromLatin1(table);
        return sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_rows; CREATE VIEW %1 AS SELECT r.* FROM %1_rows r "
                                  "CROSS JOIN (SELECT pg_sleep(%2)) AS pause")
                       .arg(t)
                       .arg(seconds));
    }
    // The server goes down at once, as `pg_ctl stop -m immediate` takes it
    // (SIGQUIT to the postmaster); back when it is gone.
    void halt() const
    {
        QFile pidFile(setting("PGCLUSTER") + QStringLiteral("/data/postmaster.pid"));
        if (!pidFile.open(QIODevice::ReadOnly))
            return;
        const pid_t pid = pid_t(pidFile.readLine().trimmed().toInt());
        if (pid <= 0 || ::kill(pid, SIGQUIT) != 0)
            return;
        for (int i = 0; i < 200 && ::kill(pid, 0) == 0; ++i)
            QThread::msleep(50);
    }
};

// The rows of a log table as text, to see that nothing in them changed.
QStringList dump(const QString &log, const QString &table, const char *order)
{
    db::Database d = db::Database::open(log);
    db::Recordset r = d.openRecordset(QStringLiteral("Select * From %1 Order By %2").arg(table, QString::fromLatin1(order)),
                                      db::RecordsetType::Snapshot);
    QStringList rows;
    for (; !r.eof(); r.moveNext()) {
        QStringList fields;
        for (const QString &name : r.fieldNames())
            fields << name + QLatin1Char('=') + FieldText(r.value(name));
        rows << fields.join(QLatin1Char('|'));
    }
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
        desk.ctl("txtReadFromDate").setText(QStringLiteral("01/01/2026"));
        db::Database d = db::Database::open(log);
        d.execute(QStringLiteral("UPDATE tCarrier SET IsDefault = True WHERE TrnspCode = 3"));
    }
    void TearDown() override { erp.reset(); }
    // Clicks `command` while the server is taken down `afterMs` into it.
    void clickWhileTheServerStops(const char *command, int afterMs)
    {
        std::thread stopper([&] {
            QThread::msleep(afterMs);
            erp->halt();
        });
        desk->click(QString::fromLatin1(command));
        stopper.join();
    }
};

} // namespace

TEST_F(ErpFaults, ADocumentReadCutByTheServerStoppingLeavesTheLogAsItWas)
{
    choose(1001);
    ASSERT_TRUE(desk->click(QStringLiteral("ShowTransButt")));
    ASSERT_TRUE(desk.seam.messages().isEmpty()) << shown(desk.seam).toStdString();
    ASSERT_EQ(stored(1001, "CustNum").toString(), QStringLiteral("C001"));
    {
        db::Database d = db::Database::open(log);
        d.execute(QStringLiteral("UPDATE tDocs SET Packs = 6, CustName = 'שם שהפקיד תיקן' WHERE Reference1 = 1001"));
    }
    const QStringList before = dump(log, QStringLiteral("tDocs"), "DocID");

    // A read the server answers only after a while, cut off by its stop.
    ASSERT_TRUE(erp->slowDown("OINV", 20));
    desk.seam.clear();
    QElapsedTimer clock;
    clock.start();
    clickWhileTheServerStops("ShowTransButt", 1500);
    EXPECT_LT(clock.elapsed(), 15000) << "the stop is noticed, not waited out";
    QList<ShownMessage> errors = titled(desk.seam, ErrorTitle);
    ASSERT_EQ(errors.size(), 1) << shown(desk.seam).toStdString();
    EXPECT_FALSE(errors[0].text.trimmed().isEmpty());
    EXPECT_EQ(dump(log, QStringLiteral("tDocs"), "DocID"), before) << "no document half read over the old one";
    EXPECT_NE(message1(), QStringLiteral("קריאת הנתונים הסתיימה")) << "a failed read is not reported as done";

    // The server is down now: a new document cannot be read either.
    desk.seam.clear();
    choose(1002);
    ASSERT_TRUE(desk->click(QStringLiteral("ShowTransButt")));
    errors = titled(desk.seam, ErrorTitle);
    ASSERT_EQ(errors.size(), 1) << shown(desk.seam).toStdString();
    EXPECT_TRUE(errors[0].text.contains(QStringLiteral("connect"), Qt::CaseInsensitive)) << errors[0].text.toStdString();
    EXPECT_EQ(dump(log, QStringLiteral("tDocs"), "DocID"), before);
    EXPECT_NE(message1(), QStringLiteral("קריאת הנתונים הסתיימה"));
}

TEST_F(ErpFaults, ValuesTheLogCannotTakeAreRefusedByNameAndPasswordsWithSeparatorsLogOn)
{
    ASSERT_TRUE(erp->sql(QStringLiteral("UPDATE OINV SET NumAtCard = repeat('7', 25) WHERE DocNum = 1001; "
                                        "UPDATE OINV SET StampNum = 0 WHERE DocNum = 1002; "
                                        "CREATE ROLE brace LOGIN PASSWORD 'se;c{r}et'; CREATE ROLE opener LOGIN PASSWORD '{open'; "
                                        "GRANT SELECT ON ALL TABLES IN SCHEMA public TO brace, opener")));
    desk->panel().cmbBoxesFrom->setCurrentIndex(1); // parcels from the stamp count
    const std::pair<int, const char *> refused[] = {{1001, "NumAtCard"}, {1002, "הוא 0, ואינו מספר חיובי"}};
    for (const auto &[ref, named] : refused) {
        choose(ref);
        desk.seam.clear();
        ASSERT_TRUE(desk->click(QStringLiteral("ShowTransButt")));
        const QList<ShownMessage> errors = titled(desk.seam, ErrorTitle);
        ASSERT_EQ(errors.size(), 1) << shown(desk.seam).toStdString();
        EXPECT_TRUE(errors[0].text.contains(QString::fromUtf8(named))) << errors[0].text.toStdString();
        EXPECT_TRUE(errors[0].text.contains(QString::number(ref))) << errors[0].text.toStdString();
        EXPECT_TRUE(stored(ref, "DocID").isNull()) << "nothing of it is stored";
    }
    for (const auto &[user, password] : {std::pair{"brace", "se;c{r}et"}, std::pair{"opener", "{open"}}) {
        desk->ConnUID = QString::fromLatin1(user);
        desk->ConnPWD = QString::fromLatin1(password);
        desk.seam.clear();
        desk.ctl("txtInvNum").setText(QString());
        ASSERT_TRUE(desk->click(QStringLiteral("ImgLast")));
        EXPECT_TRUE(desk.seam.messages().isEmpty()) << user << ": " << shown(desk.seam).toStdString();
        EXPECT_GE(desk.ctl("txtInvNum").text().toInt(), 1003) << user;
    }
}

TEST_F(ErpFaults, ACarrierScanCutByTheServerStoppingLeavesTheCarriersAsTheyWere)
{
    ASSERT_TRUE(desk->click(QStringLiteral("cmdReadTrnsp")));
    ASSERT_TRUE(desk.seam.messages().isEmpty()) << shown(desk.seam).toStdString();
    ASSERT_EQ(message1(), QStringLiteral("הסריקה הסתיימה"));
    {
        db::Database d = db::Database::open(log);
        d.execute(QStringLiteral("UPDATE tCarrier SET OutFile = '/srv/ups', FromFileNum = 40 WHERE TrnspCode = 5"));
    }
    const QStringList before = dump(log, QStringLiteral("tCarrier"), "TrnspCode");
    ASSERT_EQ(before.size(), 5) << "the ERP's five carriers";

    ASSERT_TRUE(erp->sql(QStringLiteral("INSERT INTO OSHP (TrnspCode, TrnspName) VALUES (9, 'חדש')")));
    ASSERT_TRUE(erp->slowDown("OSHP", 20));
    desk.seam.clear();
    clickWhileTheServerStops("cmdReadTrnsp", 1500);
    QList<ShownMessage> errors = titled(desk.seam, ErrorTitle);
    ASSERT_EQ(errors.size(), 1) << shown(desk.seam).toStdString();
    EXPECT_EQ(dump(log, QStringLiteral("tCarrier"), "TrnspCode"), before);
    EXPECT_NE(message1(), QStringLiteral("הסריקה הסתיימה")) << "a failed scan is not reported as done";

    desk.seam.clear();
    ASSERT_TRUE(desk->click(QStringLiteral("cmdReadTrnsp")));
    errors = titled(desk.seam, ErrorTitle);
    ASSERT_EQ(errors.size(), 1) << shown(desk.seam).toStdString();
    EXPECT_TRUE(errors[0].text.contains(QStringLiteral("connect"), Qt::CaseInsensitive)) << errors[0].text.toStdString();
    EXPECT_EQ(dump(log, QStringLiteral("tCarrier"), "TrnspCode"), before);
}

// ============================================================================
// A print queue that turns jobs away

namespace {

bool cupsFixture(const char *action, const QString &queue)
{
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {fixtureScript("cups-server.sh"), QString::fromLatin1(action), QStringLiteral(NVSHIP_CUPS_SERVER_DIR), queue});
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

const QString Closed = QStringLiteral("Closed_Printer");

// The queue exists from before the desk starts, so its printer list shows
// it, and goes when the test does; the test holds the printers alone.
struct RefusingQueue : FaultDesk {
    static void SetUpTestSuite()
    {
        if (onTestPrinters)
            cupsFixture("reject", Closed);
    }
    static void TearDownTestSuite() { cupsFixture("remove", Closed); }
    void SetUp() override
    {
        ASSERT_TRUE(onTestPrinters) << "no CUPS test server (fixture CupsServer)";
        ASSERT_EQ(desk->WinDefPrinter, QStringLiteral("Office"));
        FaultDesk::SetUp();
    }
};

} // namespace

TEST_F(RefusingQueue, ARefusedJobIsOneFaultTheDefaultComesBackAndThePdfStays)
{
    QComboBox *list = desk->panel().cmbPrinter;
    list->setCurrentIndex(list->findText(Closed));
    ASSERT_EQ(list->currentText(), Closed) << "the refusing queue is among the printers";
    invoice(900, 2);
    choose(900);
    ASSERT_TRUE(desk->click(QStringLiteral("PrintButt")));

    ASSERT_EQ(desk.seam.messages().size(), 1) << shown(desk.seam).toStdString();
    EXPECT_EQ(desk.lastTitle(), Fault);
    EXPECT_TRUE(desk.lastText().contains(Closed)) << desk.lastText().toStdString();
    EXPECT_TRUE(desk.lastText().contains(QStringLiteral("not accepting"), Qt::CaseInsensitive)) << desk.lastText().toStdString();
    EXPECT_EQ(GetDefPrinter(), QStringLiteral("Office"));
    EXPECT_EQ(pdfPages(pdf()), 2) << "the labels are kept as the PDF";
    EXPECT_EQ(stored(900, "UPSCode").toString(), QStringLiteral("5000-01"));
    EXPECT_TRUE(QDir(cupsServerSetting(QStringLiteral("CUPSROOT")) + QStringLiteral("/out/") + Closed)
                    .entryList(QDir::Files)
                    .isEmpty());
}

// ============================================================================
// An output folder that cannot be written, and a disk that fills up

namespace {

// Fills the file system of `folder` until `kb` KB are left.
void fillLeaving(const QString &folder, int kb)
{
    struct statvfs st {};
    ASSERT_EQ(::statvfs(QFile::encodeName(folder).constData(), &st), 0);
    const qint64 room = qint64(st.f_bavail) * qint64(st.f_frsize) - qint64(kb) * 1024;
    if (room <= 0)
        return;
    static int n = 0;
    QFile ballast(folder + QStringLiteral("/ballast%1").arg(++n));
    ASSERT_TRUE(ballast.open(QIODevice::WriteOnly));
    ASSERT_EQ(ballast.write(QByteArray(room, 'x')), room);
    ASSERT_TRUE(ballast.flush());
}

struct FolderFaults : FaultDesk {
    QString mounted() const { return dir.filePath(QStringLiteral("mnt")); }
};

} // namespace

TEST_F(FolderFaults, AReadOnlyCarrierFolderFailsThatCarrierAloneAndSaysWhere)
{
    Mount ro(mounted(), MS_RDONLY, "size=1m");
    MOUNT_OR_SKIP(ro);
    dispatching(3, QStringLiteral("שליחויות הצפון"), mounted());
    dispatching(4, QStringLiteral("דואר מהיר"), out);
    ready(3, 100, 3);
    ready(4, 200, 1);
    ASSERT_TRUE(desk->click(QStringLiteral("ExcelButt")));

    const QList<ShownMessage> errors = titled(desk.seam, ErrorTitle);
    ASSERT_EQ(errors.size(), 1) << shown(desk.seam).toStdString();
    EXPECT_TRUE(errors[0].text.contains(QStringLiteral("ups_spt.S3.7.txt"))) << errors[0].text.toStdString();
    EXPECT_TRUE(errors[0].text.contains(QStringLiteral("Read-only"))) << errors[0].text.toStdString();
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 0}, {101, 0}, {102, 0}, {200, 7}}));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/ups_spt.S4.7.txt")));
    EXPECT_EQ(closingText(), Closing + Undispatched + QStringLiteral("שליחויות הצפון"));
}

TEST_F(FolderFaults, ALogThatCannotTakeTheMarksIsFoundOutBeforeAnyMailLeaves)
{
    SmtpSink sink;
    ASSERT_NE(sink.port(), 0);
    const QString disk = dir.filePath(QStringLiteral("logdisk"));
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
        log = desk->PermDBFile;
        dispatching(3, QStringLiteral("שליחויות הצפון"), out, QStringLiteral("north@carrier.example"));
        ready(3, 100, 3);
        mailTo(sink.port());
        desk.seam.clear();
        desk.seam.onEvents(fault);
        ASSERT_TRUE(desk->click(QStringLiteral("ExcelButt")));
        desk.seam.onEvents({});
        if (release.joinable())
            release.join();

        const QList<ShownMessage> faults = titled(desk.seam, Fault);
        ASSERT_EQ(faults.size(), 1) << shown(desk.seam).toStdString();
        EXPECT_TRUE(faults[0].text.contains(fs::nativePath(log))) << faults[0].text.toStdString();
        EXPECT_EQ(sink.accepted(), 0) << "no mail left";
        EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty()) << "no file is offered unmarked";
        EXPECT_EQ(closingText(), Closing + Undispatched + QStringLiteral("שליחויות הצפון"));
        ::mount(nullptr, QFile::encodeName(disk).constData(), nullptr, MS_REMOUNT, nullptr);
        EXPECT_EQ(markedCount(), 0);
    }
}

TEST_F(FolderFaults, AReadOnlyOutboxMarksNothingAndSaysWhichFolder)
{
    Mount ro(mounted(), MS_RDONLY, "size=1m");
    MOUNT_OR_SKIP(ro);
    dispatching(3, QStringLiteral("שליחויות הצפון"), out, QStringLiteral("north@carrier.example"));
    ready(3, 100, 2);
    mailTo(25, mounted());
    ASSERT_TRUE(desk->click(QStringLiteral("ExcelButt")));

    const QList<ShownMessage> faults = titled(desk.seam, Fault);
    ASSERT_EQ(faults.size(), 1) << shown(desk.seam).toStdString();
    EXPECT_TRUE(faults[0].text.contains(mounted())) << faults[0].text.toStdString();
    EXPECT_EQ(markedCount(), 0);
    EXPECT_EQ(closingText(), Closing + Undispatched + QStringLiteral("שליחויות הצפון"));
}

TEST_F(FolderFaults, AReadOnlyTemporaryFolderStopsTheLabelRunWithOneFault)
{
    Mount ro(temp, MS_RDONLY, "size=1m");
    MOUNT_OR_SKIP(ro);
    invoice(700, 2);
    choose(700);
    ASSERT_TRUE(desk->click(QStringLiteral("PrintButt")));
    ASSERT_EQ(desk.seam.messages().size(), 1) << shown(desk.seam).toStdString();
    EXPECT_EQ(desk.lastTitle(), Fault);
    EXPECT_TRUE(desk.lastText().contains(QStringLiteral("Read-only"))) << desk.lastText().toStdString();
    EXPECT_TRUE(desk.seam.windowsShown().isEmpty()) << "no page to show";
    EXPECT_EQ(stored(700, "UPSCode").toString(), QStringLiteral("5000-01")) << "the number stays the document's";
    if (onTestPrinters) {
        EXPECT_EQ(GetDefPrinter(), desk->WinDefPrinter);
    }
}

TEST_F(FolderFaults, AFullDiskLeavesNoTransferFileOrCsvAndMarksNothing)
{
    Mount full(mounted(), 0, "size=64k");
    MOUNT_OR_SKIP(full);
    dispatching(3, QStringLiteral("שליחויות הצפון"), mounted());
    dispatching(4, QStringLiteral("דואר מהיר"), out);
    ready(3, 1000, 400); // some 170 KB of transfer file, 40 KB of CSV
    ready(4, 5000, 1);
    for (int type : {2, 1}) {
        SCOPED_TRACE(type == 2 ? "transfer file" : "CSV");
        desk.seam.clear();
        desk->panel().cmbFileType->setCurrentIndex(type);
        if (type == 1) // the CSV is smaller: most of the disk is taken already
            fillLeaving(mounted(), 4);
        ASSERT_TRUE(desk->click(QStringLiteral("ExcelButt")));
        const QList<ShownMessage> errors = titled(desk.seam, ErrorTitle);
        ASSERT_EQ(errors.size(), 1) << shown(desk.seam).toStdString();
        EXPECT_TRUE(errors[0].text.contains(QStringLiteral("No space left"))) << errors[0].text.toStdString();
        const QStringList left = filesIn(mounted()).filter(QRegularExpression(QStringLiteral("^(?!ballast)")));
        EXPECT_TRUE(left.isEmpty()) << "no file under its name, no passing file taking the space: "
                                    << left.join(QLatin1Char(' ')).toStdString();
        int marked = 0;
        const QMap<int, int> m = marks();
        for (auto it = m.begin(); it != m.end(); ++it)
            if (it.key() < 5000)
                marked += it.value() != 0;
        EXPECT_EQ(marked, 0);
        EXPECT_TRUE(closingText().endsWith(Undispatched + QStringLiteral("שליחויות הצפון"))) << closingText().toStdString();
    }
}

TEST_F(FolderFaults, AFullOutboxKeepsNoHalfMessageAndMarksNothing)
{
    Mount full(mounted(), 0, "size=64k");
    MOUNT_OR_SKIP(full);
    dispatching(3, QStringLiteral("שליחויות הצפון"), out, QStringLiteral("north@carrier.example"));
    ready(3, 1000, 400);
    mailTo(25, mounted());
    ASSERT_TRUE(desk->click(QStringLiteral("ExcelButt")));

    const QList<ShownMessage> faults = titled(desk.seam, Fault);
    ASSERT_EQ(faults.size(), 1) << shown(desk.seam).toStdString();
    EXPECT_TRUE(faults[0].text.contains(mounted())) << faults[0].text.toStdString();
    EXPECT_TRUE(filesIn(mounted()).isEmpty()) << filesIn(mounted()).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(markedCount(), 0);
    EXPECT_EQ(closingText(), Closing + Undispatched + QStringLiteral("שליחויות הצפון"));
}

TEST_F(FolderFaults, AFullTemporaryFolderStopsTheLabelRunAndLeavesNoHalfPicturePageOrPdf)
{
    Mount full(temp, 0, "size=64k");
    MOUNT_OR_SKIP(full);
    // A run with room to spare leaves its page, picture and PDF.
    invoice(701, 1);
    choose(701);
    ASSERT_TRUE(desk->click(QStringLiteral("PrintButt")));
    ASSERT_TRUE(desk.seam.messages().isEmpty()) << shown(desk.seam).toStdString();
    ASSERT_EQ(pdfPages(pdf()), 1);

    // Room left for the next page and its picture, not for its PDF; then
    // for a few of many pictures; then for nothing at all. No file of an
    // earlier run may pass for this one's either.
    const struct {
        int parcels, freeKb;
    } cases[] = {{1, 8}, {40, 40}, {1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.parcels << " parcels, " << c.freeKb << " KB free");
        desk.seam.clear();
        // An earlier run's PDF, small: the run removes it first, and the
        // one block it frees must not make room for the new one.
        writeBytes(pdf(), QByteArray("%PDF-1.4\n% an earlier run's labels\n%%EOF\n"));
        fillLeaving(temp, c.freeKb + 4);
        const int ref = 710 + c.parcels + c.freeKb;
        invoice(ref, c.parcels);
        choose(ref);
        ASSERT_TRUE(desk->click(QStringLiteral("PrintButt")));
        ASSERT_EQ(desk.seam.messages().size(), 1) << shown(desk.seam).toStdString();
        EXPECT_EQ(desk.lastTitle(), Fault);
        EXPECT_TRUE(desk.lastText().contains(QStringLiteral("No space left"))) << desk.lastText().toStdString();
        for (const QString &name : filesIn(temp))
            EXPECT_FALSE(name.contains(QStringLiteral(".part"))) << name.toStdString() << " left taking the space";
        EXPECT_FALSE(QFile::exists(pdf())) << "no PDF passes for these labels'";
        if (onTestPrinters) {
            EXPECT_EQ(GetDefPrinter(), desk->WinDefPrinter);
        }
    }
}
