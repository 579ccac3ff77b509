// Several desks at the same moment, as a warehouse has them: real processes
// of the host program started together on one shipping log and one
// temporary folder. Label runs never carry another document's labels onto
// the printer, one dispatch per log runs and every document reaches its
// carrier once, a document read by several desks is stored once, and two
// users without TEMP each print in a folder of their own.

#include "CupsServer.h"
#include "ErpFixture.h"
#include "HostRun.h"
#include "DispatchSupport.h"
#include "LogServer.h"
#include "SmtpSink.h"
#include "ToolRun.h"
#include "labels/PrinterFunctions.h"
#include "platform/FileSystem.h"

#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

using namespace nv;
using namespace Qt::StringLiterals;
using namespace nv::test;

namespace {

const bool onTestPrinters = useCupsServer();

struct SeveralDesks : DispatchDesk {
    QString config;

    void SetUp() override
    {
        DispatchDesk::SetUp();
        config = dir.filePath(u"config"_s);
        ASSERT_TRUE(QDir().mkpath(config));
    }
    QProcessEnvironment environment() const { return hostEnvironment(config, temp); }
};

// On a file log (false) or on a log on a PostgreSQL server of the test's own
// (true), the desks reaching it through their password file.
struct SeveralDesksOnLog : SeveralDesks, ::testing::WithParamInterface<bool> {
    std::unique_ptr<OwnErpServer> pg;
    std::unique_ptr<LogServer> server;
    void SetUp() override
    {
        if (GetParam()) {
            pg = std::make_unique<OwnErpServer>();
            ASSERT_TRUE(pg->up) << "no PostgreSQL of the test's own";
            server = std::make_unique<LogServer>(pg->dir.path());
        }
        SeveralDesks::SetUp();
    }
    QString logLocation() override { return server ? server->location() : dir.path(); }
    // As another desk is given it: the folder, or the location without its password.
    QString deskLocation() const { return server ? log : dir.path(); }
};

INSTANTIATE_TEST_SUITE_P(FileOrServer, SeveralDesksOnLog, ::testing::Bool());

} // namespace

TEST_F(SeveralDesks, LabelRunsAtOnceNeverPrintAnotherDocumentsLabels)
{
    ASSERT_TRUE(onTestPrinters) << "no CUPS test server (fixture CupsServer)";
    SetDefPrinter(u"Office"_s);
    int ref = 900;
    for (int desks : {2, 8}) {
        SCOPED_TRACE(desks);
        QList<QStringList> runs;
        QList<int> refs;
        for (int i = 0; i < desks; ++i, ++ref) {
            invoice(ref, 3);
            refs << ref;
            runs << labelRunArgs(log, ref, {u"cmbPrinter=0"_s});
        }
        const QStringList before = jobsOf(u"Label_Printer"_s);
        const QList<HostRun> done = hostsAtOnce(runs, environment());

        // A desk prints its own labels, or (past its wait for the others)
        // says which run held the folder and prints nothing.
        QSet<qint64> printed;
        for (int i = 0; i < desks; ++i) {
            EXPECT_EQ(done[i].code, 0);
            if (!done[i].said.contains(u"MSGBOX"_s))
                printed.insert(qint64(stored(refs[i], "UPSNum").toDouble()));
            else
                EXPECT_TRUE(done[i].said.contains(u"הדפסת מדבקות אחרת"_s)) << done[i].said.toStdString();
        }
        EXPECT_GE(printed.size(), 2) << "desks that waited their turn printed";
        QStringList added;
        for (int i = 0; i < 200 && added.size() < printed.size(); ++i, QThread::msleep(100)) {
            added = jobsOf(u"Label_Printer"_s);
            for (const QString &j : before)
                added.removeAll(j);
        }
        ASSERT_EQ(added.size(), printed.size());
        QSet<qint64> seen;
        static const QRegularExpression code(u"(\\d{4,})-(\\d\\d)"_s);
        for (const QString &job : added) {
            QSet<qint64> numbers;
            QSet<QString> parcels;
            for (auto it = code.globalMatch(pdfText(jobFolder(u"Label_Printer"_s) + u'/' + job)); it.hasNext();) {
                const auto m = it.next();
                numbers.insert(m.captured(1).toLongLong());
                parcels.insert(m.captured(2));
            }
            EXPECT_EQ(numbers.size(), 1) << job.toStdString() << " carries the labels of more than one document";
            EXPECT_EQ(parcels, (QSet<QString>{u"01"_s, u"02"_s, u"03"_s})) << job.toStdString();
            seen += numbers;
        }
        EXPECT_EQ(seen, printed) << "each printed document in a job of its own";
        EXPECT_EQ(GetDefPrinter(), u"Office"_s);
    }
}

TEST_P(SeveralDesksOnLog, DispatchesAtOnceOnOneLogMailEveryDocumentOnce)
{
    SmtpSink sink;
    ASSERT_NE(sink.port(), 0);
    for (int code : {3, 4, 5}) {
        const QString folder = dir.filePath(u"out%1"_s.arg(code));
        QDir().mkpath(folder);
        dispatching(code, u"משלח %1"_s.arg(code), folder, u"c%1@carriers.example"_s.arg(code));
    }
    QMap<int, int> carrierOf;
    int ref = 1;
    int firstFile = 7;
    for (int desks : {2, 8}) {
        SCOPED_TRACE(desks);
        QSet<int> round;
        for (int i = 0; i < 30; ++i, ++ref) {
            carrierOf[ref] = 3 + ref % 3;
            ready(carrierOf[ref], ref);
            round.insert(ref);
        }
        const QStringList args = hostArgs(u"click"_s, u"ExcelButt"_s,
                                          {u"txtDBLocation="_s + deskLocation(), u"cmbFileType=2"_s, u"chkEmailOK=1"_s, u"OptAllDocs(1)=true"_s,
                                           u"txtSmtpServer=127.0.0.1"_s, u"txtSmtpPort=%1"_s.arg(sink.port()),
                                           u"txtSmtpSender=desk@shipper.example"_s});
        const qsizetype mailsBefore = sink.received().size();
        int refused = 0;
        // The carriers' server holds its answer to the first mail until
        // every other desk has ended, so all of them start while one run
        // holds the log.
        sink.holdReplies(true);
        for (const HostRun &f : hostsAtOnce(QList<QStringList>(desks, args), environment(), {}, 180000,
                                            [&] { sink.holdReplies(false); })) {
            EXPECT_EQ(f.code, 0);
            if (f.said.contains(u"כבר פועלת ביומן המשלוחים"_s))
                ++refused;
            else
                EXPECT_TRUE(f.said.contains(u"MSGBOX הודעה חשובה"_s)) << f.said.toStdString();
        }
        EXPECT_EQ(refused, desks - 1) << "desks that started while one ran were turned away";

        // What the carriers received: each document of the round once, in
        // its carrier's file, under the carrier's one file number of the day.
        QMap<int, int> deliveries;
        const QList<SmtpSink::Received> mail = sink.received();
        static const QRegularExpression name(u"^ups_spt\\.S(\\d)\\.(\\d+)\\.txt$"_s);
        for (qsizetype m = mailsBefore; m < mail.size(); ++m) {
            const MailFile attached = mail[m].attachment();
            const QRegularExpressionMatch n = name.match(attached.name);
            ASSERT_TRUE(n.hasMatch());
            EXPECT_EQ(n.captured(2).toInt(), firstFile) << "one file number per carrier and day";
            const QByteArray &file = attached.bytes;
            for (const QByteArray &line : file.split('\n'))
                if (line.startsWith('1') && line.size() > 250) {
                    const int r = line.mid(212, 35).trimmed().toInt();
                    EXPECT_EQ(carrierOf.value(r), n.captured(1).toInt()) << r;
                    ++deliveries[r];
                }
        }
        const QMap<int, int> marked = marks();
        for (int r : round) {
            EXPECT_EQ(deliveries.value(r), 1) << "document " << r;
            EXPECT_EQ(marked.value(r), firstFile) << r;
        }
        EXPECT_EQ(deliveries.size(), round.size());
        ++firstFile;
    }
}

TEST_F(SeveralDesks, DesksReadingOneDocumentAtOnceStoreItOnce)
{
    DemoCompany erp;
    db::Database::open(log).execute(u"UPDATE tCarrier SET IsDefault = True"_s);
    const QStringList args = hostArgs(u"click"_s, u"ShowTransButt"_s,
                                      {u"txtDBLocation="_s + dir.path(), u"txtInvNum=1001"_s, u"cmbDocType=0"_s, u"ConnServer=nvship-demo"_s,
                                       u"ConnUID=sa"_s, u"ConnDataBase=TESTCO"_s, u"txtReadFromDate=01/01/2000"_s});
    for (int desks : {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 8, 8, 8}) {
        db::Database::open(log).execute(u"DELETE FROM tDocs"_s);
        for (const HostRun &f : hostsAtOnce(QList<QStringList>(desks, args), environment()))
            EXPECT_FALSE(f.said.contains(u"MSGBOX"_s)) << f.said.toStdString();
        ASSERT_EQ(logCount(log, u"Select Reference1 From tDocs Where Reference1 = 1001"_s), 1)
            << desks << " desks stored the document more than once";
    }
    EXPECT_EQ(stored(1001, "CustName").toString(), u"כהן ובניו בע\"מ"_s);
}

TEST_F(SeveralDesks, UsersWithoutTempEachPrintInAFolderOfTheirOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running the desk as other users needs root";
    // Everything both users need, open to both; their temporary folders go
    // into a shared one with the sticky bit, as /tmp is.
    const QString shared = dir.filePath(u"tmp"_s);
    ASSERT_TRUE(QDir().mkpath(shared));
    for (const QString &path : {dir.path(), temp, shared})
        ::chmod(QFile::encodeName(path).constData(), path == shared ? 01777 : 0777);
    ::chmod(QFile::encodeName(fs::nativePath(log)).constData(), 0666);
    invoice(950, 1);
    invoice(951, 1);

    QProcessEnvironment env = environment();
    for (const char *name : {"TEMP", "XDG_RUNTIME_DIR", "CUPS_SERVER", "CUPS_SERVERROOT"})
        env.remove(QString::fromLatin1(name));
    env.insert(u"TMPDIR"_s, shared);
    env.insert(u"CUPS_SERVER"_s, u"127.0.0.1:1"_s); // no printer: the PDF is the print
    auto asUser = [&](int uid, int ref) {
        const QString home = dir.filePath(u"home%1"_s.arg(uid));
        QDir().mkpath(home);
        ::chown(QFile::encodeName(home).constData(), uid_t(uid), gid_t(uid));
        QProcessEnvironment e = env;
        e.insert(u"HOME"_s, home);
        e.insert(u"XDG_CONFIG_HOME"_s, home);
        return hostsAtOnce({labelRunArgs(log, ref)}, e, {u"setpriv"_s, u"--reuid=%1"_s.arg(uid), u"--regid=%1"_s.arg(uid), u"--clear-groups"_s})
            .first();
    };
    for (const auto &[uid, ref] : {std::pair{40001, 950}, std::pair{40002, 951}}) {
        SCOPED_TRACE(uid);
        const HostRun f = asUser(uid, ref);
        EXPECT_EQ(f.code, 0);
        EXPECT_FALSE(f.said.contains(u"MSGBOX"_s)) << f.said.toStdString();
        const QString own = shared + u"/nvship-%1"_s.arg(uid);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, uid_t(uid));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(pdfPages(own + u"/nvprint1.pdf"_s), 1);
    }

    // A folder of that name that someone else made is never used.
    const QString taken = shared + u"/nvship-40003"_s;
    ASSERT_TRUE(QDir().mkpath(taken));
    ::chown(QFile::encodeName(taken).constData(), 40001, 40001);
    invoice(952, 1);
    const HostRun f = asUser(40003, 952);
    EXPECT_TRUE(f.said.contains(u"MSGBOX תקלה"_s)) << f.said.toStdString();
    EXPECT_TRUE(f.said.contains(taken)) << f.said.toStdString();
    EXPECT_TRUE(QDir(taken).isEmpty());
}
