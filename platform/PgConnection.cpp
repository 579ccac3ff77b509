#include "platform/PgConnection.h"

#include "platform/LogLocation.h"
#include "platform/SqliteValues.h"

#include <libpq-fe.h>
#include <poll.h>

#include <chrono>
#include <map>
#include <mutex>
#include <utility>

namespace nv::db::pg {

namespace {

const QString DuplicateText =
    QStringLiteral("The changes you requested to the table were not successful because they would create "
                   "duplicate values in the index, primary key, or relationship. Change the data in the field "
                   "or fields that contain duplicate data, remove the index, or redefine the index to permit "
                   "duplicate entries and try again.");

[[noreturn]] void raiseUnreachable(const QString &shown, const char *why)
{
    QString reason = QString::fromUtf8(why).trimmed();
    throw Error(err::ServerUnreachable,
                QStringLiteral("לא ניתן להתחבר לשרת יומן המשלוחים %1.").arg(shown)
                    + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason));
}

QString sqlState(PGresult *r)
{
    const char *s = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return s ? QString::fromLatin1(s) : QString();
}

[[noreturn]] void raiseFailure(Connection &c, PGresult *r)
{
    if (PQstatus(c.conn) == CONNECTION_BAD)
        raiseUnreachable(c.shown, PQerrorMessage(c.conn));
    const QString state = sqlState(r);
    if (state == QLatin1String("23505"))
        throw Error(err::DuplicateKey, DuplicateText);
    if (state == QLatin1String("22001"))
        throw Error(err::FieldTooSmall,
                    QStringLiteral("The field is too small to accept the amount of data you "
                                   "attempted to add. Try inserting or pasting less data."));
    const char *primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString text = QString::fromUtf8(primary ? primary : PQerrorMessage(c.conn)).trimmed();
    if (state == QLatin1String("42P07"))
        throw Error(err::TableExists, text);
    if (state == QLatin1String("42701"))
        throw Error(err::FieldAlreadyDefined, text);
    throw Error(err::EngineFailure, text);
}

QByteArray storedText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double)
        return QByteArray::number(v.toDouble(), 'g', 17);
    return v.toString().toUtf8();
}

FieldDef fieldOf(const QString &name, const QString &type, int length, bool identity)
{
    FieldDef f;
    f.name = name;
    if (type == QLatin1String("boolean"))
        f.type = FieldType::Boolean;
    else if (type == QLatin1String("smallint"))
        f.type = FieldType::Integer;
    else if (type == QLatin1String("integer") || type == QLatin1String("bigint"))
        f.type = FieldType::Long;
    else if (type == QLatin1String("double precision") || type == QLatin1String("real"))
        f.type = FieldType::Double;
    else if (type.startsWith(QLatin1String("timestamp")) || type == QLatin1String("date"))
        f.type = FieldType::Date;
    else
        f.type = FieldType::Text;
    f.size = f.type == FieldType::Text ? (length > 0 ? length : 255) : 0;
    f.autoIncrement = identity;
    return f;
}

} // namespace

Result &Result::operator=(Result &&o) noexcept
{
    std::swap(r_, o.r_);
    return *this;
}
Result::~Result() { PQclear(r_); }
int Result::rows() const { return PQntuples(r_); }
int Result::columns() const { return PQnfields(r_); }
bool Result::isNull(int row, int column) const { return PQgetisnull(r_, row, column) != 0; }
QByteArrayView Result::bytes(int row, int column) const
{
    return QByteArrayView(PQgetvalue(r_, row, column), PQgetlength(r_, row, column));
}
QString Result::text(int row, int column) const { return QString::fromUtf8(bytes(row, column)); }
unsigned Result::type(int column) const { return PQftype(r_, column); }
unsigned Result::table(int column) const { return PQftable(r_, column); }
int Result::tableColumn(int column) const { return PQftablecol(r_, column); }
QString Result::name(int column) const { return QString::fromUtf8(PQfname(r_, column)); }
bool Result::hasRows() const { return PQresultStatus(r_) == PGRES_TUPLES_OK; }
int Result::affected() const { return QByteArray(PQcmdTuples(r_)).toInt(); }

const FieldDef *TableInfo::field(int number) const
{
    const qsizetype i = numbers.indexOf(number);
    return i < 0 ? nullptr : &fields[i];
}

Connection::~Connection() { PQfinish(conn); }

bool Connection::inTransaction() const { return PQtransactionStatus(conn) != PQTRANS_IDLE; }

namespace {

// A statement's values as libpq takes them: text in the stored form, Null as Null.
struct Values {
    std::vector<QByteArray> texts;
    std::vector<const char *> params;

    explicit Values(const QList<QVariant> &values)
    {
        texts.reserve(size_t(values.size()));
        for (const QVariant &v : values) {
            if (v.isNull() || !v.isValid()) {
                params.push_back(nullptr);
                continue;
            }
            texts.push_back(storedText(v));
            params.push_back(texts.back().constData());
        }
    }
    int count() const { return int(params.size()); }
};

bool succeeded(const Result &r)
{
    const ExecStatusType status = PQresultStatus(r.get());
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

bool send(pg_conn *conn, const QByteArray &sql, const Values &v)
{
    return PQsendQueryParams(conn, sql.constData(), v.count(), nullptr, v.params.data(), nullptr, nullptr, 0) == 1;
}

// The results of `count` statements sent in one pipeline, up to its sync.
std::vector<Result> pipelineResults(pg_conn *conn, int count)
{
    std::vector<Result> results(static_cast<size_t>(count));
    for (Result &last : results)
        while (PGresult *r = PQgetResult(conn))
            last = Result(r);
    // The sync's own result; nothing follows it.
    while (PGresult *r = PQgetResult(conn)) {
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync)
            break;
    }
    return results;
}

} // namespace

Result Connection::direct(const QString &sql, const QList<QVariant> &values)
{
    const Values v(values);
    Result r(PQexecParams(conn, sql.toUtf8().constData(), v.count(), nullptr, v.params.data(), nullptr, nullptr, 0));
    if (!succeeded(r))
        raiseFailure(*this, r.get());
    return r;
}

Result Connection::directScript(const char *sql)
{
    Result r(PQexec(conn, sql));
    if (!succeeded(r))
        raiseFailure(*this, r.get());
    return r;
}

Result Connection::run(const QString &sql, const QList<QVariant> &values)
{
    if (!inTransaction())
        return direct(sql, values);
    // The server gives up a whole transaction on one failed statement; the
    // desk's callers, like the file engine, go on after a refused row. The
    // savepoint, the statement and its release go in one round trip.
    static const QByteArray mark = "SAVEPOINT nv_statement", release = "RELEASE SAVEPOINT nv_statement";
    const Values none({}), v(values);
    const bool sent = PQenterPipelineMode(conn) == 1 && send(conn, mark, none) && send(conn, sql.toUtf8(), v)
                      && send(conn, release, none) && PQpipelineSync(conn) == 1;
    std::vector<Result> results = sent ? pipelineResults(conn, 3) : std::vector<Result>(3);
    PQexitPipelineMode(conn);
    if (!sent)
        raiseFailure(*this, nullptr);
    if (!succeeded(results[0]))
        raiseFailure(*this, results[0].get());
    if (succeeded(results[1]) && succeeded(results[2]))
        return std::move(results[1]);
    try {
        raiseFailure(*this, (succeeded(results[1]) ? results[2] : results[1]).get());
    } catch (...) {
        if (PQstatus(conn) == CONNECTION_OK)
            PQclear(PQexec(conn, "ROLLBACK TO SAVEPOINT nv_statement; RELEASE SAVEPOINT nv_statement"));
        throw;
    }
}

Result Connection::runJet(const QString &jet)
{
    try {
        return run(translate(jet));
    } catch (const Error &e) {
        if (e.number() != err::EngineFailure)
            throw;
        const NameMap before = names;
        readSchema();
        if (names == before)
            throw;
    }
    return run(translate(jet));
}

void Connection::readSchema()
{
    // Only the log's own schema: other tables of the database stay unseen.
    Result r = direct(QStringLiteral("SELECT c.oid, c.relname, a.attnum, a.attname, format_type(a.atttypid, NULL), "
                                     "CASE WHEN a.atttypmod > 4 AND a.atttypid = 1043 THEN a.atttypmod - 4 ELSE 0 END, "
                                     "a.attidentity <> '' "
                                     "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
                                     "WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r', 'v', 'p') "
                                     "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY c.oid, a.attnum"),
                      {});
    tables.clear();
    names.clear();
    for (int i = 0; i < r.rows(); ++i) {
        const unsigned tableOid = r.text(i, 0).toUInt();
        if (tables.empty() || tables.back().oid != tableOid) {
            tables.push_back(TableInfo{tableOid, r.text(i, 1), {}, {}, -1});
            names.insert(tables.back().name.toLower(), tables.back().name);
        }
        TableInfo &t = tables.back();
        const bool identity = r.text(i, 6) == QLatin1String("t");
        if (identity)
            t.identity = int(t.fields.size());
        t.fields << fieldOf(r.text(i, 3), r.text(i, 4), r.text(i, 5).toInt(), identity);
        t.numbers << r.text(i, 2).toInt();
        names.insert(t.fields.last().name.toLower(), t.fields.last().name);
    }
}

const TableInfo *Connection::table(const QString &name) const
{
    for (const TableInfo &t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const TableInfo *Connection::tableByOid(unsigned tableOid) const
{
    for (const TableInfo &t : tables)
        if (t.oid == tableOid)
            return &t;
    return nullptr;
}

namespace {

std::unique_ptr<Connection> logOn(const QString &location)
{
    auto c = std::make_unique<Connection>();
    c->shown = displayLocation(location);
    // The location's own settings come last and win; a server that does not
    // answer is given up after a while instead of hanging the desk.
    const QByteArray dbname = location.trimmed().toUtf8();
    // No GSS-encrypted transport unless the location asks for it: on a
    // warehouse network it only costs a round of Kerberos probing per connection.
    const char *keys[] = {"connect_timeout", "client_encoding", "gssencmode", "dbname", nullptr};
    const char *values[] = {"10", "UTF8", "disable", dbname.constData(), nullptr};
    c->conn = PQconnectdbParams(keys, values, 1);
    if (!c->conn || PQstatus(c->conn) != CONNECTION_OK)
        raiseUnreachable(c->shown, c->conn ? PQerrorMessage(c->conn) : "");
    // The server's notices ("already exists, skipping") are not for the
    // clerk, and a headless run's standard error carries only the desk's own.
    PQsetNoticeProcessor(c->conn, [](void *, const char *) {}, nullptr);
    // Dates as the file keeps them, doubles to their last digit, whatever
    // the server's own settings say.
    PQclear(PQexec(c->conn, "SET DateStyle TO ISO, MDY; SET extra_float_digits TO 1; "
                            "SET standard_conforming_strings TO on"));
    return c;
}

// A log closed and opened again at once (a label run numbers document after
// document, each through an open of its own) takes the connection the last
// close left instead of a new server process and logon every time. Only a
// connection that is whole, outside any transaction and quiet is kept, and
// only for a few seconds: one the server has written to or closed since
// (shutting down, the database dropped) is given up for a new one.
constexpr auto KeptFor = std::chrono::seconds(10);
constexpr size_t KeptPerLocation = 2;

struct Kept {
    std::unique_ptr<Connection> c;
    std::chrono::steady_clock::time_point since;
};

bool keepingEnded = false; // the process is exiting: every close closes

struct KeptConnections {
    std::mutex lock;
    std::map<QString, std::vector<Kept>> byLocation;
    ~KeptConnections() { keepingEnded = true; }
};

KeptConnections &kept()
{
    static KeptConnections k;
    return k;
}

bool idleAndQuiet(const Connection &c)
{
    if (PQstatus(c.conn) != CONNECTION_OK || PQtransactionStatus(c.conn) != PQTRANS_IDLE)
        return false;
    pollfd p{PQsocket(c.conn), POLLIN, 0};
    return p.fd >= 0 && ::poll(&p, 1, 0) == 0;
}

std::unique_ptr<Connection> takeKept(const QString &location)
{
    std::vector<Kept> stale; // closed once the lock is let go
    if (keepingEnded)
        return {};
    std::lock_guard<std::mutex> hold(kept().lock);
    const auto found = kept().byLocation.find(location);
    if (found == kept().byLocation.end())
        return {};
    const auto now = std::chrono::steady_clock::now();
    for (std::vector<Kept> &list = found->second; !list.empty();) {
        Kept k = std::move(list.back());
        list.pop_back();
        if (now - k.since <= KeptFor && idleAndQuiet(*k.c))
            return std::move(k.c);
        stale.push_back(std::move(k));
    }
    return {};
}

void keepOrClose(Connection *closed, const QString &location)
{
    std::unique_ptr<Connection> c(closed); // closed after the lock is let go, unless kept
    if (keepingEnded || !idleAndQuiet(*c))
        return;
    std::lock_guard<std::mutex> hold(kept().lock);
    std::vector<Kept> &list = kept().byLocation[location];
    if (list.size() < KeptPerLocation)
        list.push_back(Kept{std::move(c), std::chrono::steady_clock::now()});
}

} // namespace

std::shared_ptr<Connection> connect(const QString &location)
{
    std::unique_ptr<Connection> c = takeKept(location);
    if (c) {
        try {
            c->readSchema();
        } catch (const Error &) {
            c.reset(); // gone in the meantime: a new logon says why, if it fails
        }
    }
    if (!c) {
        c = logOn(location);
        c->readSchema();
    }
    return std::shared_ptr<Connection>(c.release(), [location](Connection *used) { keepOrClose(used, location); });
}

void ensureCollation(Connection &c)
{
    try {
        c.run(QStringLiteral("CREATE COLLATION IF NOT EXISTS %1 (provider = icu, "
                             "locale = 'he-IL-u-ks-level2', deterministic = false)")
                  .arg(TextCollation));
    } catch (const Error &e) {
        // Two desks defining it at once: the other one's is as good.
        if (e.number() != err::DuplicateKey)
            throw;
    }
}

} // namespace nv::db::pg
