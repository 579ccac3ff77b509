/*
 * Turns a record source, either a table name or a Jet SELECT, into a prepared SQLite statement,
 * and reads SELECT results forward through RowReader. For a dynaset, prepareSource adds a hidden
 * rowid column in front of the visible ones, and describeColumns skips that column when it builds
 * the column list. RowReader either steps a SQLite statement inside a read transaction it opened
 * itself, or walks a server result read whole at open. The calls go open, then next, then value or
 * stored on the current row, then close.
 */
#include "platform/LocalReader.h"

#include "platform/JetSql.h"
#include "platform/PgRecordset.h"
#include "platform/SelectShape.h"
#include "platform/SqliteStatement.h"
#include "platform/SqliteValues.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace nv::db {

using namespace detail;
using namespace sqlite;

namespace detail {

namespace {

// Name of the rowid column placed first in a dynaset's statement; the `hidden = 1` count that goes
// with it keeps it out of the described columns.
const char *const RowidAlias = "__nv_rowid";

// Preparing with the rowid fails for a view, which has no rowids; the table is then read with a
// plain SELECT * and stays read-only. refreshSql reads one row back again by its rowid, bound as
// ?1.
void prepareTable(sqlite3 *db, const QString &table, bool dynaset, PreparedSource &p)
{
    if (dynaset) {
        const QString withRowid =
            QStringLiteral("SELECT rowid AS %1, * FROM %2").arg(QLatin1String(RowidAlias), quoteName(table));
        try {
            p.statement = std::make_unique<Statement>(db, withRowid);
            p.sql = withRowid;
            p.table = table;
            p.updatable = true;
            p.hidden = 1;
            p.refreshSql = QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid = ?1").arg(quoteName(table));
            return;
        } catch (const Error &) {
            p.statement.reset(); // a view: read-only
        }
    }
    p.sql = QStringLiteral("SELECT * FROM %1").arg(quoteName(table));
    p.statement = std::make_unique<Statement>(db, p.sql);
}

// Only a SELECT that analyzeSelect finds to be on one table gets the rowid. With listStart on "a"
// and qualifier "t", "SELECT a, b FROM t" becomes "SELECT t.rowid AS __nv_rowid, a, b FROM t".
void prepareSelect(sqlite3 *db, const QString &sql, bool dynaset, PreparedSource &p)
{
    const SelectShape shape = dynaset ? analyzeSelect(sql) : SelectShape{};
    if (shape.singleTable) {
        const QString rowid = shape.qualifier + QStringLiteral(".rowid");
        const QString withRowid = sql.left(shape.listStart) + rowid
                                  + QStringLiteral(" AS %1, ").arg(QLatin1String(RowidAlias)) + sql.mid(shape.listStart);
        try {
            p.statement = std::make_unique<Statement>(db, withRowid);
            p.sql = withRowid;
            p.table = schemaName(db, shape.tableName);
            // Updatable only when the table the shape names is found in the schema.
            p.updatable = !p.table.isEmpty();
            p.hidden = 1;
            // Built from the query's own select list and FROM clause, so a refreshed row has the
            // same columns as the original.
            p.refreshSql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 = ?1")
                               .arg(rowid, sql.mid(shape.listStart, shape.listEnd - shape.listStart),
                                    sql.mid(shape.fromStart, shape.fromEnd - shape.fromStart));
            return;
        } catch (const Error &) {
            // A view or anything else without rowids: read-only. The text
            // itself is judged below, with its own error.
            p.statement.reset();
        }
    }
    // The text as translated, with no hidden column; a faulty query throws here with its own
    // error.
    p.sql = sql;
    p.hidden = 0;
    p.updatable = false;
    p.statement = std::make_unique<Statement>(db, sql);
}

} // namespace

PreparedSource::PreparedSource() = default;
PreparedSource::PreparedSource(PreparedSource &&) noexcept = default;
PreparedSource::~PreparedSource() = default;

// "[Ship Docs]" is trimmed and unbracketed to "Ship Docs" for the table lookup. If no table has
// that name, the full source text is translated from Jet and prepared as a SELECT.
PreparedSource prepareSource(sqlite3 *db, const QString &source, bool dynaset)
{
    PreparedSource p;
    QString name = source.trimmed();
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    const QString table = schemaName(db, name);
    if (!table.isEmpty())
        prepareTable(db, table, dynaset, p);
    else
        prepareSelect(db, translateJet(source), dynaset, p);
    return p;
}

// Columns before `hidden` are left out, so index 0 is the first visible column. Only a column that
// traces back to a table column gets a base table, a base field and a declared type.
std::vector<ColumnInfo> describeColumns(sqlite3_stmt *s, int hidden)
{
    std::vector<ColumnInfo> columns;
    const int n = sqlite3_column_count(s);
    for (int i = hidden; i < n; ++i) {
        ColumnInfo info;
        info.name = QString::fromUtf8(sqlite3_column_name(s, i));
        const char *table = sqlite3_column_table_name(s, i);
        const char *origin = sqlite3_column_origin_name(s, i);
        if (table && origin) {
            info.baseTable = QString::fromUtf8(table);
            info.baseField = QString::fromUtf8(origin);
            const TypeInfo t = localType(sqlite3_column_decltype(s, i));
            info.hasType = t.known;
            info.type = t.known ? t.type : FieldType::Text;
            info.size = info.type == FieldType::Text ? t.size : 0;
        }
        columns.push_back(info);
    }
    return columns;
}

// An exact column name, compared without case, wins first. Only after that is "table.field" tried
// against each column's base table and field. The result is -1 when neither matches.
int fieldIndexOf(const std::vector<ColumnInfo> &columns, const QString &name)
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    // "tDocs.Reference1" names a column by its table, as in a join.
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnInfo &c = columns[i];
        if (!c.baseTable.isEmpty()
            && (c.baseTable + QLatin1Char('.') + c.baseField).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

} // namespace detail

// Holds either a connection with a statement, or a server with its rows; live() treats a reader
// with neither as closed.
struct RowReader::Impl {
    std::shared_ptr<Connection> conn;
    std::unique_ptr<Statement> statement;
    std::vector<ColumnInfo> columns;
    bool onRow = false;
    bool ownTransaction = false;
    std::shared_ptr<pg::Connection> server;
    std::unique_ptr<pg::Result> rows; // the server's rows, read whole
    // Index into `rows`: -1 before the first next(), rows() once past the end.
    int row = -1;

    // The statement is released before the rollback, so none of this reader's statements is still
    // stepping when its transaction ends.
    void finish()
    {
        server.reset();
        rows.reset();
        statement.reset();
        // Only reads happened in it: nothing to keep or lose.
        if (ownTransaction && conn && !sqlite3_get_autocommit(conn->db))
            sqlite3_exec(conn->db, "ROLLBACK", nullptr, nullptr, nullptr);
        ownTransaction = false;
        conn.reset();
    }

    // Raises no-current before the first next() and after next() has returned false.
    const Statement &current() const
    {
        if (!onRow)
            raiseNoCurrent();
        return *statement;
    }

    void checkIndex(int index) const
    {
        if (index < 0 || index >= int(columns.size()))
            raiseItemNotFound();
    }
};

namespace {

RowReader::Impl &live(const std::unique_ptr<RowReader::Impl> &d)
{
    if (!d || (!d->conn && !d->server))
        raiseObjectInvalid();
    return *d;
}

} // namespace

// The statement is prepared and described before BEGIN, so a failed prepare leaves no transaction
// open. BEGIN is issued only in autocommit; inside a caller's transaction the reader reads there,
// and close() leaves that transaction alone.
RowReader RowReader::open(std::shared_ptr<Connection> conn, const QString &jetSelect)
{
    RowReader reader;
    reader.d = std::make_unique<Impl>();
    Impl &r = *reader.d;
    r.statement = std::make_unique<Statement>(conn->db, translateJet(jetSelect));
    r.columns = describeColumns(r.statement->get(), 0);
    if (sqlite3_get_autocommit(conn->db)) {
        exec(conn->db, QStringLiteral("BEGIN"));
        r.ownTransaction = true;
    }
    r.conn = std::move(conn);
    return reader;
}

RowReader RowReader::openOnServer(std::shared_ptr<pg::Connection> conn, const QString &jetSelect)
{
    RowReader reader;
    reader.d = std::make_unique<Impl>();
    Impl &r = *reader.d;
    // The whole server result is fetched here, at open, before any next().
    r.rows = std::make_unique<pg::Result>(conn->runJet(jetSelect));
    r.columns = pg::describeColumns(*conn, *r.rows, 0);
    r.server = std::move(conn);
    return reader;
}

RowReader::RowReader() = default;
RowReader::RowReader(RowReader &&) noexcept = default;
RowReader &RowReader::operator=(RowReader &&other) noexcept
{
    if (this != &other) {
        close();
        d = std::move(other.d);
    }
    return *this;
}
RowReader::~RowReader() { close(); }

// For server rows the index stops at rows(). With two rows it goes -1→0 (true), 1 (true), 2
// (false), and stays at 2 (false) on further calls.
bool RowReader::next()
{
    Impl &r = live(d);
    if (r.rows) {
        r.row = std::min(r.row + 1, r.rows->rows());
        r.onRow = r.row < r.rows->rows();
        return r.onRow;
    }
    r.onRow = r.statement->step();
    return r.onRow;
}

// Resetting the statement makes the next step() start again from the first row.
void RowReader::rewind()
{
    Impl &r = live(d);
    r.onRow = false;
    r.row = -1;
    if (r.statement)
        r.statement->reset();
}

int RowReader::fieldCount() const { return int(live(d).columns.size()); }

ColumnInfo RowReader::column(int index) const
{
    const Impl &r = live(d);
    r.checkIndex(index);
    return r.columns[size_t(index)];
}

int RowReader::fieldIndex(const QString &name) const { return fieldIndexOf(live(d).columns, name); }

// Text and blob views point into SQLite's own buffer, which is valid only until the next step,
// reset or close. A NULL leaves the class unset.
StoredField RowReader::stored(int index) const
{
    const Impl &r = live(d);
    r.checkIndex(index);
    if (r.rows) {
        if (!r.onRow)
            raiseNoCurrent();
        return pg::storedField(*r.rows, r.row, index);
    }
    sqlite3_stmt *s = r.current().get();
    StoredField f;
    switch (sqlite3_column_type(s, index)) {
    case SQLITE_INTEGER:
        f.stored = StoredField::Class::Integer;
        f.integer = sqlite3_column_int64(s, index);
        break;
    case SQLITE_FLOAT:
        f.stored = StoredField::Class::Real;
        f.real = sqlite3_column_double(s, index);
        break;
    case SQLITE_TEXT: {
        f.stored = StoredField::Class::Text;
        const char *t = reinterpret_cast<const char *>(sqlite3_column_text(s, index));
        f.text = QByteArrayView(t, sqlite3_column_bytes(s, index));
        break;
    }
    case SQLITE_BLOB: {
        f.stored = StoredField::Class::Blob;
        const char *b = static_cast<const char *>(sqlite3_column_blob(s, index));
        f.text = QByteArrayView(b, sqlite3_column_bytes(s, index));
        break;
    }
    default:
        break;
    }
    return f;
}

// The stored value is converted through this column's description, so a declared Date reads back
// as QDateTime.
QVariant RowReader::value(int index) const
{
    const Impl &r = live(d);
    r.checkIndex(index);
    if (r.rows) {
        if (!r.onRow)
            raiseNoCurrent();
        return fromStored(pg::storedValue(*r.rows, r.row, index), r.columns[size_t(index)]);
    }
    return fromStored(r.current().column(index), r.columns[size_t(index)]);
}

// Impl is kept, but its connection and server are released, so isOpen() turns false and any later
// read raises object-invalid.
void RowReader::close()
{
    if (d)
        d->finish();
}

bool RowReader::isOpen() const { return d && (d->conn || d->server); }

} // namespace nv::db
