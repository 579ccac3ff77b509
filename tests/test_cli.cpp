// The headless host's contract: what scripts and later tests drive the desk
// through. Each case runs the real program.

#include "HostRun.h"
#include "TestSupport.h"
#include "ToolRun.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace nv::test;
using namespace Qt::StringLiterals;

namespace {

struct Cli : ::testing::Test {
    QTemporaryDir config;
    QTemporaryDir work;

    // The program run with the words of `line`; WORK in them stands for
    // the work folder, which is its TEMP too.
    HostRun run(const QString &line)
    {
        QStringList args = words(line);
        args.replaceInStrings(u"WORK"_s, work.path());
        return runHost(args, hostEnvironment(config.path(), work.path()), 60000);
    }
    QString inWork(const QString &text) const { return QString(text).replace(u"WORK"_s, work.path()); }
};

// Every file the day leaves under `folder`, by name relative to it.
QStringList filesUnder(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

} // namespace

// Runs one after another on the same settings and work folder: what each
// prints on standard output, and what its message boxes said when that
// matters (a part of standard error).
TEST_F(Cli, CallsAndClicksPrintTheirResultsAndMessagesExactly)
{
    const struct {
        const char *line, *out, *said;
    } runs[] = {
        {"call BuildSQLWHEREForFile true 3 --set OptAllDocs(0)=true --set dtFromDate(1)=2006-02-01 "
         "--set dtToDate(1)=2006-02-28 --set txtFromRef1=100",
         " WHERE (1 > 0) And tDocs.TrnspCode = 3 And tDocs.OKToSend And tDocs.Reference1 >= 100"
         " And tDocs.RefDate >= #02/01/2006# And tDocs.RefDate <= #02/28/2006#\n", ""},
        // Options may stand before or after the name; after -- every word is an argument.
        {"call --set txtInvNum=9 DateText2SQLText 4/3/85", "'03/04/1985'\n", ""},
        {"call DateText2SQLText -- --set", "'01/01/2000'\n", ""},
        {"call --set txtDBLocation=WORK --print PermDBFile --print chkShowBarcode --print cmbPrinter InitSystem false",
         "True\nPermDBFile=WORK\\nvship.ndb\nchkShowBarcode=1\ncmbPrinter=-1\n", ""},
        {"click cmdInitSystem --set txtDBLocation=WORK", "", "MSGBOX הודעה: איתחול המערכת הסתיים\n"},
        // Answers are taken in order.
        {"click cmdDelLog --answer no --set txtDBLocation=WORK", "", "MSGBOX שימו לב: להתחיל באיפוס???\n"},
        {"click cmdDelLog --set txtDBLocation=WORK", "", "MSGBOX הודעה: איפוס משלוח התעודות ביומן הסתיים"},
        {"click cmdSaveToFile --choose WORK/desk.nds --set txtDBLocation=c:\\data", "", ""},
        // Settings persist between runs through the user's store.
        {"click cmdSave --set txtSuppCode=4711 --set chkAutoPrint=1", "", ""},
        {"call PubITMLocation --print txtSuppCode --print chkAutoPrint --print ConnType",
         "0\ntxtSuppCode=4711\nchkAutoPrint=1\nConnType=1\n", ""},
    };
    for (const auto &r : runs) {
        const HostRun done = run(QString::fromUtf8(r.line));
        EXPECT_EQ(done.code, 0) << r.line << ": " << done.said.toStdString();
        EXPECT_EQ(done.out, inWork(QString::fromUtf8(r.out))) << r.line;
        EXPECT_TRUE(done.said.contains(QString::fromUtf8(r.said))) << r.line << ": " << done.said.toStdString();
    }
    EXPECT_TRUE(QFile::exists(work.path() + u"/nvship.ndb"_s));
    EXPECT_TRUE(readBytes(work.path() + u"/desk.nds"_s).startsWith("Params.DBLocation = c:\\data\r\n"));
}

TEST_F(Cli, UsageErrorsExitWithTwoAndAFailingMemberWithOne)
{
    for (const char *line : {"call NoSuchMember", "click NoSuchControl",
                             "click txtInvNum",      // a control without a command
                             "call --bogus InitSystem",
                             "call BuildSQL 1",      // too few arguments
                             "call BuildSQL 1 x",    // not a number
                             "call InitSystem --set nothing=1", "call InitSystem --set cmbFileType=9", "frobnicate"}) {
        const HostRun r = run(QString::fromLatin1(line));
        EXPECT_EQ(r.code, 2) << line;
        EXPECT_FALSE(r.said.isEmpty()) << line;
    }
    const HostRun r = run(u"call SetGetFileParams 4 WORK/none.nds"_s);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.said.startsWith(u"ERROR 53: "_s)) << r.said.toStdString();
}

TEST_F(Cli, TheDemoDayEndsWithEveryDocumentInAMailedFileUnderItsNumber)
{
    const QString out = work.path() + u"/demo"_s;
    const HostRun r = run(u"demo --out WORK/demo"_s);
    ASSERT_EQ(r.code, 0) << r.said.toStdString();
    EXPECT_TRUE(r.out.contains(u"tDocs (38 fields)"_s)) << r.out.toStdString();
    EXPECT_FALSE(r.said.contains(u"MSGBOX תקלה"_s) || r.said.contains(u"MSGBOX שגיאה"_s)) << r.said.toStdString();
    const QStringList files = filesUnder(out);
    EXPECT_TRUE(files.contains(u"nvship-demo.nds"_s));
    EXPECT_TRUE(files.filter(u".part"_s).isEmpty()) << files.join(u' ').toStdString();

    const QStringList docs = runTool(u"sqlite3"_s, {u"-separator"_s, u"|"_s, out + u"/nvship.ndb"_s,
                                                    u"SELECT Reference1, TrnspCode, ifnull(FileNum,''), WasSent FROM tDocs"_s},
                                     10000)
                                 .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(docs.size(), 4) << "a document of several types";
    QSet<QString> carriers;
    for (const QString &row : docs) {
        const QStringList f = row.split(u'|');
        ASSERT_EQ(f.size(), 4) << row.toStdString();
        EXPECT_EQ(f[3], u"1"_s) << row.toStdString() << ": marked as sent";
        const QString transfer = u"files/carrier%1/ups_spt.7100.%2.txt"_s.arg(f[1], f[2]);
        ASSERT_TRUE(files.contains(transfer)) << row.toStdString();
        EXPECT_TRUE(readBytes(out + u'/' + transfer).contains(f[0].toLatin1())) << transfer.toStdString();
        EXPECT_TRUE(files.contains(u"files/carrier%1/nvprlog%1.csv"_s.arg(f[1])));
        EXPECT_TRUE(files.contains(u"nvprlog%1.htm"_s.arg(f[1])));
        carriers << f[1];
    }
    const QStringList mails = files.filter(QRegularExpression(u"^outbox/.*\\.eml$"_s));
    EXPECT_EQ(mails.size(), carriers.size()) << "one mail per carrier with documents";
    for (const QString &c : carriers) {
        const QByteArray to = u"To: carrier%1@carriers.demo.example\r\n"_s.arg(c).toLatin1();
        EXPECT_EQ(std::count_if(mails.begin(), mails.end(), [&](const QString &m) { return readBytes(out + u'/' + m).contains(to); }), 1)
            << to.toStdString();
    }
    EXPECT_GE(files.filter(QRegularExpression(u"^labels-.*\\.pdf$"_s)).size(), 4);
    // Each kept page shows its own document's pictures, which later label
    // runs do not overwrite.
    const QStringList pages = files.filter(QRegularExpression(u"^labels-.*\\.htm$"_s));
    EXPECT_GE(pages.size(), 4);
    static const QRegularExpression picture(u"src='([^']*\\.bmp)'"_s);
    for (const QString &page : pages) {
        int pictures = 0;
        for (auto it = picture.globalMatch(QString::fromLatin1(readBytes(out + u'/' + page))); it.hasNext(); ++pictures) {
            const QString path = it.next().captured(1);
            EXPECT_TRUE(QFileInfo(path).fileName().startsWith(page.chopped(4) + u'-')) << page.toStdString() << ": " << path.toStdString();
            EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        }
        EXPECT_GE(pictures, 1) << page.toStdString();
    }
}
