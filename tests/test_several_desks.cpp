// Several desks at the same moment, as a warehouse has them: real processes
// of the host program started together on one shipping log and one
// temporary folder. Label runs never carry another document's labels onto
// the printer, one dispatch per log runs and every document reaches its
// carrier once, a document read by several desks is stored once, and two
// users without TEMP each print in a folder of their own.

#include "CupsServer.h"
#include "ErpFixture.h"
#include "LabelDesk.h"
#include "SmtpSink.h"
#include "ToolRun.h"
#include "labels/PrinterFunctions.h"
#include "platform/FileSystem.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QUrl>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace nv;
using namespace nv::test;

namespace {

const bool onTestPrinters = useCupsServer();

struct Finished {
    int exitCode = -1;
    QString said; // standard error: every message box shown
};

// The host program started once for each argument list, all at once, and
// waited for.
QList<Finished> atOnce(const QList<QStringList> &runs, const QProcessEnvironment &env, const QStringList &prefix = {})
{
    std::vector<std::unique_ptr<QProcess>> started;
    for (const QStringList &args : runs) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        if (prefix.isEmpty())
            p->start(QStringLiteral(NVSHIP_BIN), args);
        else
            p->start(prefix.first(), prefix.mid(1) + QStringList{QStringLiteral(NVSHIP_BIN)} + args);
        started.push_back(std::move(p));
    }
    QList<Finished> done;
    for (auto &p : started) {
        EXPECT_TRUE(p->waitForFinished(180000));
        done << Finished{p->exitCode(), QString::fromUtf8(p->readAllStandardError())};
    }
    return done;
}

QStringList set(std::initializer_list<QString> assignments)
{
    QStringList args;
    for (const QString &a : assignments)
        args << QStringLiteral("--set") << a;
    return args;
}

struct SeveralDesks : LabelDesk {
    QString config;

    void SetUp() override
    {
        LabelDesk::SetUp();
        config = dir.filePath(QStringLiteral("config"));
        ASSERT_TRUE(QDir().mkpath(config));
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("TEMP"), temp);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DISPLAY"));
        return env;
    }
    QMap<int, int> rowsOf(int ref)
    {
        db::Database d = db::Database::open(log);
        db::Recordset r = d.openRecordset(QStringLiteral("Select Reference1 From tDocs Where Reference1 = %1").arg(ref),
                                          db::RecordsetType::Snapshot);
        return {{ref, r.recordCount()}};
    }
};



} // namespace

TEST_F(SeveralDesks, LabelRunsAtOnceNeverPrintAnotherDocumentsLabels)
{
    ASSERT_TRUE(onTestPrinters) << "no CUPS test server (fixture CupsServer)";
    SetDefPrinter(QStringLiteral("Office"));
    int ref = 900;
    for (int desks : {2, 8}) {
        SCOPED_TRACE(desks);
        QList<QStringList> runs;
        QList<int> refs;
        for (int i = 0; i < desks; ++i, ++ref) {
            invoice(ref, 3);
            refs << ref;
            runs << QStringList{QStringLiteral("click"), QStringLiteral("PrintButt")}
                        + set({QStringLiteral("PermDBFile=") + log, QStringLiteral("txtInvNum=%1").arg(ref),
                               QStringLiteral("cmbDocType=0"), QStringLiteral("cmbPrinter=0"), QStringLiteral("chkAutoPrint=1")});
        }
        const QStringList before = jobsOf(QStringLiteral("Label_Printer"));
        const QList<Finished> done = atOnce(runs, environment());

        // A desk prints its own labels, or (past its wait for the others)
        // says which run held the folder and prints nothing.
        QSet<qint64> printed;
        for (int i = 0; i < desks; ++i) {
            EXPECT_EQ(done[i].exitCode, 0);
            if (!done[i].said.contains(QStringLiteral("MSGBOX")))
                printed.insert(qint64(stored(refs[i], "UPSNum").toDouble()));
            else
                EXPECT_TRUE(done[i].said.contains(QStringLiteral("הדפסת מדבקות אחרת"))) << done[i].said.toStdString();
        }
        EXPECT_GE(printed.size(), 2) << "desks that waited their turn printed";
        QStringList added;
        for (int i = 0; i < 200 && added.size() < printed.size(); ++i, QThread::msleep(100)) {
            added = jobsOf(QStringLiteral("Label_Printer"));
            for (const QString &j : before)
                added.removeAll(j);
        }
        ASSERT_EQ(added.size(), printed.size());
        QSet<qint64> seen;
        static const QRegularExpression code(QStringLiteral("(\\d{4,})-(\\d\\d)"));
        for (const QString &job : added) {
            QSet<qint64> numbers;
            QSet<QString> parcels;
            for (auto it = code.globalMatch(pdfText(jobFolder(QStringLiteral("Label_Printer")) + QLatin1Char('/') + job)); it.hasNext();) {
                const auto m = it.next();
                numbers.insert(m.captured(1).toLongLong());
                parcels.insert(m.captured(2));
            }
            EXPECT_EQ(numbers.size(), 1) << job.toStdString() << " carries the labels of more than one document";
            EXPECT_EQ(parcels, (QSet<QString>{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")})) << job.toStdString();
            seen += numbers;
        }
        EXPECT_EQ(seen, printed) << "each printed document in a job of its own";
        EXPECT_EQ(GetDefPrinter(), QStringLiteral("Office"));
    }
}

TEST_F(SeveralDesks, DispatchesAtOnceOnOneLogMailEveryDocumentOnce)
{
    SmtpSink sink;
    ASSERT_NE(sink.port(), 0);
    sink.setReplyDelay(300); // a slow carriers' server keeps the first run going
    for (int code : {3, 4, 5}) {
        const QString folder = dir.filePath(QStringLiteral("out%1").arg(code));
        QDir().mkpath(folder);
        if (code != 3)
            carrier(code, 9000);
        db::Database(db::Database::open(log))
            .execute(QStringLiteral("UPDATE tCarrier SET FromFileNum = 7, OutFile = '%1', SuppCode = 'S%2', "
                                    "Email = 'c%2@carriers.example' Where TrnspCode = %2")
                         .arg(folder)
                         .arg(code));
    }
    QMap<int, int> carrierOf;
    int ref = 1;
    int firstFile = 7;
    for (int desks : {2, 8}) {
        SCOPED_TRACE(desks);
        QSet<int> round;
        for (int i = 0; i < 30; ++i, ++ref) {
            carrierOf[ref] = 3 + ref % 3;
            invoice(ref, 1, {{QStringLiteral("TrnspCode"), carrierOf[ref]}, {QStringLiteral("UPSNum"), 100000.0 + ref},
                             {QStringLiteral("UPSCode"), QStringLiteral("%1-01").arg(100000 + ref)},
                             {QStringLiteral("OKToSend"), true}, {QStringLiteral("RefDate"), QDate::currentDate()}});
            round.insert(ref);
        }
        const QStringList args = QStringList{QStringLiteral("click"), QStringLiteral("ExcelButt")}
                                 + set({QStringLiteral("txtDBLocation=") + dir.path(), QStringLiteral("cmbFileType=2"),
                                        QStringLiteral("chkEmailOK=1"), QStringLiteral("OptAllDocs(1)=true"),
                                        QStringLiteral("txtSmtpServer=127.0.0.1"), QStringLiteral("txtSmtpPort=%1").arg(sink.port()),
                                        QStringLiteral("txtSmtpSender=desk@shipper.example")});
        const qsizetype mailsBefore = sink.received().size();
        const QList<Finished> done = atOnce(QList<QStringList>(desks, args), environment());

        int refused = 0;
        for (const Finished &f : done) {
            EXPECT_EQ(f.exitCode, 0);
            if (f.said.contains(QStringLiteral("כבר פועלת ביומן המשלוחים")))
                ++refused;
            else
                EXPECT_TRUE(f.said.contains(QStringLiteral("MSGBOX הודעה חשובה"))) << f.said.toStdString();
        }
        if (desks == 8)
            EXPECT_GE(refused, 1) << "desks that started while one ran were turned away";

        // What the carriers received: each document of the round once, in
        // its carrier's file, under the carrier's one file number of the day.
        QMap<int, int> deliveries;
        const QList<SmtpSink::Received> mail = sink.received();
        static const QRegularExpression name(QStringLiteral("filename\\*=UTF-8''ups_spt\\.S(\\d)\\.(\\d+)\\.txt"));
        for (qsizetype m = mailsBefore; m < mail.size(); ++m) {
            const QRegularExpressionMatch n = name.match(QString::fromLatin1(mail[m].message));
            ASSERT_TRUE(n.hasMatch());
            EXPECT_EQ(n.captured(2).toInt(), firstFile) << "one file number per carrier and day";
            const QByteArray body = mail[m].message.mid(mail[m].message.indexOf("\r\n\r\n", n.capturedEnd()) + 4);
            const QByteArray file = QByteArray::fromBase64(body.left(body.indexOf("\r\n--")));
            for (const QByteArray &line : file.split('\n'))
                if (line.startsWith('1') && line.size() > 250) {
                    const int r = line.mid(212, 35).trimmed().toInt();
                    EXPECT_EQ(carrierOf.value(r), n.captured(1).toInt()) << r;
                    ++deliveries[r];
                }
        }
        for (int r : round) {
            EXPECT_EQ(deliveries.value(r), 1) << "document " << r;
            EXPECT_TRUE(stored(r, "WasSent").toBool()) << r;
            EXPECT_EQ(stored(r, "FileNum").toInt(), firstFile) << r;
        }
        EXPECT_EQ(deliveries.size(), round.size());
        ++firstFile;
    }
}

TEST_F(SeveralDesks, DesksReadingOneDocumentAtOnceStoreItOnce)
{
    DemoCompany erp;
    db::Database(db::Database::open(log)).execute(QStringLiteral("UPDATE tCarrier SET IsDefault = True"));
    const QStringList args = QStringList{QStringLiteral("click"), QStringLiteral("ShowTransButt")}
                             + set({QStringLiteral("txtDBLocation=") + dir.path(), QStringLiteral("txtInvNum=1001"),
                                    QStringLiteral("cmbDocType=0"), QStringLiteral("ConnServer=nvship-demo"),
                                    QStringLiteral("ConnUID=sa"), QStringLiteral("ConnDataBase=TESTCO"),
                                    QStringLiteral("txtReadFromDate=01/01/2000")});
    for (int desks : {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 8, 8, 8}) {
        db::Database(db::Database::open(log)).execute(QStringLiteral("DELETE FROM tDocs"));
        for (const Finished &f : atOnce(QList<QStringList>(desks, args), environment()))
            EXPECT_FALSE(f.said.contains(QStringLiteral("MSGBOX"))) << f.said.toStdString();
        ASSERT_EQ(rowsOf(1001), (QMap<int, int>{{1001, 1}})) << desks << " desks stored the document more than once";
    }
    EXPECT_EQ(stored(1001, "CustName").toString(), QStringLiteral("כהן ובניו בע\"מ"));
}

TEST_F(SeveralDesks, UsersWithoutTempEachPrintInAFolderOfTheirOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running the desk as other users needs root";
    // Everything both users need, open to both; their temporary folders go
    // into a shared one with the sticky bit, as /tmp is.
    const QString shared = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(shared));
    for (const QString &path : {dir.path(), temp, shared})
        ::chmod(QFile::encodeName(path).constData(), path == shared ? 01777 : 0777);
    ::chmod(QFile::encodeName(fs::nativePath(log)).constData(), 0666);
    invoice(950, 1);
    invoice(951, 1);

    QProcessEnvironment env = environment();
    for (const char *name : {"TEMP", "XDG_RUNTIME_DIR", "CUPS_SERVER", "CUPS_SERVERROOT"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("TMPDIR"), shared);
    env.insert(QStringLiteral("CUPS_SERVER"), QStringLiteral("127.0.0.1:1")); // no printer: the PDF is the print
    auto asUser = [&](int uid, int ref) {
        const QString home = dir.filePath(QStringLiteral("home%1").arg(uid));
        QDir().mkpath(home);
        ::chown(QFile::encodeName(home).constData(), uid_t(uid), gid_t(uid));
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("HOME"), home);
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
        return atOnce({QStringList{QStringLiteral("click"), QStringLiteral("PrintButt")}
                       + set({QStringLiteral("PermDBFile=") + log, QStringLiteral("txtInvNum=%1").arg(ref),
                              QStringLiteral("cmbDocType=0"), QStringLiteral("chkAutoPrint=1")})},
                      e,
                      {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid),
                       QStringLiteral("--clear-groups")})
            .first();
    };
    for (const auto &[uid, ref] : {std::pair{40001, 950}, std::pair{40002, 951}}) {
        SCOPED_TRACE(uid);
        const Finished f = asUser(uid, ref);
        EXPECT_EQ(f.exitCode, 0);
        EXPECT_FALSE(f.said.contains(QStringLiteral("MSGBOX"))) << f.said.toStdString();
        const QString own = shared + QStringLiteral("/nvship-%1").arg(uid);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, uid_t(uid));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(pdfPages(own + QStringLiteral("/nvprint1.pdf")), 1);
    }

    // A folder of that name that someone else made is never used.
    const QString taken = shared + QStringLiteral("/nvship-40003");
    ASSERT_TRUE(QDir().mkpath(taken));
    ::chown(QFile::encodeName(taken).constData(), 40001, 40001);
    invoice(952, 1);
    const Finished f = asUser(40003, 952);
    EXPECT_TRUE(f.said.contains(QStringLiteral("MSGBOX תקלה"))) << f.said.toStdString();
    EXPECT_TRUE(f.said.contains(taken)) << f.said.toStdString();
    EXPECT_TRUE(QDir(taken).isEmpty());
}
