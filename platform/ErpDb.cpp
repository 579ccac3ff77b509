#include "platform/ErpDb.h"

#include "platform/SqlText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <chrono>
#include <limits>
#include <vector>

namespace nv::erp {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t),
              "texts travel as UTF-16: unixODBC must be built with a 16-bit SQLWCHAR");

// One open link: to a server through ODBC, or to the demo company's file.
struct Connection::Impl {
    virtual ~Impl() = default;
    virtual Recordset query(const QString &sql) = 0;
};

namespace {

// ---------------------------------------------------------------------------
// Errors

[[noreturn]] void raise(const QString &text)
{
    throw Error(err::ErpFailure, text);
}

[[noreturn]] void raiseNoCurrent()
{
    throw Error(err::NoCurrentRecord,
                QStringLiteral("Either BOF or EOF is True, or the current record has been "
                               "deleted. Requested operation requires a current record."));
}

[[noreturn]] void raiseClosed()
{
    raise(QStringLiteral("Operation is not allowed when the object is closed."));
}

// ---------------------------------------------------------------------------
// Connection strings

struct Pair {
    QString key;   // trimmed
    QString value; // exactly as written
    QString piece; // the whole "key=value" as written
    bool hasValue = false;
};

// "key=value;" pairs. A value in braces ("{SQL Server}", "{a;b}") runs to
// its closing brace, a doubled "}}" standing for one "}", as ODBC writes
// values that hold ";" or braces; the first "=" ends the key.
QList<Pair> splitPairs(const QString &text)
{
    QList<Pair> pairs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype start = i;
        qsizetype eq = -1;
        while (i < n && text[i] != QLatin1Char(';')) {
            if (text[i] == QLatin1Char('=') && eq < 0) {
                eq = i;
                qsizetype v = i + 1;
                while (v < n && text[v] == QLatin1Char(' '))
                    ++v;
                if (v < n && text[v] == QLatin1Char('{')) {
                    // Skip the braced value, "}}" included.
                    i = v + 1;
                    while (i < n) {
                        if (text[i] == QLatin1Char('}')) {
                            if (i + 1 < n && text[i + 1] == QLatin1Char('}')) {
                                i += 2;
                                continue;
                            }
                            ++i;
                            break;
                        }
                        ++i;
                    }
                    continue;
                }
            }
            ++i;
        }
        const QString piece = text.mid(start, i - start);
        if (i < n)
            ++i; // the ";"
        if (piece.trimmed().isEmpty())
            continue;
        Pair p;
        p.piece = piece;
        if (eq < 0) {
            p.key = piece.trimmed();
        } else {
            p.key = text.mid(start, eq - start).trimmed();
            p.value = text.mid(eq + 1, start + piece.size() - eq - 1);
            p.hasValue = true;
        }
        pairs.append(p);
    }
    return pairs;
}

bool isOleDbForm(const QString &text)
{
    static const QRegularExpression provider(QStringLiteral("^\\s*provider\\s*="),
                                             QRegularExpression::CaseInsensitiveOption);
    return provider.match(text).hasMatch();
}

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first occurrence wins, as the ODBC driver manager reads repeated keys.
// A value may be braced ("{SQL Server}").
QString odbcValue(const QString &odbc, const QString &key)
{
    for (const Pair &p : splitPairs(odbc)) {
        if (!p.hasValue || !sameText(p.key, key))
            continue;
        const QString v = p.value.trimmed();
        if (v.size() >= 2 && v.startsWith(QLatin1Char('{')) && v.endsWith(QLatin1Char('}')))
            return v.mid(1, v.size() - 2).replace(QStringLiteral("}}"), QStringLiteral("}"));
        return p.value;
    }
    return QString();
}

// ---------------------------------------------------------------------------
// Recordset building

int clampSeconds(int seconds)
{
    return seconds > 0 ? seconds : 0;
}

QVariant integerValue(qint64 v, bool wide)
{
    if (!wide && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        return QVariant(int(v));
    return QVariant(qlonglong(v));
}

enum class Kind { Text, Integer, BigInt, Double, Bool, Date, Timestamp };

// ---------------------------------------------------------------------------
// ODBC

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

// Every record the driver manager and driver left, so that the clerk sees
// the server's own reason and not only the generic first line.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle)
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
    QString text = diagnostics(handle.type(), handle.get());
    if (text.isEmpty())
        text = QStringLiteral("%1 failed (ODBC return code %2) without a diagnostic record.")
                   .arg(QLatin1String(call))
                   .arg(int(rc));
    raise(text);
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

class OdbcConnection final : public Connection::Impl {
public:
    OdbcConnection(const QString &connectionString, Timeouts timeouts)
        : env_(SQL_HANDLE_ENV, SQL_NULL_HANDLE), commandSeconds_(clampSeconds(timeouts.commandSeconds))
    {
        if (!env_)
            raise(QStringLiteral("The ODBC driver manager could not allocate an environment."));
        check(SQLSetEnvAttr(env_.get(), SQL_ATTR_ODBC_VERSION,
                            reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
              env_, "SQLSetEnvAttr");
        dbc_ = std::make_unique<OdbcHandle>(SQL_HANDLE_DBC, env_.get());
        if (!*dbc_)
            check(SQL_ERROR, env_, "SQLAllocHandle");

        // A driver that cannot limit the wait says so here; the open itself
        // is still worth trying, so these two answers are not errors.
        const auto connect = reinterpret_cast<SQLPOINTER>(SQLULEN(clampSeconds(timeouts.connectSeconds)));
        SQLSetConnectAttrW(dbc_->get(), SQL_ATTR_LOGIN_TIMEOUT, connect, SQL_IS_UINTEGER);
        SQLSetConnectAttrW(dbc_->get(), SQL_ATTR_CONNECTION_TIMEOUT, connect, SQL_IS_UINTEGER);

        if (connectionString.size() > std::numeric_limits<SQLSMALLINT>::max())
            raise(QStringLiteral("The connection string is too long."));
        SQLSMALLINT outLength = 0;
        check(SQLDriverConnectW(dbc_->get(), nullptr, wide(connectionString),
                                SQLSMALLINT(connectionString.size()), nullptr, 0, &outLength,
                                SQL_DRIVER_NOPROMPT),
              *dbc_, "SQLDriverConnect");
        connected_ = true;
    }

    ~OdbcConnection() override
    {
        if (connected_)
            SQLDisconnect(dbc_->get());
        dbc_.reset(); // before the environment it belongs to
    }

    Recordset query(const QString &sql) override
    {
        OdbcHandle stmt(SQL_HANDLE_STMT, dbc_->get());
        if (!stmt)
            check(SQL_ERROR, *dbc_, "SQLAllocHandle");
        // Without a limit asked for, the driver's own default (none) holds and
        // a driver that cannot limit queries still runs them.
        if (commandSeconds_ > 0)
            check(SQLSetStmtAttrW(stmt.get(), SQL_ATTR_QUERY_TIMEOUT,
                                  reinterpret_cast<SQLPOINTER>(SQLULEN(commandSeconds_)),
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

private:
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

    OdbcHandle env_;
    std::unique_ptr<OdbcHandle> dbc_;
    int commandSeconds_ = 0;
    bool connected_ = false;
};

// ---------------------------------------------------------------------------
// The demo company on SQLite

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isMonthDayYear(QStringView body)
{
    if (body.size() != 10 || body[2] != QLatin1Char('/') || body[5] != QLatin1Char('/'))
        return false;
    for (qsizetype i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!isAsciiDigit(body[i]))
            return false;
    return true;
}

// Only whole string literals are looked at: names, comments and the text
// around a date inside a longer literal stay exactly as written.
QString mapDemoDateLiterals(const QString &sql)
{
    QString out;
    out.reserve(sql.size());
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        qsizetype end = i + 1;
        if (c == QLatin1Char('\'')) {
            end = sqltext::endOfQuoted(sql, i, QLatin1Char('\''));
            const bool closed = end - i >= 2 && sql[end - 1] == QLatin1Char('\'');
            const QStringView body = closed ? QStringView(sql).mid(i + 1, end - i - 2) : QStringView();
            if (isMonthDayYear(body)) {
                out += QLatin1Char('\'');
                out += body.mid(6, 4);
                out += QLatin1Char('-');
                out += body.mid(0, 2);
                out += QLatin1Char('-');
                out += body.mid(3, 2);
                out += QLatin1Char('\'');
                i = end;
                continue;
            }
        } else if (c == QLatin1Char('"')) {
            end = sqltext::endOfQuoted(sql, i, QLatin1Char('"'));
        } else if (c == QLatin1Char('[')) {
            end = sqltext::endOfQuoted(sql, i, QLatin1Char(']'));
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            end = sql.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            end = sql.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n : end + 2;
        }
        out += QStringView(sql).mid(i, end - i);
        i = end;
    }
    return out;
}

Kind declaredKind(const char *declared, bool *known)
{
    *known = declared != nullptr;
    if (!declared)
        return Kind::Text;
    const QString d = QString::fromUtf8(declared).toUpper();
    // Checked in SQLite's own affinity order, so that the kind read back
    // agrees with how SQLite stored the value.
    if (d.contains(QLatin1String("BIGINT")))
        return Kind::BigInt;
    if (d.contains(QLatin1String("INT")))
        return Kind::Integer;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB"))
        || d.contains(QLatin1String("TEXT")))
        return Kind::Text;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA"))
        || d.contains(QLatin1String("DOUB")) || d.contains(QLatin1String("NUMERIC"))
        || d.contains(QLatin1String("DECIMAL")) || d.contains(QLatin1String("MONEY")))
        return Kind::Double;
    if (d.contains(QLatin1String("TIMESTAMP")) || d.contains(QLatin1String("DATETIME")))
        return Kind::Timestamp;
    if (d.contains(QLatin1String("DATE")))
        return Kind::Date;
    if (d == QLatin1String("BIT") || d.contains(QLatin1String("BOOL")))
        return Kind::Bool;
    *known = false;
    return Kind::Text;
}

QDateTime parseStoredDate(const QString &text)
{
    static const QRegularExpression stored(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3})\\d*)?)?)?$"));
    const QRegularExpressionMatch m = stored.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QString ms = m.captured(7);
    while (!ms.isEmpty() && ms.size() < 3)
        ms += QLatin1Char('0');
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     ms.toInt());
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QString columnText(sqlite3_stmt *s, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)),
                             sqlite3_column_bytes(s, i));
}

// The declared type decides, but a stored value that does not fit it
// (a text in an integer column, a fraction in an integer column, a date
// text that is no date) comes back as it is stored rather than mangled.
QVariant sqliteValue(sqlite3_stmt *s, int i, Kind kind, bool known)
{
    const int storage = sqlite3_column_type(s, i);
    switch (storage) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(s, i);
        if (!known)
            return integerValue(v, false);
        switch (kind) {
        case Kind::Integer:
        case Kind::BigInt:
            return integerValue(v, kind == Kind::BigInt);
        case Kind::Double:
            return QVariant(double(v));
        case Kind::Bool:
            return QVariant(v != 0);
        default:
            return QVariant(columnText(s, i));
        }
    }
    case SQLITE_FLOAT:
        if (known && kind == Kind::Text)
            return QVariant(columnText(s, i));
        return QVariant(sqlite3_column_double(s, i));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(s, i)),
                                   sqlite3_column_bytes(s, i)));
    default: {
        const QString text = columnText(s, i);
        if (known && (kind == Kind::Date || kind == Kind::Timestamp)) {
            const QDateTime dt = parseStoredDate(text);
            if (dt.isValid())
                return QVariant(dt);
        }
        return QVariant(text);
    }
    }
}

class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    ~SqliteStatement() { sqlite3_finalize(s); }
    sqlite3_stmt *s = nullptr;
};

struct Deadline {
    std::chrono::steady_clock::time_point at;
    bool passed = false;
};

int checkDeadline(void *p)
{
    auto *d = static_cast<Deadline *>(p);
    if (std::chrono::steady_clock::now() >= d->at)
        d->passed = true;
    return d->passed ? 1 : 0;
}

class DemoConnection final : public Connection::Impl {
public:
    DemoConnection(const QString &database, Timeouts timeouts)
        : commandSeconds_(clampSeconds(timeouts.commandSeconds))
    {
        const QString folder = demoFolder();
        // The name comes from the clerk's logon window; it must name a
        // company file in the demo folder and nothing outside it.
        const bool plainName = !database.isEmpty() && !database.contains(QLatin1Char('/'))
            && !database.contains(QLatin1Char('\\')) && !database.contains(QChar(0));
        const QString path = folder + QLatin1Char('/') + database + QLatin1String(".sqlite");
        if (!plainName || !QFileInfo(path).isFile())
            raise(QStringLiteral("Cannot open database \"%1\" requested by the login: the company "
                                 "database does not exist on the demo server (%2).")
                      .arg(database, QDir::toNativeSeparators(folder)));

        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                                       SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK)
            fail();
        sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
        // A file that is no database shows itself only at the first read;
        // the open is where a wrong database must fail.
        if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr)
            != SQLITE_OK)
            fail();
    }

    ~DemoConnection() override
    {
        if (db_)
            sqlite3_close_v2(db_);
    }

    Recordset query(const QString &sql) override
    {
        const QByteArray text = mapDemoDateLiterals(sql).toUtf8();
        const char *begin = text.constData();
        const char *end = begin + text.size();
        const char *tail = nullptr;
        SqliteStatement st;
        if (sqlite3_prepare_v2(db_, begin, int(text.size()), &st.s, &tail) != SQLITE_OK)
            fail();
        if (!st.s)
            raise(QStringLiteral("Command text was not set for the command object."));
        // Only one result comes back; a second statement would be dropped
        // without a word.
        while (tail && tail < end) {
            SqliteStatement next;
            const char *after = nullptr;
            if (sqlite3_prepare_v2(db_, tail, int(end - tail), &next.s, &after) != SQLITE_OK
                || next.s)
                raise(QStringLiteral("Characters found after end of SQL statement."));
            if (!after || after <= tail)
                break;
            tail = after;
        }

        const int columns = sqlite3_column_count(st.s);
        QStringList names;
        std::vector<Kind> kinds;
        std::vector<bool> known;
        for (int c = 0; c < columns; ++c) {
            names.append(QString::fromUtf8(sqlite3_column_name(st.s, c)));
            bool k = false;
            kinds.push_back(declaredKind(sqlite3_column_decltype(st.s, c), &k));
            known.push_back(k);
        }

        Deadline deadline{std::chrono::steady_clock::now() + std::chrono::seconds(commandSeconds_)};
        if (commandSeconds_ > 0)
            sqlite3_progress_handler(db_, 1000, checkDeadline, &deadline);
        struct ClearHandler {
            sqlite3 *db;
            ~ClearHandler() { sqlite3_progress_handler(db, 0, nullptr, nullptr); }
        } clear{db_};

        QList<QList<QVariant>> rows;
        for (;;) {
            const int rc = sqlite3_step(st.s);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW) {
                if (deadline.passed)
                    raise(QStringLiteral("Query timeout expired"));
                fail();
            }
            QList<QVariant> row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row.append(sqliteValue(st.s, c, kinds[size_t(c)], known[size_t(c)]));
            rows.append(std::move(row));
        }
        return Recordset(names, rows);
    }

private:
    [[noreturn]] void fail()
    {
        raise(db_ ? QString::fromUtf8(sqlite3_errmsg(db_))
                  : QStringLiteral("The demo company database could not be opened."));
    }

    sqlite3 *db_ = nullptr;
    int commandSeconds_ = 0;
};

} // namespace

// ---------------------------------------------------------------------------
// Public functions

QString toOdbcConnectionString(const QString &connectionString)
{
    if (!isOleDbForm(connectionString))
        return connectionString;
    QStringList out{QStringLiteral("driver={SQL Server}")};
    for (const Pair &p : splitPairs(connectionString)) {
        if (!p.hasValue) {
            out.append(p.piece);
            continue;
        }
        const QString key = p.key.toLower();
        if (key == QLatin1String("provider") || key == QLatin1String("persist security info"))
            continue;
        if (key == QLatin1String("data source"))
            out.append(QStringLiteral("server=") + p.value);
        else if (key == QLatin1String("user id"))
            out.append(QStringLiteral("uid=") + p.value);
        else if (key == QLatin1String("password"))
            out.append(QStringLiteral("pwd=") + p.value);
        else if (key == QLatin1String("initial catalog"))
            out.append(QStringLiteral("database=") + p.value);
        else if (key == QLatin1String("integrated security")) {
            const QString v = p.value.trimmed();
            // "False" asks for the SQL login the other keys carry.
            if (sameText(v, QStringLiteral("SSPI")) || sameText(v, QStringLiteral("true"))
                || sameText(v, QStringLiteral("yes")))
                out.append(QStringLiteral("Trusted_Connection=yes"));
        } else {
            out.append(p.piece);
        }
    }
    return out.join(QLatin1Char(';'));
}

QString demoFolder()
{
    const QString fromEnv = qEnvironmentVariable("NVSHIP_DEMO_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (QCoreApplication::instance()) {
        const QString beside = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                               + QLatin1String("/../demo"));
        if (QFileInfo(beside).isDir())
            return beside;
        // An installed desk keeps it under its prefix's share folder.
        const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                                  + QLatin1String("/../share/nvship/demo"));
        if (QFileInfo(installed).isDir())
            return installed;
    }
    return QStringLiteral("/usr/share/nvship/demo");
}

Connection::Connection(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Connection::Connection(Connection &&) noexcept = default;
Connection &Connection::operator=(Connection &&) noexcept = default;
Connection::~Connection() = default;

Connection Connection::open(const QString &connectionString, Timeouts timeouts)
{
    const QString odbc = toOdbcConnectionString(connectionString);
    if (sameText(odbcValue(odbc, QStringLiteral("server")), DemoServer))
        return Connection(std::make_unique<DemoConnection>(odbcValue(odbc, QStringLiteral("database")),
                                                           timeouts));
    return Connection(std::make_unique<OdbcConnection>(odbc, timeouts));
}

Recordset Connection::query(const QString &sql)
{
    if (!d)
        raiseClosed();
    return d->query(sql);
}

void Connection::close()
{
    d.reset();
}

bool Connection::isOpen() const
{
    return d != nullptr;
}

Recordset::Recordset() = default;

Recordset::Recordset(QStringList fieldNames, QList<QList<QVariant>> rows)
    : names_(std::move(fieldNames)), rows_(std::move(rows))
{
}

bool Recordset::eof() const
{
    return pos_ >= rows_.size();
}

bool Recordset::bof() const
{
    return rows_.isEmpty() || pos_ < 0;
}

void Recordset::moveFirst()
{
    if (rows_.isEmpty())
        raiseNoCurrent();
    pos_ = 0;
}

void Recordset::moveNext()
{
    if (eof())
        raiseNoCurrent();
    ++pos_;
}

int Recordset::fieldIndex(const QString &name) const
{
    for (qsizetype i = 0; i < names_.size(); ++i)
        if (sameText(names_[i], name))
            return int(i);
    return -1;
}

QVariant Recordset::value(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(err::ItemNotFound,
                    QStringLiteral("Item cannot be found in the collection corresponding to the "
                                   "requested name or ordinal: %1")
                        .arg(name));
    if (eof())
        raiseNoCurrent();
    return rows_[pos_].value(i);
}

void Recordset::close()
{
    names_.clear();
    rows_.clear();
    pos_ = 0;
}

Recordset openQuery(const QString &sql, const QString &connectionString, Timeouts timeouts)
{
    Connection connection = Connection::open(connectionString, timeouts);
    Recordset rows = connection.query(sql);
    connection.close();
    return rows;
}

} // namespace nv::erp
