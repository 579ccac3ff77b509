// Creating, upgrading and cleaning the shipping log on real files.

#include "localdb/LogFile.h"
#include "localdb/Schema.h"
#include "platform/FileSystem.h"
#include "platform/LocalDb.h"
#include "shell/ScriptedSeam.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "QtPrint.h"
#include "TestSupport.h"

#include <sqlite3.h>

using namespace nv;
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
};

void addDoc(const QString &path, int ref, bool sent)
{
    db::Database d = db::Database::open(path);
    db::Recordset r = d.openRecordset(QStringLiteral("tDocs"));
    r.addNew();
    r.setValue(QStringLiteral("WizFileID"), 8);
    r.setValue(QStringLiteral("Reference1"), ref);
    r.setValue(QStringLiteral("WasSent"), sent);
    r.setValue(QStringLiteral("SentDate"), QDate(2026, 1, 5));
    r.setValue(QStringLiteral("FileNum"), 9);
    r.update();
}

int sentCount(const QString &path)
{
    db::Database d = db::Database::open(path);
    db::Recordset r = d.openRecordset(QStringLiteral("Select * From tDocs Where WasSent"), db::RecordsetType::Snapshot);
    return r.recordCount();
}

} // namespace

TEST(LogPath, SeparatorIsAlwaysInserted)
{
    EXPECT_EQ(logPathFor(QStringLiteral("c:\\data")), QStringLiteral("c:\\data\\nvship.ndb"));
    EXPECT_EQ(logPathFor(QStringLiteral("c:\\data\\")), QStringLiteral("c:\\data\\\\nvship.ndb"));
}

TEST_F(LogFolder, NewFileHasBothTablesAsFirstCreated)
{
    const QString path = CheckCreateDB(folder(), ui);
    ASSERT_EQ(path, logPathFor(folder()));
    EXPECT_TRUE(ui.messages().isEmpty());
    const QStringList docs = fieldNames(path, QStringLiteral("tDocs"));
    ASSERT_EQ(docs.size(), 37);
    EXPECT_EQ(docs.first(), QStringLiteral("DocID"));
    EXPECT_EQ(docs.last(), QStringLiteral("CODRemark"));
    EXPECT_FALSE(docs.contains(QStringLiteral("City")));
    EXPECT_EQ(fieldNames(path, QStringLiteral("tCarrier")).size(), 10);

    db::Database d = db::Database::open(path);
    const QList<db::IndexDef> idx = d.indexes(QStringLiteral("tDocs"));
    bool second = false;
    for (const db::IndexDef &i : idx)
        if (i.name == QLatin1String("SecondKey")) {
            second = true;
            EXPECT_EQ(i.fields, (QStringList{QStringLiteral("WizFileID"), QStringLiteral("Reference1")}));
            EXPECT_FALSE(i.unique);
        }
    EXPECT_TRUE(second);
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
    const QString other = dir.path() + QStringLiteral("/other.db");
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
        EXPECT_EQ(ui.messages()[0].title, QStringLiteral("תקלה"));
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
    EXPECT_EQ(d.fields(QStringLiteral("tDocs")).size(), 38);
    EXPECT_EQ(d.fields(QStringLiteral("tCarrier")).size(), 11);
}

TEST_F(LogFolder, FailedCreateLeavesNoFileBehind)
{
    const QString missing = folder() + QStringLiteral("/no/such/folder");
    EXPECT_EQ(CheckCreateDB(missing, ui), QString());
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("תקלה"));
    EXPECT_FALSE(fs::fileExists(logPathFor(missing)));
    // Nothing half-built lingers in a folder that does exist either.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 0);
}

TEST_F(LogFolder, UpgradeAddsTheTwoFieldsOnceAndIsIdempotent)
{
    const QString path = CheckCreateDB(folder(), ui);
    EXPECT_EQ(UpgradeDB(path, ui), path);
    EXPECT_EQ(fieldNames(path, QStringLiteral("tDocs")).size(), 38);
    EXPECT_EQ(fieldNames(path, QStringLiteral("tDocs")).last(), QStringLiteral("City"));
    EXPECT_EQ(fieldNames(path, QStringLiteral("tCarrier")).last(), QStringLiteral("IsDefault"));
    EXPECT_EQ(UpgradeDB(path, ui), path);
    EXPECT_EQ(fieldNames(path, QStringLiteral("tDocs")).size(), 38);
    EXPECT_EQ(fieldNames(path, QStringLiteral("tCarrier")).size(), 11);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(LogFolder, UpgradeOfAMissingOrBrokenFileSaysSoAndGivesNoPath)
{
    EXPECT_EQ(UpgradeDB(logPathFor(folder()), ui), QString());
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, QStringLiteral("בסיס הנתונים אינו נמצא"));
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("הודעה"));
    EXPECT_FALSE(fs::fileExists(logPathFor(folder())));

    const QString path = logPathFor(folder());
    { QFile f(fs::nativePath(path)); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); f.write(QByteArray(4096, 'x')); }
    EXPECT_EQ(UpgradeDB(path, ui), QString());
    ASSERT_EQ(ui.messages().size(), 2);
    EXPECT_EQ(ui.messages()[1].title, QStringLiteral("תקלה"));
    EXPECT_TRUE(ui.messages()[1].text.contains(QStringLiteral(": "))) << "number, colon, description";
}

TEST(CleanLogText, BoundsAreAppendedOnlyWhenGiven)
{
    EXPECT_EQ(CleanLogStatement(QStringLiteral("100"), QString()),
              QStringLiteral("UPDATE tDocs SET WasSent = False, SentDate = NULL Where (1>0) And Reference1 >= 100"));
    EXPECT_EQ(CleanLogStatement(QString(), QString()),
              QStringLiteral("UPDATE tDocs SET WasSent = False, SentDate = NULL Where (1>0)"));
    EXPECT_EQ(CleanLogStatement(QStringLiteral("5"), QStringLiteral("9")),
              QStringLiteral("UPDATE tDocs SET WasSent = False, SentDate = NULL Where (1>0) And Reference1 >= 5 And Reference1 <= 9"));
}

TEST_F(LogFolder, CleanLogResetsTheRangeAndKeepsFileNumbers)
{
    const QString path = UpgradeDB(CheckCreateDB(folder(), ui), ui);
    for (int ref : {50, 100, 150, 200})
        addDoc(path, ref, true);
    CleanLog(folder(), QStringLiteral("100"), QStringLiteral("150"), ui);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, QStringLiteral("איפוס משלוח התעודות ביומן הסתיים"));
    EXPECT_EQ(sentCount(path), 2);

    db::Database d = db::Database::open(path);
    db::Recordset r = d.openRecordset(QStringLiteral("Select * From tDocs Where Reference1 = 100"), db::RecordsetType::Snapshot);
    EXPECT_FALSE(r.value(QStringLiteral("SentDate")).isValid());
    EXPECT_EQ(r.value(QStringLiteral("FileNum")).toInt(), 9);

    CleanLog(folder(), QString(), QString(), ui);
    EXPECT_EQ(sentCount(path), 0);
}

TEST_F(LogFolder, CleanLogRefusesBoundsThatAreNotWholeNumbers)
{
    const QString path = UpgradeDB(CheckCreateDB(folder(), ui), ui);
    addDoc(path, 100, true);
    for (const char *bad : {"abc", "1 Or 1=1", "10.5", "1; DELETE FROM tDocs"}) {
        ui.clear();
        CleanLog(folder(), QString::fromLatin1(bad), QString(), ui);
        ASSERT_EQ(ui.messages().size(), 1) << bad;
        EXPECT_EQ(ui.messages()[0].title, QStringLiteral("שגיאה")) << bad;
        EXPECT_EQ(sentCount(path), 1) << bad;
    }
}

TEST_F(LogFolder, CleanLogWithoutALogCreatesNothing)
{
    CleanLog(folder(), QString(), QString(), ui);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, QStringLiteral("לא נמצא יומן העברות"));
    EXPECT_FALSE(fs::fileExists(logPathFor(folder())));
}

TEST_F(LogFolder, DuplicateDocumentsAreAllowedButDuplicateCarriersAreNot)
{
    const QString path = UpgradeDB(CheckCreateDB(folder(), ui), ui);
    addDoc(path, 42, false);
    addDoc(path, 42, false);
    db::Database d = db::Database::open(path);
    EXPECT_EQ(d.openRecordset(QStringLiteral("tDocs")).recordCount(), 2);
    db::Recordset c = d.openRecordset(QStringLiteral("tCarrier"));
    c.addNew();
    c.setValue(QStringLiteral("TrnspCode"), 5);
    c.update();
    c.addNew();
    c.setValue(QStringLiteral("TrnspCode"), 5);
    try {
        c.update();
        FAIL() << "a second carrier 5 was stored";
    } catch (const Error &e) {
        EXPECT_EQ(e.number(), 3022);
    }
}

TEST_F(LogFolder, ALogThatAppearsWhileBuildingIsNotReplaced)
{
    // Another desk's log, already holding a document, sits under the real
    // name; a late create must keep it.
    const QString theirs = UpgradeDB(CheckCreateDB(folder(), ui), ui);
    addDoc(theirs, 7, false);
    const QString scratch = folder() + QStringLiteral("/late.ndb");
    { db::Database d = db::Database::create(scratch); }
    EXPECT_FALSE(fs::moveIntoPlace(scratch, theirs));
    db::Database d = db::Database::open(theirs);
    EXPECT_EQ(d.openRecordset(QStringLiteral("tDocs")).recordCount(), 1);
    EXPECT_TRUE(fs::fileExists(scratch)) << "the loser's file is left for its builder to remove";
}
