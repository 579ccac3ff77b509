#pragma once
// A query's rows read forward, each field handed over as the file stores it
// (a whole number, a double, the text's UTF-8 bytes), with no value object
// made per field: the road of the end-of-day files, which read every row of
// a large day once and write it straight out. Record sets read their rows
// through the same prepared statement and column description.

#include "platform/LocalRecordset.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace nv::db {

namespace sqlite {
struct Connection;
class Statement;
} // namespace sqlite
namespace pg {
struct Connection;
}

// One field of the current row as the file stores it. `text` stays valid
// until the reader moves on.
struct StoredField {
    enum class Class { Null, Integer, Real, Text, Blob };
    Class stored = Class::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArrayView text; // Text: UTF-8; Blob: the bytes
};

class RowReader {
public:
    RowReader();
    RowReader(RowReader &&) noexcept;
    RowReader &operator=(RowReader &&) noexcept;
    ~RowReader();

    // To the next row (the first, after opening or rewind); false past the last.
    bool next();
    // Before the first row again. The reader reads in a transaction of its
    // own when its database has none open, so a second pass sees exactly
    // the rows of the first even while other desks write.
    void rewind();

    int fieldCount() const;
    ColumnInfo column(int index) const;
    int fieldIndex(const QString &name) const; // as Recordset::fieldIndex
    StoredField stored(int index) const;       // 3021 with no current row
    QVariant value(int index) const;           // as Recordset::value reads it

    void close();
    bool isOpen() const;

    struct Impl;

private:
    friend class Database;
    static RowReader open(std::shared_ptr<sqlite::Connection> conn, const QString &jetSelect);
    // On a server the rows come whole, so a second pass reads the same ones.
    static RowReader openOnServer(std::shared_ptr<pg::Connection> conn, const QString &jetSelect);
    std::unique_ptr<Impl> d;
};

namespace detail {

// What a record set's source (a table name or a Jet SELECT) runs as. A
// dynaset over one table reads the row ids in a hidden first column, so its
// rows can be written back and read again.
struct PreparedSource {
    std::unique_ptr<sqlite::Statement> statement;
    QString sql;
    QString refreshSql;
    QString table;
    bool updatable = false;
    int hidden = 0; // 1 when column 0 is the rowid
    PreparedSource();
    PreparedSource(PreparedSource &&) noexcept;
    ~PreparedSource();
};
PreparedSource prepareSource(sqlite3 *db, const QString &source, bool dynaset);

std::vector<ColumnInfo> describeColumns(sqlite3_stmt *s, int hidden);
// Case-insensitive, by the query's name or by "table.field"; -1 when absent.
int fieldIndexOf(const std::vector<ColumnInfo> &columns, const QString &name);

} // namespace detail

} // namespace nv::db
