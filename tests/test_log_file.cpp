// Creating, upgrading and cleaning the shipping log on real files.

#include "LabelDesk.h"
#include "LogServer.h"
#include "LogRows.h"
#include "common/Titles.h"
#include "localdb/LogFile.h"
#include "localdb/Schema.h"
#include "platform/FileSystem.h"

#include <sqlite3.h>

using namespace nv;
using namespace Qt::StringLiterals;
using namespace nv::localdb;

namespace {

QStringList fieldNames(const QString &path, const QString &table)
{
    QStringList out;
    db::Database d = db::Database::open(path);
    for (const db::FieldDef &f : d.fields(table))
        out << f.name;
    return out;
}

struct LogFolder : ::testing::Test {
    QTemporaryDir dir;
    ScriptedSeam ui;
    QString folder() const { return dir.path(); }
    QString upgradedLog() { return UpgradeDB(CheckCreateDB(folder(), ui), ui); }
};

// A new log made, and upgraded, in a folder (false) or in a database of the
// log's server (true).
struct NewLog : LogFolder, ::testing::WithParamInterface<bool> {
    std::unique_ptr<test::LogServer> server = GetParam() ? std::make_unique<test::LogServer>() : nullptr;
    QString location() const { return server ? server->location() : folder(); }
};

INSTANTIATE_TEST_SUITE_P(OnFileAndServer, NewLog, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Server" : "File"; });

void addDoc(const QString &path, int ref, bool sent)
{
    test::addRow(path, u"tDocs"_s,
                 {{"WizFileID", 8}, {"Reference1", ref}, {"WasSent", sent}, {"SentDate", QDate(2026, 1, 5)}, {"FileNum", 9}});
}

int sentCount(const QString &path) { return test::logCount(path, u"Select * From tDocs Where WasSent"_s); }

} // namespace

TEST(LogPath, SeparatorIsAlwaysInserted)
{
    EXPECT_EQ(logPathFor(u"c:\\data"_s), u"c:\\data\\nvship.ndb"_s);
    EXPECT_EQ(logPathFor(u"c:\\data\\"_s), u"c:\\data\\\\nvship.ndb"_s);
}

TEST_P(NewLog, HasBothTablesAsFirstCreated)
{
    const QString path = CheckCreateDB(location(), ui);
    ASSERT_EQ(path, logPathFor(location()));
    EXPECT_TRUE(ui.messages().isEmpty());
    const QStringList docs = fieldNames(path, u"tDocs"_s);
    ASSERT_EQ(docs.size(), 37);
    EXPECT_EQ(docs.first(), u"DocID"_s);
    EXPECT_EQ(docs.last(), u"CODRemark"_s);
    EXPECT_FALSE(docs.contains(u"City"_s));
    EXPECT_EQ(fieldNames(path, u"tCarrier"_s).size(), 10);
}

TEST_F(LogFolder, PresentLogIsTakenAsItIsAndAnythingElseAtItsPathIsRefusedUntouched)
{
    const QString path = logPathFor(folder());
    ASSERT_EQ(CheckCreateDB(folder(), ui), path);
    const QByteArray log = test::readBytes(fs::nativePath(path));
    EXPECT_EQ(CheckCreateDB(folder(), ui), path);
    EXPECT_EQ(test::readBytes(fs::nativePath(path)), log) << "a present log is neither rebuilt nor rewritten";
    EXPECT_TRUE(ui.messages().isEmpty());

    // No database at all, and another program's database: refused with
    // a message naming the file, and left byte for byte as they were.
    const QString other = dir.path() + u"/other.db"_s;
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "CREATE TABLE Orders (Id INTEGER); PRAGMA user_version = 5;", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    const QByteArray foreign = test::readBytes(other);
    for (const QByteArray &bytes : {QByteArray("not a database"), foreign}) {
        test::writeBytes(fs::nativePath(path), bytes);
        ui.clear();
        EXPECT_EQ(CheckCreateDB(folder(), ui), QString());
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_EQ(ui.messages()[0].title, title::Fault);
        EXPECT_EQ(UpgradeDB(path, ui), QString());
        EXPECT_EQ(test::readBytes(fs::nativePath(path)), bytes) << "not even its header is written";
    }
    EXPECT_TRUE(ui.messages()[0].text.contains(fs::nativePath(path))) << ui.messages()[0].text.toStdString();
}

TEST_F(LogFolder, AnEmptyFileAtTheLogsPathIsMadeALogAsAMissingOneIs)
{
    const QString path = logPathFor(folder());
    test::writeBytes(fs::nativePath(path), QByteArray());
    EXPECT_EQ(CheckCreateDB(folder(), ui), path);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().value(0).text.toStdString();
    EXPECT_EQ(UpgradeDB(path, ui), path);
    db::Database d = db::Database::open(path);
    EXPECT_EQ(d.fields(u"tDocs"_s).size(), 38);
    EXPECT_EQ(d.fields(u"tCarrier"_s).size(), 11);
}

TEST_F(LogFolder, FailedCreateLeavesNoFileBehind)
{
    const QString missing = folder() + u"/no/such/folder"_s;
    EXPECT_EQ(CheckCreateDB(missing, ui), QString());
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].title, title::Fault);
    EXPECT_FALSE(fs::fileExists(logPathFor(missing)));
    // Nothing half-built lingers in a folder that does exist either.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 0);
}

TEST_P(NewLog, UpgradeAddsTheTwoFieldsOnceAndIsIdempotent)
{
    const QString path = CheckCreateDB(location(), ui);
    EXPECT_EQ(UpgradeDB(path, ui), path);
    EXPECT_EQ(fieldNames(path, u"tDocs"_s).last(), u"City"_s);
    EXPECT_EQ(fieldNames(path, u"tCarrier"_s).last(), u"IsDefault"_s);
    EXPECT_EQ(UpgradeDB(path, ui), path);
    EXPECT_EQ(fieldNames(path, u"tDocs"_s).size(), 38);
    EXPECT_EQ(fieldNames(path, u"tCarrier"_s).size(), 11);
    EXPECT_TRUE(ui.messages().isEmpty());

    // The document key is not unique; a carrier's highest number is one
    // look-up in an index of its own.
    QStringList shown;
    for (const db::IndexDef &i : db::Database::open(path).indexes(u"tDocs"_s))
        shown << i.name + u':' + i.fields.join(u',') + (i.unique ? u"!"_s : QString());
    EXPECT_EQ(shown, (QStringList{u"PrimaryKey:DocID!"_s, u"SecondKey:WizFileID,Reference1"_s,
                                  u"CarrierNumbers:TrnspCode,UPSNum"_s, u"CarrierSpans:TrnspCode,ToUPSNum"_s}));
}

TEST_F(LogFolder, UpgradeOfAMissingOrBrokenFileSaysSoAndGivesNoPath)
{
    EXPECT_EQ(UpgradeDB(logPathFor(folder()), ui), QString());
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, u"בסיס הנתונים אינו נמצא"_s);
    EXPECT_EQ(ui.messages()[0].title, title::Notice);
    EXPECT_FALSE(fs::fileExists(logPathFor(folder())));

    const QString path = logPathFor(folder());
    test::writeBytes(fs::nativePath(path), QByteArray(4096, 'x'));
    EXPECT_EQ(UpgradeDB(path, ui), QString());
    ASSERT_EQ(ui.messages().size(), 2);
    EXPECT_EQ(ui.messages()[1].title, title::Fault);
    EXPECT_TRUE(ui.messages()[1].text.contains(u": "_s)) << "number, colon, description";
}

TEST_F(LogFolder, CleanLogResetsTheRangeAndKeepsFileNumbers)
{
    const QString path = upgradedLog();
    for (int ref : {50, 100, 150, 200})
        addDoc(path, ref, true);
    CleanLog(folder(), u"100"_s, u"150"_s, ui);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, u"איפוס משלוח התעודות ביומן הסתיים"_s);
    EXPECT_EQ(sentCount(path), 2);

    EXPECT_FALSE(test::logValue(path, u"Select * From tDocs Where Reference1 = 100"_s, "SentDate").isValid());
    EXPECT_EQ(test::logValue(path, u"Select * From tDocs Where Reference1 = 100"_s, "FileNum").toInt(), 9);

    CleanLog(folder(), QString(), QString(), ui);
    EXPECT_EQ(sentCount(path), 0);
}

TEST_F(LogFolder, CleanLogRefusesBoundsThatAreNotWholeNumbersAndNeverCreatesALog)
{
    CleanLog(folder(), QString(), QString(), ui);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, u"לא נמצא יומן העברות"_s);
    EXPECT_FALSE(fs::fileExists(logPathFor(folder())));

    const QString path = upgradedLog();
    addDoc(path, 100, true);
    for (const char *bad : {"abc", "1 Or 1=1", "10.5", "1; DELETE FROM tDocs"}) {
        ui.clear();
        CleanLog(folder(), QString::fromLatin1(bad), QString(), ui);
        ASSERT_EQ(ui.messages().size(), 1) << bad;
        EXPECT_EQ(ui.messages()[0].title, title::Error) << bad;
        EXPECT_EQ(sentCount(path), 1) << bad;
    }
}

TEST_F(LogFolder, DuplicateDocumentsAreAllowedButDuplicateCarriersAreNot)
{
    const QString path = upgradedLog();
    addDoc(path, 42, false);
    addDoc(path, 42, false);
    EXPECT_EQ(test::logCount(path, u"tDocs"_s), 2);
    db::Database d = db::Database::open(path);
    db::Recordset c = d.openRecordset(u"tCarrier"_s);
    c.addNew();
    c.setValue(u"TrnspCode"_s, 5);
    c.update();
    c.addNew();
    c.setValue(u"TrnspCode"_s, 5);
    try {
        c.update();
        FAIL() << "a second carrier 5 was stored";
    } catch (const Error &e) {
        EXPECT_EQ(e.number(), err::DuplicateKey);
    }
}

TEST_F(LogFolder, ALogThatAppearsWhileBuildingIsNotReplaced)
{
    // Another desk's log, already holding a document, sits under the real
    // name; a late create must keep it.
    const QString theirs = upgradedLog();
    addDoc(theirs, 7, false);
    const QString scratch = folder() + u"/late.ndb"_s;
    { db::Database d = db::Database::create(scratch); }
    EXPECT_FALSE(fs::moveIntoPlace(scratch, theirs));
    EXPECT_EQ(test::logCount(theirs, u"tDocs"_s), 1);
    EXPECT_TRUE(fs::fileExists(scratch)) << "the loser's file is left for its builder to remove";
}
