#pragma once
// The local file engine: the small set of operations the shipping log asks of
// a desktop database (create, define, open, query, walk, edit, find, execute),
// over SQLite, or over PostgreSQL when the log lives on a server (PgDb.h),
// with the same behaviour seen from above. Query texts arrive in the Jet dialect the rest of the desk is
// written in and are translated in one place (JetSql.h).
//
// Every object owns its connection; nothing is pooled or kept open between
// commands. A Recordset keeps its Database's connection alive until it is
// closed or destroyed, so the usual "open, walk, close" order is safe.
//
// Values are QVariant: an invalid QVariant is Null. Read types follow the
// field's definition: Boolean -> bool, Integer/Long -> int, Double -> double,
// Date -> QDateTime, Text -> QString. Expressions without a source column
// (Max(..) As X) read back by their stored class (integer, double, text).
//
// Errors are nv::Error with the numbers of the original engine where a caller
// depends on them (common/Error.h); anything else SQLite reports carries
// number err::EngineFailure and SQLite's own message.

#include "common/Error.h"
#include "platform/LocalReader.h"
#include "platform/LocalRecordset.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace nv::db {

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;              // Text only: the most characters the field holds
    bool autoIncrement = false;
};

struct IndexDef {
    QString name;
    QStringList fields;
    bool primary = false;
    bool unique = false;
};

struct TableDef {
    QString name;
    QList<FieldDef> fields;
};

// Locale text of a new shipping log: Hebrew collating order, code page 1255.
inline const QString HebrewLocale = QStringLiteral(";LANGID=0x040D;CP=1255;COUNTRY=0");

class Database {
public:
    // Paths are the desk's own (a "\" separates folders, as the clerk types
    // them); they are mapped to the file system's form here. A path that
    // names a PostgreSQL server (LogLocation.h) opens the log there
    // (PgDb.h): the database must exist, create() and createInEmptyFile()
    // connect to it (createInEmptyFile with its write transaction open, 3204
    // when the schema holds tables already), and an unreachable server is
    // err::ServerUnreachable.
    static Database create(const QString &path, const QString &locale = HebrewLocale);
    static Database open(const QString &path);
    // Makes the existing empty file at `path` (zero bytes) a new database, as
    // create() would. The write transaction that does it stays open: the
    // caller defines the tables in it and commits, so no other desk ever
    // sees the file half made. 3204 when the file is no longer empty.
    static Database createInEmptyFile(const QString &path, const QString &locale = HebrewLocale);

    Database(); // not open; open() or create() gives a live one
    Database(Database &&) noexcept;
    Database &operator=(Database &&) noexcept;
    ~Database();

    // Schema. appendTable fails with 3010 when the table exists,
    // appendField with 3191 when the field exists.
    void appendTable(const TableDef &table);
    void appendField(const QString &table, const FieldDef &field);
    void appendIndex(const QString &table, const IndexDef &index);
    QStringList tableNames() const;
    QList<FieldDef> fields(const QString &table) const;
    QList<IndexDef> indexes(const QString &table) const;

    // source: a table name or a Jet SELECT text.
    Recordset openRecordset(const QString &source, RecordsetType type = RecordsetType::Dynaset);
    // A Jet SELECT read forward, field by field as stored (LocalReader.h).
    RowReader openReader(const QString &select);
    // An action query (UPDATE, DELETE, INSERT) in the Jet dialect.
    void execute(const QString &statement);
    int recordsAffected() const;

    // One write transaction: BEGIN IMMEDIATE takes the write lock at once, so
    // a read-then-write inside it cannot interleave with another desk's.
    void beginTrans();
    void commitTrans();
    void rollback();

    void close();
    bool isOpen() const;
    QString path() const;

    struct Impl;

private:
    explicit Database(std::shared_ptr<Impl> impl);
    static Database onServer(const QString &location);
    std::shared_ptr<Impl> d;
};

} // namespace nv::db
