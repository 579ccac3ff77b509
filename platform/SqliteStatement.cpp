/*
 * Prepares, runs and reads single SQLite statements and turns SQLite failures into nv Errors. A
 * Statement prepares its text in the constructor, refusing empty text, a second statement behind
 * the first and placeholders the caller will not bind. bind and step then run it, column reads the
 * current row, and reset readies it for another run. Failures go through the FaultReporter given
 * at construction, localFault by default, which throws. exec, scalarInt and schemaName build on
 * Statement for one-shot queries.
 */
#include "platform/SqliteStatement.h"

#include "common/Error.h"
#include "common/FieldHelpers.h"

#include <sqlite3.h>

namespace nv::db::sqlite {

namespace {

const QString DuplicateText = QStringLiteral(
    "The changes you requested to the table were not successful because they would create "
    "duplicate values in the index, primary key, or relationship. Change the data in the field "
    "or fields that contain duplicate data, remove the index, or redefine the index to permit "
    "duplicate entries and try again.");

[[noreturn]] void raiseEngine(sqlite3 *db)
{
    // The extended code tells unique, primary key and rowid violations apart from other constraint
    // failures such as NOT NULL, which keep SQLite's own message.
    const int code = sqlite3_extended_errcode(db);
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY
        || code == SQLITE_CONSTRAINT_ROWID)
        throw Error(err::DuplicateKey, DuplicateText);
    throw Error(err::EngineFailure, QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace

void localFault(Fault fault, sqlite3 *db, int extra)
{
    switch (fault) {
    case Fault::NoStatement:
        throw Error(err::InvalidStatement,
                    QStringLiteral("Invalid SQL statement; expected 'DELETE', 'INSERT', "
                                   "'PROCEDURE', 'SELECT', or 'UPDATE'."));
    case Fault::TextAfterStatement:
        throw Error(err::TextAfterStatement,
                    QStringLiteral("Characters found after end of SQL statement."));
    case Fault::UnboundParameters:
        throw Error(err::TooFewParameters,
                    QStringLiteral("Too few parameters. Expected %1.").arg(extra));
    // An engine fault has no text of its own here; it falls through to the connection's last
    // error.
    case Fault::Engine:
        break;
    }
    raiseEngine(db);
}

Connection::~Connection()
{
    // sqlite3_close_v2 lets the connection be closed while statements are still unfinalized; it is
    // released once the last of them is finalized.
    if (db)
        sqlite3_close_v2(db);
}

Statement::Statement(sqlite3 *db, const QString &sql, int params, FaultReporter report)
    : db_(db), report_(report)
{
    const QByteArray utf8 = sql.toUtf8();
    const char *begin = utf8.constData();
    const char *end = begin + utf8.size();
    const char *tail = nullptr;
    // tail is set to the first byte after the first statement, so whatever the engine did not
    // consume is checked next.
    if (sqlite3_prepare_v2(db, begin, int(utf8.size()), &s_, &tail) != SQLITE_OK)
        fail(Fault::Engine);
    // Text holding only whitespace or comments prepares successfully but yields no statement.
    if (!s_)
        fail(Fault::NoStatement);
    if (tail && moreStatements(tail, end))
        fail(Fault::TextAfterStatement);
    // Only more placeholders than the caller binds is refused: text with ?1 and ?2 prepared with
    // params 1 gives extra 1 and "Too few parameters. Expected 1."
    const int extra = sqlite3_bind_parameter_count(s_) - params;
    if (params != AnyParameters && extra > 0)
        fail(Fault::UnboundParameters, extra);
}

Statement::~Statement()
{
    finalize();
}

void Statement::fail(Fault fault, int extra)
{
    // The engine's message is read before the statement goes.
    if (fault == Fault::Engine)
        report_(fault, db_, extra);
    // Non-engine faults are found in the constructor, whose throw skips the destructor, so the
    // statement is finalized here before the reporter throws.
    finalize();
    report_(fault, db_, extra);
    // A reporter that returned would leave the caller without a statement.
    throw Error(err::EngineFailure, QStringLiteral("SQLite statement failed."));
}

bool Statement::step()
{
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(Fault::Engine);
}

void Statement::reset()
{
    // Resetting rewinds the statement for another run; clearing the bindings afterwards makes
    // every parameter Null again, so no value from the last run carries over.
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
}

void Statement::bind(int index, const QVariant &v)
{
    int rc = SQLITE_OK;
    if (IsNull(v)) {
        rc = sqlite3_bind_null(s_, index);
    } else {
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(s_, index, v.toDouble());
            break;
        case QMetaType::QString: {
            const QByteArray t = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since t is destroyed at the end of
            // this block.
            rc = sqlite3_bind_text64(s_, index, t.constData(), sqlite3_uint64(t.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob64(s_, index, b.constData(), sqlite3_uint64(b.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        default:
            // Any other type, Bool included, goes in as the integer toLongLong gives, so true is
            // stored as 1.
            rc = sqlite3_bind_int64(s_, index, v.toLongLong());
            break;
        }
    }
    if (rc != SQLITE_OK)
        report_(Fault::Engine, db_, 0);
}

QVariant Statement::column(int i) const
{
    switch (sqlite3_column_type(s_, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(s_, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(s_, i));
    case SQLITE_TEXT:
        // The text is fetched before its byte count, and the length is passed on, so the whole
        // stored value is decoded.
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s_, i)),
                                          sqlite3_column_bytes(s_, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(s_, i)),
                                   sqlite3_column_bytes(s_, i)));
    default:
        return QVariant();
    }
}

bool Statement::moreStatements(const char *tail, const char *end) const
{
    // Each piece left after the first statement is prepared in turn; a piece that yields a
    // statement, or fails to prepare, counts as more text, while whitespace, comments and
    // semicolons are skipped. For "SELECT 1; " the tail " " prepares to nothing with after at end,
    // so the result is false.
    while (tail < end) {
        sqlite3_stmt *next = nullptr;
        const char *after = nullptr;
        const int rc = sqlite3_prepare_v2(db_, tail, int(end - tail), &next, &after);
        if (next) {
            sqlite3_finalize(next);
            return true;
        }
        if (rc != SQLITE_OK)
            return true;
        // A tail that did not advance would loop forever, so it is taken as the end.
        if (!after || after <= tail)
            return false;
        tail = after;
    }
    return false;
}

void Statement::finalize()
{
    if (s_)
        sqlite3_finalize(s_);
    // Clearing s_ makes a second finalize, from fail and then the destructor, do nothing.
    s_ = nullptr;
}

void exec(sqlite3 *db, const QString &sql)
{
    Statement s(db, sql);
    // Rows are stepped through and dropped; params is 0, so any placeholder in sql is refused.
    while (s.step()) {
    }
}

qint64 scalarInt(sqlite3 *db, const QString &sql)
{
    Statement s(db, sql);
    // No row gives 0, and a Null first column also reads as 0 through sqlite3_column_int64.
    return s.step() ? sqlite3_column_int64(s.get(), 0) : 0;
}

QString quoteName(const QString &name)
{
    QString q = name;
    // Embedded quotes are doubled before the name is wrapped: a"b becomes "a""b".
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString schemaName(sqlite3 *db, const QString &name)
{
    Statement s(db,
                QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                               "AND name = ?1 COLLATE NOCASE"),
                1);
    s.bind(1, name);
    // The spelling comes from the schema, so asking for "orders" finds a table stored as "Orders"
    // and returns "Orders".
    return s.step() ? s.column(0).toString() : QString();
}

} // namespace nv::db::sqlite
