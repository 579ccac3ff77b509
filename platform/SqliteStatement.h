#pragma once
// One SQLite connection and one prepared statement, owned for their scope,
// as both the local file engine and the demo company use them. How a failure
// reads (number and text) is the engine's own: each passes its reporter.

#include "platform/HebrewCollation.h"

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace nv::db::sqlite {

// What went wrong with a statement; the engine's reporter turns it into its
// own nv::Error and never returns.
enum class Fault {
    Engine,            // SQLite's own error on the connection
    NoStatement,       // the text holds nothing to run
    TextAfterStatement,
    UnboundParameters, // `extra` parameters nobody binds
};
using FaultReporter = void (*)(Fault fault, sqlite3 *db, int extra);

// The local file's reporter: the original engine's numbers and texts, 3022
// for a duplicate key.
[[noreturn]] void localFault(Fault fault, sqlite3 *db, int extra);

struct Connection {
    sqlite3 *db = nullptr;
    detail::TextOrder order = detail::TextOrder::Hebrew;
    Connection() = default;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection();
};

class Statement {
public:
    // `params` is how many "?" the caller binds; any other parameter in the
    // text would silently read as Null, so it is refused as the original
    // engine refused names it could not resolve. Values are joined into
    // query texts unquoted, so a second statement behind the first is
    // refused too and never runs. AnyParameters leaves unbound ones Null.
    static constexpr int AnyParameters = -1;
    Statement(sqlite3 *db, const QString &sql, int params = 0, FaultReporter report = localFault);
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    sqlite3_stmt *get() const { return s_; }
    bool step(); // true on a row, false when done
    void reset();
    void bind(int index, const QVariant &v);
    // The value by its stored class: qlonglong, double, QString, QByteArray or Null.
    QVariant column(int i) const;

private:
    [[noreturn]] void fail(Fault fault, int extra = 0);
    bool moreStatements(const char *tail, const char *end) const;
    void finalize();

    sqlite3 *db_;
    sqlite3_stmt *s_ = nullptr;
    FaultReporter report_;
};

void exec(sqlite3 *db, const QString &sql);
qint64 scalarInt(sqlite3 *db, const QString &sql);
QString quoteName(const QString &name);
// The schema name of a table or view, or an empty text. SQLite's names are
// case-insensitive, as the original engine's were.
QString schemaName(sqlite3 *db, const QString &name);

} // namespace nv::db::sqlite
