#include "platform/LocalDb.h"

#include "Caught.h"
#include "LogServer.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace nv;
using namespace nv::db;

namespace {

using test::caught;
int errorNumber(const std::function<void()> &f) { return caught(f).number(); }
QString errorText(const std::function<void()> &f) { return caught(f).description(); }

FieldDef field(const char *name, FieldType type, int size = 0, bool autoInc = false)
{
    return FieldDef{QString::fromUtf8(name), type, size, autoInc};
}

IndexDef index(const char *name, QStringList fields, bool primary, bool unique)
{
    return IndexDef{QString::fromUtf8(name), std::move(fields), primary, unique};
}

void addItem(Recordset &rs, int code, int ref, const QString &name = QString())
{
    rs.addNew();
    rs.setValue("Code", code);
    rs.setValue("Ref", ref);
    if (!name.isNull())
        rs.setValue("Name", name);
    rs.update();
}

// Every case runs on the log in a file and on the log on a server.
enum class Kind { File, Server };

class Engine : public ::testing::TestWithParam<Kind> {
protected:
    // A small log: one table with every type, keyed by an auto-increment
    // field, with a unique text index.
    Database makeLog()
    {
        Database db = Database::create(path);
        db.appendTable(TableDef{"tItems",
                                {field("ID", FieldType::Long, 0, true), field("Code", FieldType::Integer),
                                 field("Ref", FieldType::Long), field("Amount", FieldType::Double),
                                 field("Done", FieldType::Boolean), field("When", FieldType::Date),
                                 field("Name", FieldType::Text, 10)}});
        db.appendIndex("tItems", index("PrimaryKey", {"ID"}, true, true));
        db.appendIndex("tItems", index("ByName", {"Name"}, false, true));
        return db;
    }

    bool onServer() const { return GetParam() == Kind::Server; }
    // The engine's own words for a name it does not know.
    const char *unknownName() const { return onServer() ? "does not exist" : "no such column"; }

    QTemporaryDir dir;
    std::unique_ptr<test::LogServer> server = onServer() ? std::make_unique<test::LogServer>() : nullptr;
    QString path = server ? server->location() : dir.path() + QStringLiteral("/log.ndb");
};

std::string kindName(const ::testing::TestParamInfo<Kind> &info)
{
    return info.param == Kind::File ? "File" : "Server";
}

// Cases of the file alone (its errors, its collator version).
class FileLog : public Engine {};

// The small log made, with its table open for writing.
class Items : public Engine {
protected:
    Database db = makeLog();
    Recordset rs = db.openRecordset("tItems");
};

// ---------------------------------------------------------------------------
// Files

TEST_P(FileLog, CreateOpenAndTheFileErrors)
{
    ASSERT_TRUE(dir.isValid());
    {
        Database db = Database::create(path);
        EXPECT_TRUE(db.isOpen());
        EXPECT_EQ(db.path(), path);
    }
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(errorNumber([&] { Database::create(path); }), err::DatabaseExists);

    const QString missing = dir.path() + QStringLiteral("/none.ndb");
    EXPECT_EQ(errorText([&] { Database::open(missing); }), QStringLiteral("Could not find file '%1'.").arg(missing));
    EXPECT_FALSE(QFile::exists(missing)) << "open must never create";

    // A folder that does not exist is an engine failure and leaves nothing.
    EXPECT_EQ(errorNumber([&] { Database::create(dir.path() + QStringLiteral("/nofolder/x.ndb")); }),
              err::EngineFailure);

    // A file that is no database is refused when it is opened.
    const QString text = dir.path() + QStringLiteral("/notes.ndb");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_EQ(errorNumber([&] { Database::open(text); }), err::EngineFailure);

    // The desk's paths with backslashes name the same file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("data"));
    QString desk = dir.path() + QStringLiteral("\\data\\\\nvship.ndb");
    desk.replace(QLatin1Char('/'), QLatin1Char('\\'));
    Database::create(desk).close();
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/data/nvship.ndb")));
    EXPECT_TRUE(Database::open(desk).isOpen());
}

// ---------------------------------------------------------------------------
// Schema

TEST_P(Items, SchemaReadsBackAsDefined)
{
    const QList<FieldDef> f = db.fields("TITEMS");
    ASSERT_EQ(f.size(), 7);
    const FieldType types[] = {FieldType::Long,   FieldType::Integer, FieldType::Long, FieldType::Double,
                               FieldType::Boolean, FieldType::Date,   FieldType::Text};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(f[i].type, types[i]) << f[i].name.toStdString();
    EXPECT_TRUE(f[0].autoIncrement && !f[2].autoIncrement);
    EXPECT_EQ(f[6].size, 10);

    EXPECT_EQ(db.tableNames(), QStringList{"tItems"}) << "sqlite_sequence is internal";

    // Two tables may both have an index called PrimaryKey.
    db.appendTable(TableDef{"tOther", {field("Code", FieldType::Integer), field("Name", FieldType::Text, 50)}});
    db.appendIndex("tOther", index("PrimaryKey", {"Code"}, true, true));
    db.appendIndex("tOther", index("SecondKey", {"Code", "Name"}, false, false));

    const auto shown = [](const QList<IndexDef> &list) {
        QStringList out;
        for (const IndexDef &i : list)
            out << i.name + ':' + i.fields.join(',') + (i.primary ? " primary" : "") + (i.unique ? " unique" : "");
        return out.join(" | ");
    };
    EXPECT_EQ(shown(db.indexes("tOther")), "PrimaryKey:Code primary unique | SecondKey:Code,Name");
    // The primary key on the auto-increment field is reported like any other.
    EXPECT_EQ(shown(db.indexes("tItems")), "PrimaryKey:ID primary unique | ByName:Name unique");
}

TEST_P(Items, AlreadyExistsIsToldApartFromOtherFailures)
{
    EXPECT_EQ(errorText([&] { db.appendTable(TableDef{"TITEMS", {field("X", FieldType::Long)}}); }),
              "Table 'TITEMS' already exists.");

    db.appendField("tItems", field("City", FieldType::Text, 100));
    EXPECT_EQ(db.fields("tItems").size(), 8);
    EXPECT_EQ(db.fields("tItems").last().size, 100);
    EXPECT_EQ(errorText([&] { db.appendField("tItems", field("city", FieldType::Text, 100)); }),
              "Field 'city' already defined.");
    EXPECT_EQ(db.fields("tItems").size(), 8);

    EXPECT_EQ(errorNumber([&] { db.appendField("tNone", field("X", FieldType::Long)); }), err::ItemNotFound);
    EXPECT_EQ(errorNumber([&] { db.fields("tNone"); }), err::ItemNotFound);
}

// ---------------------------------------------------------------------------
// Text order

TEST_P(Items, TextSortsInHebrewOrderAndIgnoresCase)
{
    const QStringList words = {"Zebra", "תמר", "גמל", "אבא", "apple", "שלום", "בית", "מים", "דג"};
    for (int i = 1; i <= words.size(); ++i)
        addItem(rs, i, i, words[i - 1]);

    Recordset sorted = db.openRecordset("SELECT Name FROM tItems ORDER BY Name", RecordsetType::Snapshot);
    QStringList got;
    for (; !sorted.eof(); sorted.moveNext())
        got << sorted.value("Name").toString();
    // Hebrew first, then Latin without regard to case: neither code point
    // order nor a plain case fold gives this.
    EXPECT_EQ(got, (QStringList{"אבא", "בית", "גמל", "דג", "מים", "שלום", "תמר", "apple", "Zebra"}));

    addItem(rs, 20, 20, "Carrier");
    Recordset hit = db.openRecordset("SELECT Code FROM tItems WHERE Name = 'CARRIER'");
    ASSERT_FALSE(hit.eof());
    EXPECT_EQ(hit.value("Code").toInt(), 20);

    // The unique index compares the same way: a case variant is a duplicate.
    EXPECT_EQ(errorNumber([&] { addItem(rs, 21, 21, "carrier"); }), err::DuplicateKey);
}

// ---------------------------------------------------------------------------
// Values

TEST_P(Items, ValuesReadBackByFieldType)
{
    rs.addNew();
    rs.setValue("Code", 7);
    rs.setValue("Amount", 12.5);
    rs.setValue("Done", true);
    rs.setValue("When", QDate(2006, 2, 1));
    rs.setValue("Name", QString(""));
    rs.update();
    rs.moveFirst();

    EXPECT_EQ(rs.value("done").typeId(), QMetaType::Bool);
    EXPECT_TRUE(rs.value("Done").toBool());
    EXPECT_EQ(rs.value("Code").typeId(), QMetaType::Int);
    EXPECT_EQ(rs.value("Amount").toDouble(), 12.5);
    EXPECT_EQ(rs.value("When").toDateTime(), QDateTime(QDate(2006, 2, 1), QTime(0, 0)));
    EXPECT_FALSE(rs.value("Name").isValid()) << "an empty text is stored as Null";
    EXPECT_FALSE(rs.value("Ref").isValid());
    EXPECT_EQ(rs.value("ID").toInt(), 1);

    // Dates are stored as sortable text, whatever form they were given in.
    rs.edit();
    rs.setValue("When", QStringLiteral("28/02/2006 13:05"));
    rs.update();
    EXPECT_EQ(rs.value("When").toDateTime(), QDateTime(QDate(2006, 2, 28), QTime(13, 5)));
    Recordset raw = db.openRecordset("SELECT [When] || '' AS T FROM tItems", RecordsetType::Snapshot);
    EXPECT_EQ(raw.value("T").toString(), "2006-02-28 13:05:00");
}

TEST_P(Items, ValuesThatDoNotFitAreRefused)
{
    rs.addNew();
    const struct { const char *name; QVariant value; int error; } misfits[] = {
        {"Code", 32768, err::Overflow},           {"Code", -40000.0, err::Overflow},
        {"Ref", qlonglong(1) << 31, err::Overflow}, {"Ref", "12ab", err::ConversionError},
        {"When", "soon", err::ConversionError},   {"Done", "maybe", err::ConversionError}};
    for (const auto &m : misfits)
        EXPECT_EQ(errorNumber([&] { rs.setValue(m.name, m.value); }), m.error) << m.name;
    rs.setValue("Code", -32768);
    rs.setValue("Ref", " 42 ");

    // Too long a text is found when the row is saved, and the row stays
    // unsaved in the buffer until it fits.
    rs.setValue("Name", QString(11, QChar(0x05D0)));
    EXPECT_EQ(errorNumber([&] { rs.update(); }), err::FieldTooSmall);
    EXPECT_EQ(rs.editMode(), Recordset::EditMode::Add);
    EXPECT_EQ(db.openRecordset("tItems").recordCount(), 0);
    rs.setValue("Name", QString(10, QChar(0x05D0)));
    rs.update();
    rs.moveFirst();
    EXPECT_EQ(rs.value("Code").toInt(), -32768);
    EXPECT_EQ(rs.value("Ref").toInt(), 42);
}

// ---------------------------------------------------------------------------
// Walking

TEST_P(Items, WalkingRowsInQueryOrder)
{
    EXPECT_TRUE(rs.eof());
    EXPECT_TRUE(rs.bof());
    EXPECT_EQ(rs.recordCount(), 0);
    EXPECT_EQ(errorNumber([&] { rs.moveFirst(); }), err::NoCurrentRecord);
    EXPECT_EQ(errorNumber([&] { rs.value("Code"); }), err::NoCurrentRecord);
    for (int i = 1; i <= 3; ++i)
        addItem(rs, i, 10 * i);

    rs = db.openRecordset("SELECT Code, Ref AS Reference FROM tItems ORDER BY Ref DESC");
    EXPECT_EQ(rs.recordCount(), 3);
    EXPECT_EQ(rs.fieldNames(), (QStringList{"Code", "Reference"}));
    EXPECT_EQ(rs.value("REFERENCE").toInt(), 30);
    rs.moveLast();
    EXPECT_EQ(rs.value("Code").toInt(), 1);
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    EXPECT_FALSE(rs.bof());
    EXPECT_EQ(errorNumber([&] { rs.value("Code"); }), err::NoCurrentRecord);
    EXPECT_EQ(errorNumber([&] { rs.moveNext(); }), err::NoCurrentRecord);
    rs.movePrevious();
    EXPECT_EQ(rs.absolutePosition(), 2);
    rs.moveFirst();
    rs.movePrevious();
    EXPECT_TRUE(rs.bof());
    EXPECT_EQ(errorText([&] { rs.value("Nope"); }), "Item not found in this collection.");

    ColumnInfo c = rs.column(1);
    EXPECT_EQ(c.baseTable, "tItems");
    EXPECT_EQ(c.baseField, "Ref");
    EXPECT_TRUE(c.hasType);
}

// ---------------------------------------------------------------------------
// Writing rows

TEST_P(Items, EditWritesExactlyTheCurrentRow)
{
    // Twin rows: nothing but the row's own identity tells them apart.
    addItem(rs, 8, 1234);
    addItem(rs, 8, 1234);
    EXPECT_EQ(errorNumber([&] { rs.update(); }), err::UpdateWithoutEdit);
    EXPECT_EQ(errorNumber([&] { rs.setValue("Ref", 1); }), err::UpdateWithoutEdit);

    Recordset two = db.openRecordset("SELECT Code, Ref FROM tItems WHERE Code = 8");
    two.moveNext();
    two.edit();
    two.setValue("Ref", 99);
    EXPECT_EQ(two.value("Ref").toInt(), 99) << "the buffer reads back what was assigned";
    two.update();

    Recordset check = db.openRecordset("SELECT ID, Ref FROM tItems ORDER BY ID", RecordsetType::Snapshot);
    EXPECT_EQ(check.value("Ref").toInt(), 1234);
    check.moveNext();
    EXPECT_EQ(check.value("Ref").toInt(), 99);

    // A cancelled or abandoned edit writes nothing.
    two.moveFirst();
    two.edit();
    two.setValue("Ref", 5);
    two.cancelUpdate();
    two.edit();
    two.setValue("Ref", 6);
    two.moveNext();
    EXPECT_EQ(db.openRecordset("SELECT Ref FROM tItems WHERE Ref IN (5, 6)").recordCount(), 0);
}

TEST_P(Items, AddedRowsJoinTheSetWithTheirKey)
{
    rs = db.openRecordset("SELECT * FROM tItems WHERE Code > 0");
    addItem(rs, 1, 10, "one");
    EXPECT_TRUE(rs.eof()) << "the position stays where it was before AddNew";
    EXPECT_EQ(rs.recordCount(), 1);
    rs.moveFirst();
    addItem(rs, 2, 20, "two");
    EXPECT_EQ(rs.value("Name").toString(), "one");
    rs.moveLast();
    EXPECT_EQ(rs.value("ID").toInt(), 2);
    EXPECT_EQ(errorNumber([&] { rs.edit(); rs.setValue("ID", 7); }), err::FieldNotUpdatable);
    rs.cancelUpdate();

    // A key given by hand (a row put back) moves the counter past it.
    db.execute("INSERT INTO tItems (ID, Code) VALUES (10, 3)");
    addItem(rs, 4, 40);
    rs.moveLast();
    EXPECT_EQ(rs.value("ID").toInt(), 11);
}

TEST_P(Items, DeletedRowHasNoValuesUntilTheCursorMoves)
{
    for (int i = 1; i <= 3; ++i)
        addItem(rs, i, i);
    rs.moveFirst();
    rs.moveNext();
    rs.remove();
    EXPECT_EQ(errorNumber([&] { rs.value("Code"); }), err::NoCurrentRecord);
    EXPECT_FALSE(rs.eof());
    rs.moveNext();
    EXPECT_EQ(rs.value("Code").toInt(), 3);
    EXPECT_EQ(rs.recordCount(), 2);
    rs.remove();
    rs.movePrevious();
    EXPECT_EQ(rs.value("Code").toInt(), 1);
    EXPECT_EQ(db.openRecordset("tItems").recordCount(), 1);
}

TEST_P(Items, DuplicateKeyLeavesTheRowUnsavedAndTheSetUsable)
{
    addItem(rs, 1, 1, "same");
    rs.addNew();
    rs.setValue("Name", "SAME");
    const QString text = errorText([&] { rs.update(); });
    EXPECT_TRUE(text.startsWith("The changes you requested to the table were not successful"));
    EXPECT_TRUE(text.endsWith("redefine the index to permit duplicate entries and try again."));
    rs.cancelUpdate();
    addItem(rs, 2, 2, "other");
    EXPECT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(db.openRecordset("tItems").recordCount(), 2);

    EXPECT_EQ(errorNumber([&] { db.execute("INSERT INTO tItems (ID, Name) VALUES (1, 'x')"); }), err::DuplicateKey);
}

TEST_P(Items, ReadOnlySetsRefuseWrites)
{
    addItem(rs, 1, 1, "a");
    const std::pair<const char *, RecordsetType> sources[] = {
        {"tItems", RecordsetType::Snapshot},
        {"SELECT * FROM tItems", RecordsetType::Snapshot},
        {"SELECT Max(Ref) As M FROM tItems", RecordsetType::Dynaset},
        {"SELECT Code, Count(*) FROM tItems GROUP BY Code", RecordsetType::Dynaset},
        {"SELECT a.Code FROM tItems a LEFT JOIN tItems b ON b.ID = a.ID", RecordsetType::Dynaset},
        {"SELECT a.Code FROM tItems a, tItems b", RecordsetType::Dynaset},
        {"SELECT DISTINCT Code FROM tItems", RecordsetType::Dynaset}};
    for (const auto &[source, type] : sources) {
        Recordset ro = db.openRecordset(source, type);
        EXPECT_FALSE(ro.updatable()) << source;
        EXPECT_EQ(errorNumber([&] { ro.edit(); }), err::ReadOnly) << source;
        EXPECT_EQ(errorNumber([&] { ro.addNew(); }), err::ReadOnly) << source;
        EXPECT_EQ(errorNumber([&] { ro.remove(); }), err::ReadOnly) << source;
    }

    // An aggregate inside a subquery leaves the outer rows writable.
    rs = db.openRecordset("SELECT i.Code FROM tItems AS i WHERE i.Ref = (SELECT Max(Ref) FROM tItems)");
    EXPECT_TRUE(rs.updatable());
    rs.edit();
    rs.setValue("Code", 5);
    rs.update();
    EXPECT_EQ(rs.value("Code").toInt(), 5);
}

// ---------------------------------------------------------------------------
// Finding

TEST_P(Items, FindWalksMatchesInSetOrder)
{
    addItem(rs, 8, 1234, "Alpha");
    addItem(rs, 8, 1235, "beta");
    addItem(rs, 2, 1234, "gamma");
    addItem(rs, 8, 1234, "delta");

    rs.findFirst("Code = 8 And Ref = 1234");
    ASSERT_FALSE(rs.noMatch());
    EXPECT_EQ(rs.value("Name").toString(), "Alpha");
    rs.findNext("Code = 8 And Ref = 1234");
    EXPECT_EQ(rs.value("Name").toString(), "delta");
    rs.findNext("Code = 8 And Ref = 1234");
    EXPECT_TRUE(rs.noMatch());
    EXPECT_EQ(rs.value("Name").toString(), "delta") << "no match leaves the position";

    rs.findFirst("Name = 'BETA' And Done Is Null");
    EXPECT_EQ(rs.value("Ref").toInt(), 1235);
    rs.findFirst("tItems.Code = 2");
    EXPECT_EQ(rs.value("Name").toString(), "gamma");

    const QString bad = errorText([&] { rs.findFirst("Nosuch = 1"); });
    EXPECT_TRUE(bad.contains(unknownName())) << bad.toStdString();
}

// ---------------------------------------------------------------------------
// Statements and transactions

TEST_P(Items, ExecuteReportsRowsAndRefusesHiddenStatements)
{
    for (int i = 1; i <= 4; ++i)
        addItem(rs, i, i);
    db.execute("UPDATE tItems SET Done = True Where (1>0) And Ref >= 2");
    EXPECT_EQ(db.recordsAffected(), 3);

    // A value joined into the text must not smuggle in a second statement.
    EXPECT_EQ(errorNumber([&] { db.execute("UPDATE tItems SET Ref = 0 WHERE Ref = 1; DELETE FROM tItems"); }), err::TextAfterStatement);
    EXPECT_EQ(errorNumber([&] { db.openRecordset("SELECT * FROM tItems; DELETE FROM tItems"); }), err::TextAfterStatement);
    EXPECT_EQ(db.openRecordset("SELECT * FROM tItems WHERE Ref = 1").recordCount(), 1);
    db.execute("UPDATE tItems SET Ref = 5 WHERE Ref = 4;");

    const QString syntax = errorText([&] { db.execute("UPDATE tItems SET WHERE"); });
    EXPECT_TRUE(syntax.contains("syntax error")) << syntax.toStdString();
    EXPECT_EQ(errorNumber([&] { db.execute("UPDATE tItems SET Ref = ?"); }), err::TooFewParameters);
}

TEST_P(Engine, TransactionsAndASecondDeskThatWaits)
{
    makeLog().close();
    Database writer = Database::open(path);
    writer.beginTrans();
    writer.execute("INSERT INTO tItems (Code) VALUES (9)");
    writer.rollback();
    EXPECT_EQ(writer.openRecordset("tItems").recordCount(), 0);

    // The second desk's write waits for the first one's commit.
    writer.beginTrans();
    writer.execute("INSERT INTO tItems (Code) VALUES (1)");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        writer.commitTrans();
    });
    Database other = Database::open(path);
    EXPECT_NO_THROW(other.execute("INSERT INTO tItems (Code) VALUES (2)"));
    release.join();
    EXPECT_EQ(other.openRecordset("tItems").recordCount(), 2);
}

// Numbering as the desk does it: read the highest number, write the next,
// inside one transaction. Two desks at once never issue the same number.
TEST_P(Engine, NumberingInTransactionsOfTwoDesksNeverRepeats)
{
    makeLog().close();
    const auto desk = [&] {
        Database db = Database::open(path);
        for (int i = 0; i < 15; ++i) {
            db.beginTrans();
            const int next =
                db.openRecordset("Select Max(Ref) As MaxNum From tItems", RecordsetType::Snapshot).value("MaxNum").toInt() + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            db.execute(QStringLiteral("INSERT INTO tItems (Ref) VALUES (%1)").arg(next));
            db.commitTrans();
        }
    };
    std::thread other([&] { EXPECT_NO_THROW(desk()); });
    EXPECT_NO_THROW(desk());
    other.join();
    Recordset all = Database::open(path).openRecordset(
        "SELECT Count(*) AS N, Count(DISTINCT Ref) AS Numbers, Max(Ref) AS Top FROM tItems", RecordsetType::Snapshot);
    EXPECT_EQ(all.value("N").toInt(), 30);
    EXPECT_EQ(all.value("Numbers").toInt(), 30);
    EXPECT_EQ(all.value("Top").toInt(), 30);
}

TEST_P(Engine, RecordsetOutlivesItsDatabase)
{
    Recordset rs;
    EXPECT_FALSE(rs.isOpen());
    {
        Database db = makeLog();
        Recordset seed = db.openRecordset("tItems");
        addItem(seed, 1, 1, "x");
        rs = db.openRecordset("tItems");
        db.close();
        EXPECT_EQ(errorNumber([&] { db.openRecordset("tItems"); }), err::ObjectInvalid);
    }
    EXPECT_EQ(rs.value("Name").toString(), "x");
    rs.edit();
    rs.setValue("Ref", 9);
    rs.update();
    rs.close();
    EXPECT_EQ(errorNumber([&] { rs.eof(); }), err::ObjectInvalid);
    EXPECT_EQ(Database::open(path).openRecordset("SELECT * FROM tItems WHERE Ref = 9").recordCount(), 1);
}

TEST_P(FileLog, AFileIndexedUnderAnotherCollatorIsReindexed)
{
    makeLog().execute("PRAGMA user_version = 0");
    Database db = Database::open(path);
    EXPECT_NE(db.openRecordset("PRAGMA user_version", RecordsetType::Snapshot).value(0).toLongLong(), 0);
}

// A server that does not answer is named in the message, without the
// password, and never passes for an empty log.
TEST(ServerLog, AnUnreachableServerIsNamedWithoutItsPassword)
{
    for (const char *location : {"postgresql://sa:secret@127.0.0.1:1/nvlog",
                                 "host=127.0.0.1 port=1 user=sa password=secret dbname=nvlog"}) {
        const Error e = caught([&] { Database::open(location); });
        EXPECT_EQ(e.number(), err::ServerUnreachable) << location;
        EXPECT_TRUE(e.description().contains("sa@127.0.0.1:1/nvlog")) << e.description().toStdString();
        EXPECT_FALSE(e.description().contains("secret")) << location;
    }
}

INSTANTIATE_TEST_SUITE_P(Both, Engine, ::testing::Values(Kind::File, Kind::Server), kindName);
INSTANTIATE_TEST_SUITE_P(Both, Items, ::testing::Values(Kind::File, Kind::Server), kindName);
INSTANTIATE_TEST_SUITE_P(Only, FileLog, ::testing::Values(Kind::File), kindName);

} // namespace
