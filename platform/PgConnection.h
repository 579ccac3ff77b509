#pragma once
// One connection to the shipping log on a PostgreSQL server (libpq), and
// what the server engine knows of the log's schema: its tables and fields
// in their defined case, so that Jet's case-insensitive names find them.
//
// Failures are nv::Error with the numbers the desk compares (3022 duplicate
// key, 3010 table exists, 3191 field exists, 3163 text too long), the
// unreachable server as err::ServerUnreachable naming the server without its
// password, and anything else as err::EngineFailure with the server's text.

#include "platform/LocalDb.h"
#include "platform/PgSql.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;

namespace nv::db::pg {

// A query's result, owned.
class Result {
public:
    explicit Result(pg_result *r = nullptr) : r_(r) {}
    Result(Result &&o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    Result &operator=(Result &&o) noexcept;
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
    ~Result();

    pg_result *get() const { return r_; }
    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    QByteArrayView bytes(int row, int column) const;
    QString text(int row, int column) const;
    unsigned type(int column) const; // the server's type oid
    unsigned table(int column) const; // 0 for an expression
    int tableColumn(int column) const; // the field's number in that table
    QString name(int column) const;
    int affected() const;
    bool hasRows() const; // a query's rows rather than a command's count

private:
    pg_result *r_;
};

// Type oids the engine reads.
namespace oid {
inline constexpr unsigned Bool = 16, Int8 = 20, Int2 = 21, Int4 = 23, Text = 25, Float4 = 700, Float8 = 701, Varchar = 1043,
                          Timestamp = 1114, Numeric = 1700;
}

struct TableInfo {
    unsigned oid = 0;
    QString name;
    QList<FieldDef> fields;
    QList<int> numbers; // each field's number in the table
    int identity = -1; // the auto-increment field, an index into fields
    const FieldDef *field(int number) const;
};

struct Connection {
    pg_conn *conn = nullptr;
    QString shown; // the server as messages name it
    std::vector<TableInfo> tables;
    NameMap names;

    Connection() = default;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection();

    // One statement with its values (in the stored form, Null as Null);
    // inside a transaction a failing one leaves the transaction usable.
    Result run(const QString &sql, const QList<QVariant> &values = {});
    // A Jet text, translated with the log's names. A name the schema read
    // does not know yet (another desk added it) is looked up once more.
    Result runJet(const QString &jet);
    QString translate(const QString &jet) const { return translateForServer(jet, names); }

    void readSchema();
    const TableInfo *table(const QString &name) const; // case-insensitive
    const TableInfo *tableByOid(unsigned oid) const;
    bool inTransaction() const;

    // One statement as it is, without the transaction's safety net.
    Result direct(const QString &sql, const QList<QVariant> &values = {});
    // Statements without values, in one round trip and as they are; the
    // last one's result, or the first failure.
    Result directScript(const char *sql);
};

// A connection to the log at `location`, its schema read. A connection a
// close of the same location left a moment ago is taken again when it is
// still sound; closing keeps it for the next open.
std::shared_ptr<Connection> connect(const QString &location);

// The collation of the log's text fields: Hebrew order, case ignored.
inline const QString TextCollation = QStringLiteral("nv_hebrew");
void ensureCollation(Connection &c);

} // namespace nv::db::pg
