/*
 * Gives the local file's record set its behaviour. open prepares the source, has a SqliteStore
 * read every row into memory, and hands the result to fromLoaded, which builds the Impl that all
 * later calls work on. Navigation, reading and searching work on the in-memory rows vector and the
 * pos cursor. Edits collect assigned values in pending, keyed by lower-case base field, until
 * update writes them through the RowStore and reads the row back. remove erases the row from the
 * vector and leaves the cursor on a hole (onDeleted) that the next move resolves. Every member
 * call but close and isOpen first goes through live, so a closed or default-built set raises
 * instead of reaching a missing store.
 */
#include "platform/LocalRecordset.h"

#include "platform/HebrewCollation.h"
#include "platform/JetSql.h"
#include "platform/LocalReader.h"
#include "platform/RowStore.h"
#include "platform/SqliteStatement.h"
#include "platform/SqliteValues.h"

#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace nv::db {

using namespace detail;
using namespace sqlite;

namespace {

[[noreturn]] void raise(int number, const QString &text)
{
    throw Error(number, text);
}

// Raised by setValue, update and cancelUpdate when neither edit nor addNew has put the set in an
// edit mode.
[[noreturn]] void raiseNoEdit()
{
    raise(err::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
}

using Row = StoredRow;

// A column as read, plus whether an edit may assign it; columns that are not writable keep an
// empty key, so pending only ever holds keys of writable columns.
struct Column {
    ColumnInfo info;
    QString key;            // lower-case base field, for writing
    bool writable = false;
};

} // namespace

// State shared by all of a Recordset's calls: the rows read at open, the cursor and the edit
// buffer. pending and pendingOrder always hold the same keys; the order is the one in which
// setValue first assigned them, and update writes the fields in that order.
struct Recordset::Impl {
    std::unique_ptr<RowStore> store;
    QString table;
    bool updatable = false;
    std::vector<ColumnInfo> infos;
    std::vector<Column> columns; // infos with what an edit may write
    std::vector<Row> rows;
    qsizetype pos = -1; // -1 before the first row, rows.size() after the last
    // True after remove until the next move; pos then names the row that followed the deleted one,
    // and hasCurrent is false, so reads and edits raise.
    bool onDeleted = false;
    EditMode mode = EditMode::None;
    QHash<QString, QVariant> pending; // by key; stored form
    QStringList pendingOrder;
    // Result of the last findFirst or findNext; false until one runs.
    bool noMatch = false;

    // A closed set has no store; every write, refetch and find passes here, so it raises rather
    // than dereference a null store.
    RowStore &engine() const
    {
        if (!store)
            raiseObjectInvalid();
        return *store;
    }

    qsizetype count() const { return qsizetype(rows.size()); }
    // With 3 rows, pos 3 is past the end and pos -1 before the start; neither has a current row.
    bool hasCurrent() const { return !onDeleted && pos >= 0 && pos < count(); }
    Row &current()
    {
        if (!hasCurrent())
            raiseNoCurrent();
        return rows[size_t(pos)];
    }

    void leaveRow()
    {
        // Moving away drops an edit that was not saved, as the original did.
        mode = EditMode::None;
        pending.clear();
        pendingOrder.clear();
    }

    // Every cursor move goes through here, so any move discards an unsaved edit and clears the
    // deleted-row hole. It checks no bounds: pos may become -1 or count(), and callers check when
    // they must.
    void moveTo(qsizetype p)
    {
        leaveRow();
        pos = p;
        onDeleted = false;
    }

    bool refetch(qint64 rowid, Row *out) const { return engine().refetch(rowid, out); }
    int find(const QString &criteria, qsizetype from) const
    {
        return engine().find(infos, rows, criteria, from);
    }
};

namespace {

// A column is writable only when the set is updatable, the column reads a plain field of the set's
// own table (compared without case), its type is known and the field isn't auto-increment; an
// expression or a field of a joined table stays read-only. Must run after store, table and
// updatable are set, since it asks the engine.
void markWritable(Recordset::Impl &r)
{
    r.columns.clear();
    for (const ColumnInfo &info : r.infos) {
        Column col;
        col.info = info;
        if (r.updatable && !info.baseField.isEmpty()
            && info.baseTable.compare(r.table, Qt::CaseInsensitive) == 0 && info.hasType
            && !r.engine().isAutoIncrement(info.baseTable, info.baseField)) {
            col.writable = true;
            col.key = info.baseField.toLower();
        }
        r.columns.push_back(col);
    }
}

// A default-built set has no Impl and a closed one has no store; both raise here.
Recordset::Impl &live(const std::unique_ptr<Recordset::Impl> &d)
{
    if (!d || !d->store)
        raiseObjectInvalid();
    return *d;
}

} // namespace

namespace {

// The local file's rows, known by their rowid.
class SqliteStore : public RowStore {
public:
    SqliteStore(std::shared_ptr<Connection> conn, QString refreshSql, int hidden)
        : conn_(std::move(conn)), refreshSql_(std::move(refreshSql)), hidden_(hidden)
    {
    }

    // A dynaset statement carries the rowid in column 0 (hidden_ is 1), which goes to rowid and is
    // left out of values; e.g. 5 statement columns give 4 values. With hidden_ 0, rowid is not set
    // here.
    Row readRow(Statement &s) const
    {
        Row r;
        if (hidden_)
            r.rowid = sqlite3_column_int64(s.get(), 0);
        const int n = sqlite3_column_count(s.get());
        r.values.reserve(n - hidden_);
        for (int i = hidden_; i < n; ++i)
            r.values << s.column(i);
        return r;
    }

    // Every row is read when the set opens, so that no statement (and no
    // shared lock on the file) outlives the call. The one place to change
    // when rows are to come in as they are walked.
    std::vector<Row> loadRows(Statement &s) const
    {
        std::vector<Row> rows;
        while (s.step())
            rows.push_back(readRow(s));
        return rows;
    }

    bool isAutoIncrement(const QString &table, const QString &field) override
    {
        return detail::isAutoIncrement(conn_->db, table, field);
    }

    // Reruns the refresh query with the rowid as its one parameter; false when that query yields
    // no row.
    bool refetch(qint64 rowid, Row *out) override
    {
        Statement s(conn_->db, refreshSql_, 1);
        s.bind(1, qlonglong(rowid));
        if (!s.step())
            return false;
        *out = readRow(s);
        return true;
    }

    // Parameters are numbered so values bind by position: for fields a and b the statement is
    // UPDATE t SET a = ?1, b = ?2 WHERE rowid = ?3, with names quoted by quoteName. Success is
    // judged by sqlite3_changes, so a rowid with no row left returns false, which update turns
    // into a Record is deleted error.
    bool updateRow(const QString &table, qint64 *rowid, const QStringList &fieldNames,
                   const QList<QVariant> &values) override
    {
        QStringList sets;
        for (int i = 0; i < fieldNames.size(); ++i)
            sets << QStringLiteral("%1 = ?%2").arg(quoteName(fieldNames[i])).arg(i + 1);
        Statement s(conn_->db, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                                   .arg(quoteName(table), sets.join(QLatin1String(", ")))
                                   .arg(fieldNames.size() + 1),
                    int(fieldNames.size() + 1));
        for (int i = 0; i < values.size(); ++i)
            s.bind(i + 1, values[i]);
        s.bind(int(values.size() + 1), qlonglong(*rowid));
        s.step();
        return sqlite3_changes(conn_->db) != 0;
    }

    // With no assigned fields the row takes every column's default through DEFAULT VALUES;
    // otherwise names and ?n marks pair up in the order given. The rowid comes back from
    // sqlite3_last_insert_rowid, and update uses it to read the new row.
    qint64 insertRow(const QString &table, const QStringList &fieldNames,
                     const QList<QVariant> &values) override
    {
        QString sql;
        if (fieldNames.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(table));
        } else {
            QStringList names, marks;
            for (int i = 0; i < fieldNames.size(); ++i) {
                names << quoteName(fieldNames[i]);
                marks << QStringLiteral("?%1").arg(i + 1);
            }
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoteName(table), names.join(QLatin1String(", ")),
                           marks.join(QLatin1String(", ")));
        }
        Statement s(conn_->db, sql, int(fieldNames.size()));
        for (int i = 0; i < values.size(); ++i)
            s.bind(i + 1, values[i]);
        s.step();
        return sqlite3_last_insert_rowid(conn_->db);
    }

    void deleteRow(const QString &table, qint64 rowid) override
    {
        Statement s(conn_->db, QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoteName(table)), 1);
        s.bind(1, qlonglong(rowid));
        s.step();
    }

    int find(const std::vector<ColumnInfo> &columns, const std::vector<Row> &rows,
             const QString &criteria, qsizetype from) override
    {
        // The criteria are SQL over the set's columns: each row's values stand in
        // as one-row subquery, named like the table they came from, so that
        // SQLite (with the file's collation for text) decides what matches.
        QStringList cols;
        QString alias = QStringLiteral("__nv_row");
        QString onlyTable;
        bool oneTable = true;
        for (size_t i = 0; i < columns.size(); ++i) {
            const ColumnInfo &info = columns[i];
            // Text columns take the connection's collation, so comparisons in the criteria match
            // and order text as the file does.
            QString expr = QStringLiteral("?%1").arg(i + 1);
            if (info.hasType && info.type == FieldType::Text)
                expr += QStringLiteral(" COLLATE ") + QLatin1String(detail::collationName(conn_->order));
            cols << expr + QStringLiteral(" AS ") + quoteName(info.name);
            if (!info.baseTable.isEmpty()) {
                if (onlyTable.isEmpty())
                    onlyTable = info.baseTable;
                else if (onlyTable.compare(info.baseTable, Qt::CaseInsensitive) != 0)
                    oneTable = false;
            }
        }
        // The subquery takes the table's name only when every column with a base table comes from
        // that one table, so criteria written as table.field resolve; with mixed tables or none it
        // stays __nv_row.
        if (oneTable && !onlyTable.isEmpty())
            alias = onlyTable;
        // A set with no columns still needs a valid select list.
        if (cols.isEmpty())
            cols << QStringLiteral("NULL");
        Statement s(conn_->db,
                    QStringLiteral("SELECT 1 FROM (SELECT %1) AS %2 WHERE (%3)")
                        .arg(cols.join(QLatin1String(", ")), quoteName(alias), translateJet(criteria)),
                    int(columns.size()));
        // One statement is prepared once and rebound for each row, from from (raised to 0 if
        // negative) to the end; reset after each step lets it run again. Returns the first
        // matching index, e.g. from 2 on a set whose rows 2 and 5 match gives 2, or -1 when none
        // match.
        for (qsizetype r = std::max<qsizetype>(from, 0); r < qsizetype(rows.size()); ++r) {
            const Row &row = rows[size_t(r)];
            for (qsizetype i = 0; i < row.values.size(); ++i)
                s.bind(int(i + 1), row.values[i]);
            const bool match = s.step();
            s.reset();
            if (match)
                return int(r);
        }
        return -1;
    }

private:
    std::shared_ptr<Connection> conn_;
    QString refreshSql_;
    int hidden_ = 0; // 1 when column 0 of the statement is the rowid
};

} // namespace

Recordset Recordset::open(std::shared_ptr<Connection> conn, const QString &source,
                          RecordsetType type)
{
    // Only a dynaset asks prepareSource for the hidden rowid column.
    PreparedSource p = prepareSource(conn->db, source, type == RecordsetType::Dynaset);
    auto store = std::make_unique<SqliteStore>(std::move(conn), p.refreshSql, p.hidden);
    LoadedSet set;
    // Column descriptions skip the hidden column, so infos line up index for index with each row's
    // values.
    set.columns = describeColumns(p.statement->get(), p.hidden);
    set.rows = store->loadRows(*p.statement);
    set.table = p.table;
    set.updatable = p.updatable;
    set.store = std::move(store);
    return fromLoaded(std::move(set));
}

Recordset Recordset::fromLoaded(LoadedSet set)
{
    auto r = std::make_unique<Recordset::Impl>();
    r->store = std::move(set.store);
    r->table = set.table;
    r->updatable = set.updatable;
    r->infos = std::move(set.columns);
    r->rows = std::move(set.rows);
    markWritable(*r);
    // An empty set starts at -1, where eof and bof both report true.
    r->pos = r->rows.empty() ? -1 : 0;
    return Recordset(std::move(r));
}

Recordset::Recordset() = default;
Recordset::Recordset(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Recordset::Recordset(Recordset &&) noexcept = default;
Recordset &Recordset::operator=(Recordset &&) noexcept = default;
Recordset::~Recordset() = default;

bool Recordset::eof() const
{
    const Impl &r = live(d);
    // Over a deleted row the set is neither at EOF nor at BOF, even when the hole was the last row
    // and pos equals count.
    return !r.onDeleted && (r.rows.empty() || r.pos >= r.count());
}

bool Recordset::bof() const
{
    const Impl &r = live(d);
    return !r.onDeleted && (r.rows.empty() || r.pos < 0);
}

void Recordset::moveFirst()
{
    Impl &r = live(d);
    if (r.rows.empty())
        raiseNoCurrent();
    r.moveTo(0);
}

void Recordset::moveLast()
{
    Impl &r = live(d);
    if (r.rows.empty())
        raiseNoCurrent();
    r.moveTo(r.count() - 1);
}

void Recordset::moveNext()
{
    Impl &r = live(d);
    // After remove, pos already names the following row, so moving next only clears the hole; if
    // the deleted row was the last, pos equals count and the set lands at EOF.
    if (r.onDeleted) {
        r.moveTo(r.pos); // the row behind the deleted one
        return;
    }
    if (eof())
        raiseNoCurrent();
    r.moveTo(r.pos + 1);
}

void Recordset::movePrevious()
{
    Impl &r = live(d);
    // From a hole, previous steps to pos - 1; e.g. deleting row 0 and moving previous lands at -1,
    // which is BOF.
    if (r.onDeleted) {
        r.moveTo(r.pos - 1);
        return;
    }
    if (bof())
        raiseNoCurrent();
    r.moveTo(r.pos - 1);
}

int Recordset::recordCount() const
{
    return int(live(d).count());
}

int Recordset::absolutePosition() const
{
    const Impl &r = live(d);
    return r.hasCurrent() ? int(r.pos) : -1;
}

void Recordset::setAbsolutePosition(int row)
{
    Impl &r = live(d);
    // Checked here because moveTo accepts any position.
    if (row < 0 || row >= r.count())
        raise(err::InvalidArgument, QStringLiteral("Invalid argument."));
    r.moveTo(row);
}

int Recordset::fieldCount() const
{
    return int(live(d).columns.size());
}

QStringList Recordset::fieldNames() const
{
    QStringList names;
    for (const Column &c : live(d).columns)
        names << c.info.name;
    return names;
}

ColumnInfo Recordset::column(int index) const
{
    const Impl &r = live(d);
    if (index < 0 || index >= int(r.columns.size()))
        raiseItemNotFound();
    return r.columns[size_t(index)].info;
}

int Recordset::fieldIndex(const QString &name) const
{
    return fieldIndexOf(live(d).infos, name);
}

QVariant Recordset::value(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        raiseItemNotFound();
    return value(i);
}

QVariant Recordset::value(int index) const
{
    Impl &r = live(d);
    if (index < 0 || index >= int(r.columns.size()))
        raiseItemNotFound();
    const Column &col = r.columns[size_t(index)];
    // While a row is being edited or added its fields read back what was
    // assigned, as the original's copy buffer did.
    if (r.mode != EditMode::None && col.writable && r.pending.contains(col.key))
        return fromStored(r.pending.value(col.key), col.info);
    // While adding, a field not yet assigned reads as null; otherwise current() raises when there
    // is no current row.
    if (r.mode == EditMode::Add)
        return {};
    return fromStored(r.current().values[index], col.info);
}

bool Recordset::updatable() const
{
    return live(d).updatable;
}

namespace {
void requireUpdatable(const Recordset::Impl &r)
{
    if (!r.updatable)
        raise(err::ReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
}
} // namespace

void Recordset::edit()
{
    Impl &r = live(d);
    requireUpdatable(r);
    // Called only for its check: editing needs a current row and raises without one before the
    // mode changes.
    r.current();
    r.leaveRow();
    r.mode = EditMode::Edit;
}

void Recordset::addNew()
{
    Impl &r = live(d);
    requireUpdatable(r);
    // Unlike edit, this needs no current row, so it works on an empty set or at EOF; any earlier
    // edit buffer is dropped.
    r.leaveRow();
    r.mode = EditMode::Add;
}

void Recordset::setValue(const QString &name, const QVariant &value)
{
    Impl &r = live(d);
    const int i = fieldIndex(name);
    if (i < 0)
        raiseItemNotFound();
    // Checks run in order: unknown name, then no edit in progress, then a column that cannot be
    // written.
    if (r.mode == EditMode::None)
        raiseNoEdit();
    const Column &col = r.columns[size_t(i)];
    if (!col.writable)
        raise(err::FieldNotUpdatable, QStringLiteral("Field cannot be updated."));
    // The value is converted to stored form once, here; assigning a field again replaces its value
    // but keeps its first place in pendingOrder.
    const QVariant stored = toStored(value, col.info);
    if (!r.pending.contains(col.key))
        r.pendingOrder << col.key;
    r.pending.insert(col.key, stored);
}

void Recordset::update()
{
    Impl &r = live(d);
    if (r.mode == EditMode::None)
        raiseNoEdit();
    // Field sizes are checked when the row is saved, as the original did; a
    // row that does not fit stays in the edit buffer for the caller to mend.
    QStringList fieldNames;
    QList<QVariant> values;
    // Each pending key is matched to its column to get the base field name in its own case and to
    // check text length; e.g. 12 characters assigned to a Text column of size 10 raise before
    // anything is written.
    for (const QString &key : std::as_const(r.pendingOrder)) {
        const QVariant &v = r.pending[key];
        for (const Column &col : r.columns) {
            if (col.key != key)
                continue;
            if (col.info.type == FieldType::Text && col.info.size > 0
                && v.typeId() == QMetaType::QString && v.toString().size() > col.info.size)
                raise(err::FieldTooSmall,
                      QStringLiteral("The field is too small to accept the amount of data you "
                                     "attempted to add. Try inserting or pasting less data."));
            fieldNames << col.info.baseField;
            break;
        }
        values << v;
    }

    RowStore &engine = r.engine();
    if (r.mode == EditMode::Edit) {
        Row &row = r.current();
        // An edit with nothing assigned writes nothing and only leaves edit mode.
        if (!fieldNames.isEmpty()) {
            if (!engine.updateRow(r.table, &row.rowid, fieldNames, values)) {
                r.leaveRow();
                raise(err::RecordDeleted, QStringLiteral("Record is deleted."));
            }
            Row fresh;
            // The row is read back after writing so it shows what the file now holds; if nothing
            // comes back, the old values stay in place.
            if (r.refetch(row.rowid, &fresh))
                row = fresh;
        }
        r.leaveRow();
        return;
    }

    const qint64 rowid = engine.insertRow(r.table, fieldNames, values);

    // The new row joins the set at its end, read back so that values the
    // engine gave it (the auto-increment key) are visible.
    Row fresh;
    // When the new row can't be read back, its values are built from the edit buffer, with null
    // for columns that are not writable.
    if (!r.refetch(rowid, &fresh)) {
        fresh.rowid = rowid;
        for (const Column &col : r.columns)
            fresh.values << (col.writable ? r.pending.value(col.key) : QVariant());
    }
    // A cursor at EOF or on an empty set moves to the new end and so stays at EOF; any other
    // cursor keeps its row, e.g. pos 1 of 3 stays 1 while the new row becomes index 3.
    const bool atEnd = r.pos >= r.count() || r.rows.empty();
    r.rows.push_back(fresh);
    if (atEnd && !r.onDeleted)
        r.pos = r.count();
    r.leaveRow();
}

void Recordset::cancelUpdate()
{
    Impl &r = live(d);
    if (r.mode == EditMode::None)
        raiseNoEdit();
    r.leaveRow();
}

void Recordset::remove()
{
    Impl &r = live(d);
    requireUpdatable(r);
    // The row must be current, so removing twice without moving raises the second time.
    const Row &row = r.current();
    r.engine().deleteRow(r.table, row.rowid);
    r.leaveRow();
    r.rows.erase(r.rows.begin() + r.pos);
    // The position stays on the hole until the cursor moves; pos now names
    // the row that followed.
    r.onDeleted = true;
}

Recordset::EditMode Recordset::editMode() const
{
    return live(d).mode;
}

void Recordset::findFirst(const QString &criteria)
{
    Impl &r = live(d);
    const int hit = r.find(criteria, 0);
    r.noMatch = hit < 0;
    // A miss sets noMatch and leaves the cursor where it was; a hit moves there and drops any
    // unsaved edit.
    if (hit >= 0)
        r.moveTo(hit);
}

void Recordset::findNext(const QString &criteria)
{
    Impl &r = live(d);
    // From a hole the search starts at pos itself, the row after the deleted one; otherwise at the
    // row after the current, so at BOF (-1) it starts at 0.
    const qsizetype from = r.onDeleted ? r.pos : r.pos + 1;
    const int hit = r.find(criteria, from);
    r.noMatch = hit < 0;
    if (hit >= 0)
        r.moveTo(hit);
}

bool Recordset::noMatch() const
{
    return live(d).noMatch;
}

void Recordset::close()
{
    // Dropping the store is what makes later calls raise through live; the rows stay in memory
    // until the set is destroyed.
    if (d)
        d->store.reset();
}

bool Recordset::isOpen() const
{
    return d && d->store;
}

} // namespace nv::db
