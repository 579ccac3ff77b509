/*
 * Loads a record set's rows from the server and pairs them with a PgStore that writes edits back.
 * openSet calls loadSet, which asks sourceOf for the SQL. A dynaset over one known table gets a
 * hidden first column holding each row's identity, either the identity field or the row's tid
 * packed into one number, plus a refresh query that selects one row by it. Values are converted by
 * storedValue, and describeColumns maps result columns back to schema fields through the table oid
 * and column number. PgStore uses the same Identity to refetch, update, insert and delete single
 * rows, and runs find on the server over the cached rows.
 */
#include "platform/PgRecordset.h"

#include "platform/PgDb.h"
#include "platform/SelectShape.h"

#include <cstdlib>
#include <functional>

namespace nv::db::pg {

namespace {

const QString RowidAlias = QStringLiteral("__nv_rowid");

bool isWhole(unsigned type) { return type == oid::Int2 || type == oid::Int4 || type == oid::Int8; }
// Numeric is read as a double, so digits beyond double precision are lost.
bool isReal(unsigned type) { return type == oid::Float4 || type == oid::Float8 || type == oid::Numeric; }

// The server's type of a column for a list of its values.
QString arrayType(unsigned type)
{
    // Float4 and Float8 both become double precision so that the 17-digit text from arrayLiteral
    // parses. Varchar, text, and any type not listed go as text[].
    switch (type) {
    case oid::Bool:
        return QStringLiteral("boolean[]");
    case oid::Int2:
        return QStringLiteral("smallint[]");
    case oid::Int4:
        return QStringLiteral("integer[]");
    case oid::Int8:
        return QStringLiteral("bigint[]");
    case oid::Float4:
    case oid::Float8:
        return QStringLiteral("double precision[]");
    case oid::Numeric:
        return QStringLiteral("numeric[]");
    case oid::Timestamp:
        return QStringLiteral("timestamp[]");
    default:
        return QStringLiteral("text[]");
    }
}

// Builds a PostgreSQL array literal of one column from row `from` on. Each non-null item is
// double-quoted with backslash and quote escaped, and null or invalid values become a bare NULL,
// so 3, null and a"b give {"3",NULL,"a\"b"}.
QString arrayLiteral(const std::vector<detail::StoredRow> &rows, qsizetype from, int column)
{
    QStringList items;
    for (qsizetype r = from; r < qsizetype(rows.size()); ++r) {
        const QVariant &v = rows[size_t(r)].values[column];
        if (v.isNull() || !v.isValid()) {
            items << QStringLiteral("NULL");
            continue;
        }
        // Seventeen significant digits let a double round-trip exactly.
        QString t = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString();
        t.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        items << u'"' + t + u'"';
    }
    return u'{' + items.join(u',') + u'}';
}

// How a row of a table is known: its auto-increment key, or else where it
// lies (the row's tid, block and slot in one number), which an update moves.
struct Identity {
    QString table;
    QString key; // the identity field; empty for the tid

    QString of(const QString &qualifier) const
    {
        const QString q = qualifier.isEmpty() ? QString() : qualifier + u'.';
        if (!key.isEmpty())
            return q + quoted(key);
        // arg fills all four %1 markers. The tid text "(block,slot)" is cast to a point and packed
        // as block*65536+slot, so (3,7) gives 196615. Slot numbers are 16-bit, so the packing
        // never collides.
        return QStringLiteral("((%1ctid::text::point)[0]::bigint * 65536 + (%1ctid::text::point)[1]::bigint)").arg(q);
    }
    QString is(const QString &qualifier, int param) const
    {
        if (!key.isEmpty())
            return QStringLiteral("%1 = $%2").arg(of(qualifier)).arg(param);
        const QString q = qualifier.isEmpty() ? QString() : qualifier + u'.';
        // Reverses the packing: 196615/65536 is 3 and 196615%65536 is 7, giving '(3,7)'::tid. arg
        // fills both $%2 markers, and the doubled percent is turned into SQL's modulo afterwards.
        return QStringLiteral("%1ctid = ('(' || ($%2::bigint / 65536) || ',' || ($%2::bigint %% 65536) || ')')::tid")
            .arg(q)
            .arg(param)
            .replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
};

// A table without an auto-increment field is known by its tid.
Identity identityOf(const TableInfo &t) { return Identity{t.name, t.identity >= 0 ? t.fields[t.identity].name : QString()}; }

class PgStore : public detail::RowStore {
public:
    PgStore(std::shared_ptr<Connection> c, Identity id, QString refreshSql, std::vector<unsigned> types)
        : c_(std::move(c)), id_(std::move(id)), refreshSql_(std::move(refreshSql)), types_(std::move(types))
    {
    }

    bool isAutoIncrement(const QString &table, const QString &field) override
    {
        const TableInfo *t = c_->table(table);
        return t && t->identity >= 0 && t->fields[t->identity].name.compare(field, Qt::CaseInsensitive) == 0;
    }

    bool refetch(qint64 rowid, detail::StoredRow *out) override
    {
        // The refresh query takes the identity as $1 and returns it in column 0, hence hidden 1.
        // No rows means the row is gone, or under a tid identity that it has moved.
        Result r = c_->run(refreshSql_, {QVariant(qlonglong(rowid))});
        if (r.rows() == 0)
            return false;
        *out = rowOf(r, 0, 1);
        return true;
    }

    bool updateRow(const QString &table, qint64 *rowid, const QStringList &fields, const QList<QVariant> &values) override
    {
        QStringList sets;
        for (int i = 0; i < fields.size(); ++i)
            sets << QStringLiteral("%1 = $%2").arg(quoted(fields[i])).arg(i + 1);
        QList<QVariant> params = values;
        // The identity is the last parameter: two fields use $1 and $2, and the identity is $3.
        params << qlonglong(*rowid);
        Result r = c_->run(
            QStringLiteral("UPDATE %1 SET %2 WHERE %3 RETURNING %4")
                .arg(quoted(table), sets.join(QLatin1String(", ")), id_.is(QString(), int(params.size())), id_.of(QString())),
            params);
        if (r.rows() == 0)
            return false;
        *rowid = r.text(0, 0).toLongLong();
        return true;
    }

    qint64 insertRow(const QString &table, const QStringList &fields, const QList<QVariant> &values) override
    {
        QString sql;
        if (fields.isEmpty()) {
            // With no fields given, every column takes its default.
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table));
        } else {
            QStringList names, marks;
            for (int i = 0; i < fields.size(); ++i) {
                names << quoted(fields[i]);
                marks << QStringLiteral("$%1").arg(i + 1);
            }
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoted(table), names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        }
        // The new row's identity comes back through RETURNING and becomes its rowid.
        Result r = c_->run(sql + QStringLiteral(" RETURNING ") + id_.of(QString()), values);
        return r.text(0, 0).toLongLong();
    }

    void deleteRow(const QString &table, qint64 rowid) override
    {
        c_->run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(table), id_.is(QString(), 1)), {QVariant(qlonglong(rowid))});
    }

    // The rows from `from` on go to the server in one statement, as lists
    // unnested into rows named like the set's columns, so that the server
    // (with the log's text order) decides what matches.
    int find(const std::vector<ColumnInfo> &columns, const std::vector<detail::StoredRow> &rows, const QString &criteria,
             qsizetype from) override
    {
        // A negative start is clamped, and a start past the end answers -1 without a query.
        from = std::max<qsizetype>(from, 0);
        if (from >= qsizetype(rows.size()))
            return -1;
        QStringList lists{QStringLiteral("$1::bigint[]")};
        QStringList named{QStringLiteral("n AS __nv_n")};
        QStringList unnamed{QStringLiteral("n")};
        QList<QVariant> params;
        QStringList numbers;
        for (qsizetype r = from; r < qsizetype(rows.size()); ++r)
            numbers << QString::number(r);
        // $1 holds the absolute row numbers, so min(__nv_n) is an index into rows, not relative to
        // `from`. With from=5 and three rows left it is {5,6,7}.
        params << u'{' + numbers.join(u',') + u'}';
        QString onlyTable;
        bool oneTable = true;
        for (size_t i = 0; i < columns.size(); ++i) {
            const ColumnInfo &info = columns[i];
            const QString c = QStringLiteral("c%1").arg(i);
            // Column i goes in $(i+2), cast by the type the column had in the result.
            lists << QStringLiteral("$%1::%2").arg(i + 2).arg(arrayType(types_[i]));
            unnamed << c;
            const bool text = info.hasType && info.type == FieldType::Text;
            // Text columns carry the log's collation, so comparisons in the criteria use Hebrew
            // order with case ignored.
            named << c + (text ? QStringLiteral(" COLLATE ") + TextCollation : QString()) + QStringLiteral(" AS ")
                    + quoted(info.name);
            params << arrayLiteral(rows, from, int(i));
            if (!info.baseTable.isEmpty()) {
                if (onlyTable.isEmpty())
                    onlyTable = info.baseTable;
                else if (onlyTable.compare(info.baseTable, Qt::CaseInsensitive) != 0)
                    oneTable = false;
            }
        }
        // When every column that has a base table shares one table, the derived table takes that
        // table's name, so criteria qualified with it still resolve; otherwise the neutral alias
        // is used.
        const QString alias = oneTable && !onlyTable.isEmpty() ? onlyTable : QStringLiteral("__nv_row");
        Result r = c_->run(QStringLiteral("SELECT min(__nv_n) FROM (SELECT %1 FROM unnest(%2) AS __nv_u(%3)) AS %4 "
                                          "WHERE (%5)")
                               .arg(named.join(QLatin1String(", ")), lists.join(QLatin1String(", ")),
                                    unnamed.join(QLatin1String(", ")), quoted(alias), c_->translate(criteria)),
                           params);
        // min over no matches is NULL, reported as -1.
        return r.isNull(0, 0) ? -1 : r.text(0, 0).toInt();
    }

    // With hidden 1 the first column is the rowid, read from its text; with hidden 0 rowid keeps
    // its default. Values start after the hidden column.
    static detail::StoredRow rowOf(const Result &r, int row, int hidden)
    {
        detail::StoredRow out;
        if (hidden)
            out.rowid = r.text(row, 0).toLongLong();
        for (int i = hidden; i < r.columns(); ++i)
            out.values << storedValue(r, row, i);
        return out;
    }

private:
    std::shared_ptr<Connection> c_;
    Identity id_;
    QString refreshSql_;
    std::vector<unsigned> types_;
};

struct Source {
    QString sql;
    QString refreshSql;
    const TableInfo *table = nullptr;
    QString qualifier;
};

// A dynaset over one table reads each row's identity in a hidden first
// column; anything else is read as it is, and stays read-only.
Source sourceOf(Connection &c, const QString &source, bool dynaset)
{
    QString name = source.trimmed();
    // Brackets are stripped so a bracketed table name still finds the table; the lookup ignores
    // case.
    if (name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    Source s;
    if (const TableInfo *t = c.table(name)) {
        s.sql = QStringLiteral("SELECT * FROM %1").arg(quoted(t->name));
        if (dynaset) {
            const Identity id = identityOf(*t);
            s.table = t;
            // The hidden identity column comes first, matching hidden 1 in rowOf.
            s.sql = QStringLiteral("SELECT %1 AS %2, * FROM %3").arg(id.of(QString()), RowidAlias, quoted(t->name));
            s.refreshSql =
                QStringLiteral("SELECT %1, * FROM %2 WHERE %3").arg(id.of(QString()), quoted(t->name), id.is(QString(), 1));
        }
        return s;
    }
    // Anything other than a table name is translated Jet text. Only a dynaset is analysed, and
    // only a single table known to the schema gets an identity; everything else is returned
    // read-only.
    s.sql = c.translate(source);
    const detail::SelectShape shape = dynaset ? detail::analyzeSelect(s.sql) : detail::SelectShape{};
    const TableInfo *t = shape.singleTable ? c.table(shape.tableName) : nullptr;
    if (!t)
        return s;
    const Identity id = identityOf(*t);
    const QString idExpr = id.of(shape.qualifier);
    const QString list = s.sql.mid(shape.listStart, shape.listEnd - shape.listStart);
    const QString from = s.sql.mid(shape.fromStart, shape.fromEnd - shape.fromStart);
    // The select list and FROM text are cut by the shape's offsets. This must happen before s.sql
    // is rewritten below, because those offsets refer to the unmodified text.
    s.refreshSql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4").arg(idExpr, list, from, id.is(shape.qualifier, 1));
    // The identity expression is spliced in at the start of the select list.
    s.sql = s.sql.left(shape.listStart) + idExpr + QStringLiteral(" AS %1, ").arg(RowidAlias) + s.sql.mid(shape.listStart);
    s.table = t;
    return s;
}

detail::LoadedSet loadSet(const std::shared_ptr<Connection> &c, const QString &source, bool dynaset)
{
    Source s = sourceOf(*c, source, dynaset);
    Result r;
    try {
        r = c->run(s.sql);
    } catch (const Error &) {
        if (!s.table)
            throw;
        // A view or anything else without row identities: read-only. The
        // text itself is judged again, with its own error.
        s = sourceOf(*c, source, false);
        r = c->run(s.sql);
    }
    // The hidden column is left out of the columns, the types and the values alike, keeping types
    // aligned with find's column numbers.
    const int hidden = s.table ? 1 : 0;
    detail::LoadedSet set;
    set.columns = describeColumns(*c, r, hidden);
    std::vector<unsigned> types;
    for (int i = hidden; i < r.columns(); ++i)
        types.push_back(r.type(i));
    set.rows.reserve(size_t(r.rows()));
    for (int row = 0; row < r.rows(); ++row)
        set.rows.push_back(PgStore::rowOf(r, row, hidden));
    if (s.table) {
        set.table = s.table->name;
        set.updatable = true;
    }
    // A read-only set gets an empty Identity and no refresh query.
    set.store = std::make_unique<PgStore>(c, s.table ? identityOf(*s.table) : Identity{}, s.refreshSql, std::move(types));
    return set;
}

} // namespace

std::vector<ColumnInfo> describeColumns(const Connection &c, const Result &r, int hidden)
{
    std::vector<ColumnInfo> columns;
    for (int i = hidden; i < r.columns(); ++i) {
        ColumnInfo info;
        info.name = r.name(i);
        // An expression column (table oid 0), or a table missing from the schema, gets only its
        // name, with hasType false.
        const TableInfo *t = r.table(i) ? c.tableByOid(r.table(i)) : nullptr;
        if (const FieldDef *f = t ? t->field(r.tableColumn(i)) : nullptr) {
            info.baseTable = t->name;
            info.baseField = f->name;
            info.type = f->type;
            info.size = f->size;
            info.hasType = true;
        }
        columns.push_back(info);
    }
    return columns;
}

QVariant storedValue(const Result &r, int row, int column)
{
    if (r.isNull(row, column))
        return {};
    const unsigned type = r.type(column);
    // libpq's text-format values end in a nul, so strtoll and strtod can read raw directly.
    const char *raw = r.bytes(row, column).data();
    // Booleans arrive as 't' or 'f' and are stored as 1 or 0. Timestamps and all other types fall
    // through to text.
    if (type == oid::Bool)
        return qlonglong(raw[0] == 't' ? 1 : 0);
    if (isWhole(type))
        return qlonglong(std::strtoll(raw, nullptr, 10));
    if (isReal(type))
        return std::strtod(raw, nullptr);
    return r.text(row, column);
}

StoredField storedField(const Result &r, int row, int column)
{
    StoredField f;
    if (r.isNull(row, column))
        return f;
    const unsigned type = r.type(column);
    const QByteArrayView raw = r.bytes(row, column);
    if (type == oid::Bool) {
        f.stored = StoredField::Class::Integer;
        f.integer = raw.front() == 't' ? 1 : 0;
    } else if (isWhole(type)) {
        f.stored = StoredField::Class::Integer;
        f.integer = std::strtoll(raw.data(), nullptr, 10);
    } else if (isReal(type)) {
        f.stored = StoredField::Class::Real;
        f.real = std::strtod(raw.data(), nullptr);
    } else {
        f.stored = StoredField::Class::Text;
        // The text is a view into the result's bytes and is valid only while r lives.
        f.text = raw;
    }
    return f;
}

detail::LoadedSet openSet(const std::shared_ptr<Connection> &c, const QString &source, bool dynaset)
{
    try {
        return loadSet(c, source, dynaset);
    } catch (const Error &e) {
        // A table or field another desk has added since the schema was read.
        if (e.number() != err::EngineFailure)
            throw;
        // Only an engine failure may stem from names another desk added. The schema is reread, and
        // if the name map is unchanged the original error is rethrown; otherwise the load is tried
        // once more and any second failure propagates.
        const NameMap before = c->names;
        c->readSchema();
        if (c->names == before)
            throw;
    }
    return loadSet(c, source, dynaset);
}

} // namespace nv::db::pg
