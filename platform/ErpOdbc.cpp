#include "platform/ErpOdbc.h"

#include "platform/ErpEngine.h"

#include <QDateTime>
#include <QStringList>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <limits>
#include <mutex>
#include <vector>

namespace nv::erp {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t),
              "texts travel as UTF-16: unixODBC must be built with a 16-bit SQLWCHAR");

namespace {

using detail::integerValue;
using detail::Kind;
using detail::raise;

class OdbcHandle {
public:
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : type_(type)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &h_)))
            h_ = SQL_NULL_HANDLE;
    }
    OdbcHandle(const OdbcHandle &) = delete;
    OdbcHandle &operator=(const OdbcHandle &) = delete;
    ~OdbcHandle()
    {
        if (h_ != SQL_NULL_HANDLE)
            SQLFreeHandle(type_, h_);
    }

    SQLHANDLE get() const { return h_; }
    SQLSMALLINT type() const { return type_; }
    explicit operator bool() const { return h_ != SQL_NULL_HANDLE; }

private:
    SQLSMALLINT type_;
    SQLHANDLE h_ = SQL_NULL_HANDLE;
};

SQLWCHAR *wide(const QString &text)
{
    return const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(text.utf16()));
}

QString fromWide(const SQLWCHAR *text, qsizetype length)
{
    return QString(reinterpret_cast<const QChar *>(text), length);
}

// A failure of the driver. `linkLost` when the connection itself is gone
// (SQLSTATE class 08): the one failure a fresh connection may mend.
struct OdbcFailure : Error {
    OdbcFailure(const QString &text, bool lost) : Error(err::ErpFailure, text), linkLost(lost) {}
    bool linkLost;
};

// Every record the driver manager and driver left, so that the clerk sees
// the server's own reason and not only the generic first line.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle, QString *firstState)
{
    QStringList messages;
    if (handle == SQL_NULL_HANDLE)
        return QString();
    for (SQLSMALLINT record = 1; record <= 64; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        std::vector<SQLWCHAR> text(1024);
        SQLRETURN rc = SQLGetDiagRecW(type, handle, record, state, &native, text.data(),
                                      SQLSMALLINT(text.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(text.size())) {
            text.resize(size_t(length) + 1);
            rc = SQLGetDiagRecW(type, handle, record, state, &native, text.data(),
                                SQLSMALLINT(text.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        if (record == 1)
            *firstState = fromWide(state, 5);
        const qsizetype n = std::min<qsizetype>(length, qsizetype(text.size()) - 1);
        const QString message = fromWide(text.data(), n).trimmed();
        if (!message.isEmpty())
            messages.append(message);
    }
    return messages.join(QLatin1Char('\n'));
}

void check(SQLRETURN rc, const OdbcHandle &handle, const char *call)
{
    if (SQL_SUCCEEDED(rc))
        return;
    QString state;
    QString text = diagnostics(handle.type(), handle.get(), &state);
    if (text.isEmpty())
        text = QStringLiteral("%1 failed (ODBC return code %2) without a diagnostic record.")
                   .arg(QLatin1String(call))
                   .arg(int(rc));
    throw OdbcFailure(text, state.startsWith(QLatin1String("08")));
}

Kind odbcKind(SQLSMALLINT type)
{
    switch (type) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
        return Kind::Integer;
    case SQL_BIGINT:
        return Kind::BigInt;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
        return Kind::Double;
    case SQL_BIT:
        return Kind::Bool;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return Kind::Date;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return Kind::Timestamp;
    default:
        return Kind::Text;
    }
}

// The process's one ODBC environment, made with the driver manager's
// connection pooling switched on: a connection that a routine closes stays
// open in the pool, and the next routine opening the same connection string
// takes it again instead of logging on anew. A driver pools only when its
// odbcinst.ini entry gives a CPTimeout (scripts/install-deps writes one).
std::shared_ptr<OdbcHandle> sharedEnvironment()
{
    static std::mutex lock;
    static std::shared_ptr<OdbcHandle> env;
    const std::lock_guard<std::mutex> guard(lock);
    if (env)
        return env;
    SQLSetEnvAttr(SQL_NULL_HANDLE, SQL_ATTR_CONNECTION_POOLING,
                  reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_CP_ONE_PER_DRIVER)), SQL_IS_UINTEGER);
    auto made = std::make_shared<OdbcHandle>(SQLSMALLINT(SQL_HANDLE_ENV), SQLHANDLE(SQL_NULL_HANDLE));
    if (!*made)
        raise(QStringLiteral("The ODBC driver manager could not allocate an environment."));
    check(SQLSetEnvAttr(made->get(), SQL_ATTR_ODBC_VERSION,
                        reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
          *made, "SQLSetEnvAttr");
    env = std::move(made);
    return env;
}

// One logged-on connection handle.
class Link {
public:
    Link(const QString &connectionString, Timeouts timeouts)
        : env_(sharedEnvironment()), dbc_(SQL_HANDLE_DBC, env_->get())
    {
        if (!dbc_)
            check(SQL_ERROR, *env_, "SQLAllocHandle");
        // A driver that cannot limit the wait says so here; the open itself
        // is still worth trying, so these two answers are not errors.
        const auto connect =
            reinterpret_cast<SQLPOINTER>(SQLULEN(detail::clampSeconds(timeouts.connectSeconds)));
        SQLSetConnectAttrW(dbc_.get(), SQL_ATTR_LOGIN_TIMEOUT, connect, SQL_IS_UINTEGER);
        SQLSetConnectAttrW(dbc_.get(), SQL_ATTR_CONNECTION_TIMEOUT, connect, SQL_IS_UINTEGER);

        if (connectionString.size() > std::numeric_limits<SQLSMALLINT>::max())
            raise(QStringLiteral("The connection string is too long."));
        SQLSMALLINT outLength = 0;
        check(SQLDriverConnectW(dbc_.get(), nullptr, wide(connectionString),
                                SQLSMALLINT(connectionString.size()), nullptr, 0, &outLength,
                                SQL_DRIVER_NOPROMPT),
              dbc_, "SQLDriverConnect");
        connected_ = true;
    }
    // The driver's own word that the server is gone (its diagnostic
    // states vary: "08S01", or the server's "57P01" for a shutdown).
    bool dead() const
    {
        SQLUINTEGER dead = SQL_CD_FALSE;
        return SQL_SUCCEEDED(SQLGetConnectAttrW(dbc_.get(), SQL_ATTR_CONNECTION_DEAD, &dead, SQL_IS_UINTEGER, nullptr))
               && dead == SQL_CD_TRUE;
    }

    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;
    ~Link()
    {
        // Back into the pool, or closed when the driver does not pool.
        if (connected_)
            SQLDisconnect(dbc_.get());
    }

    Recordset query(const QString &sql, int commandSeconds)
    {
        OdbcHandle stmt(SQL_HANDLE_STMT, dbc_.get());
        if (!stmt)
            check(SQL_ERROR, dbc_, "SQLAllocHandle");
        // Without a limit asked for, the driver's own default (none) holds and
        // a driver that cannot limit queries still runs them.
        if (commandSeconds > 0)
            check(SQLSetStmtAttrW(stmt.get(), SQL_ATTR_QUERY_TIMEOUT,
                                  reinterpret_cast<SQLPOINTER>(SQLULEN(commandSeconds)),
                                  SQL_IS_UINTEGER),
                  stmt, "SQLSetStmtAttr");

        const SQLRETURN rc = SQLExecDirectW(stmt.get(), wide(sql), SQLINTEGER(sql.size()));
        if (rc == SQL_NO_DATA) // a statement that touched no rows
            return Recordset();
        check(rc, stmt, "SQLExecDirect");

        SQLSMALLINT columns = 0;
        check(SQLNumResultCols(stmt.get(), &columns), stmt, "SQLNumResultCols");
        if (columns <= 0)
            return Recordset();

        QStringList names;
        std::vector<Kind> kinds;
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
            std::vector<SQLWCHAR> name(256);
            SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            check(SQLDescribeColW(stmt.get(), c, name.data(), SQLSMALLINT(name.size()),
                                  &nameLength, &type, &size, &digits, &nullable),
                  stmt, "SQLDescribeCol");
            if (nameLength >= SQLSMALLINT(name.size())) {
                name.resize(size_t(nameLength) + 1);
                check(SQLDescribeColW(stmt.get(), c, name.data(), SQLSMALLINT(name.size()),
                                      &nameLength, &type, &size, &digits, &nullable),
                      stmt, "SQLDescribeCol");
            }
            names.append(fromWide(name.data(), std::min<qsizetype>(nameLength, qsizetype(name.size()) - 1)));
            kinds.push_back(odbcKind(type));
        }

        QList<QList<QVariant>> rows;
        for (;;) {
            const SQLRETURN fetched = SQLFetch(stmt.get());
            if (fetched == SQL_NO_DATA)
                break;
            check(fetched, stmt, "SQLFetch");
            QList<QVariant> row;
            row.reserve(columns);
            for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c)
                row.append(read(stmt, c, kinds[c - 1]));
            rows.append(std::move(row));
        }
        return Recordset(names, rows);
    }

    static QVariant read(const OdbcHandle &stmt, SQLUSMALLINT column, Kind kind)
    {
        SQLLEN indicator = 0;
        switch (kind) {
        case Kind::Integer:
        case Kind::BigInt: {
            SQLBIGINT v = 0;
            check(SQLGetData(stmt.get(), column, SQL_C_SBIGINT, &v, sizeof v, &indicator), stmt,
                  "SQLGetData");
            if (indicator == SQL_NULL_DATA)
                return QVariant();
            return integerValue(v, kind == Kind::BigInt);
        }
        case Kind::Double: {
            SQLDOUBLE v = 0;
            check(SQLGetData(stmt.get(), column, SQL_C_DOUBLE, &v, sizeof v, &indicator), stmt,
                  "SQLGetData");
            return indicator == SQL_NULL_DATA ? QVariant() : QVariant(double(v));
        }
        case Kind::Bool: {
            SQLCHAR v = 0;
            check(SQLGetData(stmt.get(), column, SQL_C_BIT, &v, sizeof v, &indicator), stmt,
                  "SQLGetData");
            return indicator == SQL_NULL_DATA ? QVariant() : QVariant(v != 0);
        }
        case Kind::Date: {
            SQL_DATE_STRUCT v = {};
            check(SQLGetData(stmt.get(), column, SQL_C_TYPE_DATE, &v, sizeof v, &indicator), stmt,
                  "SQLGetData");
            if (indicator == SQL_NULL_DATA)
                return QVariant();
            return QVariant(QDateTime(QDate(v.year, v.month, v.day), QTime(0, 0)));
        }
        case Kind::Timestamp: {
            SQL_TIMESTAMP_STRUCT v = {};
            check(SQLGetData(stmt.get(), column, SQL_C_TYPE_TIMESTAMP, &v, sizeof v, &indicator),
                  stmt, "SQLGetData");
            if (indicator == SQL_NULL_DATA)
                return QVariant();
            return QVariant(QDateTime(QDate(v.year, v.month, v.day),
                                      QTime(v.hour, v.minute, v.second, int(v.fraction / 1000000))));
        }
        case Kind::Text:
            break;
        }

        // Long texts arrive in pieces: the driver answers "data truncated"
        // until the last piece.
        std::vector<SQLWCHAR> buffer(4096);
        const SQLLEN room = SQLLEN(buffer.size()) - 1; // one unit for the terminator
        QString text(QLatin1String(""));
        for (;;) {
            const SQLRETURN rc = SQLGetData(stmt.get(), column, SQL_C_WCHAR, buffer.data(),
                                            SQLLEN(buffer.size() * sizeof(SQLWCHAR)), &indicator);
            if (rc == SQL_NO_DATA)
                break;
            check(rc, stmt, "SQLGetData");
            if (indicator == SQL_NULL_DATA)
                return QVariant();
            const bool more = indicator == SQL_NO_TOTAL
                || indicator / SQLLEN(sizeof(SQLWCHAR)) > room;
            const SQLLEN units = more ? room : indicator / SQLLEN(sizeof(SQLWCHAR));
            text.append(reinterpret_cast<const QChar *>(buffer.data()), units);
            if (rc == SQL_SUCCESS || !more)
                break;
        }
        return QVariant(text);
    }

    std::shared_ptr<OdbcHandle> env_; // outlives the connection made in it
    OdbcHandle dbc_;
    bool connected_ = false;
};

class OdbcConnection final : public Connection::Impl {
public:
    OdbcConnection(const QString &connectionString, Timeouts timeouts)
        : connectionString_(connectionString), timeouts_(timeouts),
          link_(std::make_unique<Link>(connectionString, timeouts))
    {
    }

    Recordset query(const QString &sql) override
    {
        const int seconds = detail::clampSeconds(timeouts_.commandSeconds);
        try {
            return link_->query(sql, seconds);
        } catch (const OdbcFailure &e) {
            if (!e.linkLost && !link_->dead())
                throw;
        }
        // A pooled connection that the server dropped (a restart, an idle
        // cut) fails at its first use; one fresh connection is tried before
        // the failure counts, and then its own failure is what the clerk sees.
        link_.reset();
        link_ = std::make_unique<Link>(connectionString_, timeouts_);
        return link_->query(sql, seconds);
    }

private:
    QString connectionString_;
    Timeouts timeouts_;
    std::unique_ptr<Link> link_;
};

} // namespace

std::unique_ptr<Connection::Impl> openOdbc(const QString &odbcConnectionString, Timeouts timeouts)
{
    return std::make_unique<OdbcConnection>(odbcConnectionString, timeouts);
}

} // namespace nv::erp
