// The headless host's contract: what scripts and later tests drive the desk
// through. Each case runs the real program.

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "QtPrint.h"

#include <algorithm>

namespace {

struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

struct Cli : ::testing::Test {
    QTemporaryDir config;
    QTemporaryDir work;

    Outcome run(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("TEMP"), work.path());
        env.remove(QStringLiteral("DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(NVSHIP_BIN), args);
        EXPECT_TRUE(p.waitForFinished(60000)) << args.join(' ').toStdString();
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
};

} // namespace

TEST_F(Cli, CallPrintsTextResultsExactly)
{
    const Outcome r = run({QStringLiteral("call"), QStringLiteral("BuildSQLWHEREForFile"), QStringLiteral("true"), QStringLiteral("3"),
                       QStringLiteral("--set"), QStringLiteral("OptAllDocs(0)=true"),
                       QStringLiteral("--set"), QStringLiteral("dtFromDate(1)=2006-02-01"),
                       QStringLiteral("--set"), QStringLiteral("dtToDate(1)=2006-02-28"),
                       QStringLiteral("--set"), QStringLiteral("txtFromRef1=100")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral(" WHERE (1 > 0) And tDocs.TrnspCode = 3 And tDocs.OKToSend And tDocs.Reference1 >= 100"
                                    " And tDocs.RefDate >= #02/01/2006# And tDocs.RefDate <= #02/28/2006#\n"));
}

TEST_F(Cli, OptionsMayStandBeforeOrAfterTheName)
{
    const Outcome r = run({QStringLiteral("call"), QStringLiteral("--set"), QStringLiteral("txtInvNum=9"),
                       QStringLiteral("DateText2SQLText"), QStringLiteral("4/3/85")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QStringLiteral("'03/04/1985'\n"));
    const Outcome dashes = run({QStringLiteral("call"), QStringLiteral("DateText2SQLText"), QStringLiteral("--"), QStringLiteral("--set")});
    EXPECT_EQ(dashes.out, QStringLiteral("'01/01/2000'\n")) << "after -- every word is an argument";
}

TEST_F(Cli, BooleanResultsAndPrintedValues)
{
    const Outcome r = run({QStringLiteral("call"), QStringLiteral("--set"), QStringLiteral("txtDBLocation=") + work.path(),
                       QStringLiteral("--print"), QStringLiteral("PermDBFile"), QStringLiteral("--print"), QStringLiteral("chkShowBarcode"),
                       QStringLiteral("--print"), QStringLiteral("cmbPrinter"), QStringLiteral("InitSystem"), QStringLiteral("false")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("True\nPermDBFile=") + work.path() + QStringLiteral("\\nvship.ndb\nchkShowBarcode=1\ncmbPrinter=-1\n"));
    EXPECT_TRUE(QFile::exists(work.path() + QStringLiteral("/nvship.ndb")));
}

TEST_F(Cli, ClickShowsEveryMessageBoxOnStandardError)
{
    const Outcome r = run({QStringLiteral("click"), QStringLiteral("cmdInitSystem"), QStringLiteral("--set"),
                       QStringLiteral("txtDBLocation=") + work.path()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QString());
    EXPECT_TRUE(r.err.contains(QStringLiteral("MSGBOX הודעה: איתחול המערכת הסתיים\n"))) << r.err.toStdString();
}

TEST_F(Cli, AnswersAreTakenInOrder)
{
    run({QStringLiteral("call"), QStringLiteral("InitSystem"), QStringLiteral("--set"), QStringLiteral("txtDBLocation=") + work.path()});
    const Outcome no = run({QStringLiteral("click"), QStringLiteral("cmdDelLog"), QStringLiteral("--answer"), QStringLiteral("no"),
                        QStringLiteral("--set"), QStringLiteral("txtDBLocation=") + work.path()});
    EXPECT_EQ(no.err, QStringLiteral("MSGBOX שימו לב: להתחיל באיפוס???\n"));
    const Outcome yes = run({QStringLiteral("click"), QStringLiteral("cmdDelLog"), QStringLiteral("--set"), QStringLiteral("txtDBLocation=") + work.path()});
    EXPECT_TRUE(yes.err.contains(QStringLiteral("MSGBOX הודעה: איפוס משלוח התעודות ביומן הסתיים"))) << yes.err.toStdString();
}

TEST_F(Cli, ChosenFileFeedsTheNextDialog)
{
    const QString nds = work.path() + QStringLiteral("/desk.nds");
    const Outcome r = run({QStringLiteral("click"), QStringLiteral("cmdSaveToFile"), QStringLiteral("--choose"), nds,
                       QStringLiteral("--set"), QStringLiteral("txtDBLocation=c:\\data")});
    EXPECT_EQ(r.code, 0);
    QFile f(nds);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("Params.DBLocation = c:\\data\r\n"));
}

TEST_F(Cli, SettingsPersistBetweenRunsThroughTheUserStore)
{
    run({QStringLiteral("click"), QStringLiteral("cmdSave"), QStringLiteral("--set"), QStringLiteral("txtSuppCode=4711"),
         QStringLiteral("--set"), QStringLiteral("chkAutoPrint=1")});
    const Outcome r = run({QStringLiteral("call"), QStringLiteral("PubITMLocation"), QStringLiteral("--print"), QStringLiteral("txtSuppCode"),
                       QStringLiteral("--print"), QStringLiteral("chkAutoPrint"), QStringLiteral("--print"), QStringLiteral("ConnType")});
    EXPECT_EQ(r.out, QStringLiteral("0\ntxtSuppCode=4711\nchkAutoPrint=1\nConnType=1\n"));
}

TEST_F(Cli, UsageErrorsExitWithTwo)
{
    EXPECT_EQ(run({QStringLiteral("call"), QStringLiteral("NoSuchMember")}).code, 2);
    EXPECT_EQ(run({QStringLiteral("click"), QStringLiteral("NoSuchControl")}).code, 2);
    EXPECT_EQ(run({QStringLiteral("click"), QStringLiteral("txtInvNum")}).code, 2) << "a control without a command";
    EXPECT_EQ(run({QStringLiteral("call"), QStringLiteral("--bogus"), QStringLiteral("InitSystem")}).code, 2);
    EXPECT_EQ(run({QStringLiteral("call"), QStringLiteral("BuildSQL"), QStringLiteral("1")}).code, 2) << "too few arguments";
    EXPECT_EQ(run({QStringLiteral("call"), QStringLiteral("BuildSQL"), QStringLiteral("1"), QStringLiteral("x")}).code, 2) << "not a number";
    EXPECT_EQ(run({QStringLiteral("call"), QStringLiteral("InitSystem"), QStringLiteral("--set"), QStringLiteral("nothing=1")}).code, 2);
    EXPECT_EQ(run({QStringLiteral("call"), QStringLiteral("InitSystem"), QStringLiteral("--set"), QStringLiteral("cmbFileType=9")}).code, 2);
    const Outcome r = run({QStringLiteral("frobnicate")});
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(r.err.isEmpty());
}

TEST_F(Cli, AMemberThatFailsExitsWithOneAndItsError)
{
    const Outcome r = run({QStringLiteral("call"), QStringLiteral("SetGetFileParams"), QStringLiteral("4"), work.path() + QStringLiteral("/none.nds")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("ERROR 53: "))) << r.err.toStdString();
}

// Every file the day leaves under `folder`, by name relative to it.
static QStringList filesUnder(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

static QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(Cli, TheDemoDayEndsWithEveryDocumentInAMailedFileUnderItsNumber)
{
    const QString out = work.path() + QStringLiteral("/demo");
    const Outcome r = run({QStringLiteral("demo"), QStringLiteral("--out"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("tDocs (38 fields)"))) << r.out.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("MSGBOX תקלה")) || r.err.contains(QStringLiteral("MSGBOX שגיאה")))
        << r.err.toStdString();
    const QStringList files = filesUnder(out);
    EXPECT_TRUE(files.contains(QStringLiteral("nvship-demo.nds")));
    EXPECT_TRUE(files.filter(QStringLiteral(".part")).isEmpty()) << files.join(u' ').toStdString();

    QProcess q;
    q.start(QStringLiteral("sqlite3"), {QStringLiteral("-separator"), QStringLiteral("|"), out + QStringLiteral("/nvship.ndb"),
                                         QStringLiteral("SELECT Reference1, TrnspCode, ifnull(FileNum,''), WasSent FROM tDocs")});
    ASSERT_TRUE(q.waitForFinished(10000));
    const QStringList docs = QString::fromUtf8(q.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(docs.size(), 4) << "a document of several types";
    QSet<QString> carriers;
    for (const QString &row : docs) {
        const QStringList f = row.split(u'|');
        ASSERT_EQ(f.size(), 4) << row.toStdString();
        EXPECT_EQ(f[3], QStringLiteral("1")) << row.toStdString() << ": marked as sent";
        const QString transfer = QStringLiteral("files/carrier%1/ups_spt.7100.%2.txt").arg(f[1], f[2]);
        ASSERT_TRUE(files.contains(transfer)) << row.toStdString();
        EXPECT_TRUE(bytesOf(out + u'/' + transfer).contains(f[0].toLatin1())) << transfer.toStdString();
        EXPECT_TRUE(files.contains(QStringLiteral("files/carrier%1/nvprlog%1.csv").arg(f[1])));
        EXPECT_TRUE(files.contains(QStringLiteral("nvprlog%1.htm").arg(f[1])));
        carriers << f[1];
    }
    const QStringList mails = files.filter(QRegularExpression(QStringLiteral("^outbox/.*\\.eml$")));
    EXPECT_EQ(mails.size(), carriers.size()) << "one mail per carrier with documents";
    for (const QString &c : carriers) {
        const QByteArray to = QStringLiteral("To: carrier%1@carriers.demo.example\r\n").arg(c).toLatin1();
        EXPECT_EQ(std::count_if(mails.begin(), mails.end(), [&](const QString &m) { return bytesOf(out + u'/' + m).contains(to); }), 1)
            << to.toStdString();
    }
    EXPECT_GE(files.filter(QRegularExpression(QStringLiteral("^labels-.*\\.pdf$"))).size(), 4);
    // Each kept page shows its own document's pictures, which later label
    // runs do not overwrite.
    const QStringList pages = files.filter(QRegularExpression(QStringLiteral("^labels-.*\\.htm$")));
    EXPECT_GE(pages.size(), 4);
    static const QRegularExpression picture(QStringLiteral("src='([^']*\\.bmp)'"));
    for (const QString &page : pages) {
        const QString stem = page.chopped(4);
        int pictures = 0;
        for (auto it = picture.globalMatch(QString::fromLatin1(bytesOf(out + u'/' + page))); it.hasNext(); ++pictures) {
            const QString path = it.next().captured(1);
            EXPECT_TRUE(QFileInfo(path).fileName().startsWith(stem + u'-')) << page.toStdString() << ": " << path.toStdString();
            EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        }
        EXPECT_GE(pictures, 1) << page.toStdString();
    }
}
