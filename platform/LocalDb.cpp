#include "platform/LocalDb.h"

#include "platform/FileSystem.h"
#include "platform/HebrewCollation.h"
#include "platform/JetSql.h"
#include "platform/LogLocation.h"
#include "platform/PgDb.h"
#include "platform/SqliteStatement.h"
#include "platform/SqliteValues.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace nv::db {

using detail::TextOrder;
using namespace detail;
using namespace sqlite;

namespace {

[[noreturn]] void raise(int number, const QString &text)
{
    throw Error(number, text);
}

const char *const PrimaryMark = "/* nv:primary */";

int langIdOf(const QString &locale)
{
    static const QRegularExpression re(QStringLiteral("LANGID\\s*=\\s*(0x[0-9A-Fa-f]+|\\d+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(locale);
    if (!m.hasMatch())
        return 0x0409; // the original engine's general order
    bool ok = false;
    const int id = m.captured(1).toInt(&ok, 0);
    return ok ? id : 0x0409;
}

TextOrder orderOf(int langId)
{
    // 0: a file that never recorded its locale; the shipping log is Hebrew.
    return (langId == 0x040D || langId == 0) ? TextOrder::Hebrew : TextOrder::General;
}

std::shared_ptr<Connection> connect(const QString &deskPath, const QByteArray &native)
{
    auto conn = std::make_shared<Connection>();
    // One connection serves one thread, so SQLite need not lock it on every call.
    const int rc =
        sqlite3_open_v2(native.constData(), &conn->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = conn->db ? QString::fromUtf8(sqlite3_errmsg(conn->db))
                                     : QString::fromUtf8(sqlite3_errstr(rc));
        raise(err::EngineFailure, QStringLiteral("%1 (%2)").arg(msg, deskPath));
    }
    sqlite3_extended_result_codes(conn->db, 1);
    // Two desks on one file wait for each other's write instead of failing.
    sqlite3_busy_timeout(conn->db, 10000);
    detail::registerCollations(conn->db);
    return conn;
}

// Index b-trees over text are ordered by the ICU collator of the machine
// that wrote them. A file last indexed under another collator version is
// reindexed before use, or its unique indexes would miss duplicates and its
// look-ups miss rows.
//
// Only a file this engine created (it records its locale as the application
// id) is ever touched here: an empty file or another program's database at
// the log's path must stay exactly as it is, header included.
void checkCollatorVersion(Connection &c, qint64 applicationId)
{
    if (applicationId == 0)
        return;
    const qint64 recorded = scalarInt(c.db, QStringLiteral("PRAGMA user_version"));
    const qint32 current = detail::collatorVersion(c.order);
    if (recorded == current || sqlite3_db_readonly(c.db, "main") == 1)
        return;
    exec(c.db, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        exec(c.db, QStringLiteral("REINDEX %1").arg(QLatin1String(detail::collationName(c.order))));
        exec(c.db, QStringLiteral("PRAGMA user_version = %1").arg(current));
        exec(c.db, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

QString requireTable(sqlite3 *db, const QString &name)
{
    const QString real = schemaName(db, name);
    if (real.isEmpty())
        raiseItemNotFound();
    return real;
}

} // namespace

struct Database::Impl {
    std::shared_ptr<Connection> conn;
    std::shared_ptr<pg::Connection> server; // instead of conn, for a log on a server
    QString path;
    int affected = 0;

    Connection &c() const
    {
        if (!conn)
            raiseObjectInvalid();
        return *conn;
    }
};

namespace {
Database::Impl &live(const std::shared_ptr<Database::Impl> &d)
{
    if (!d || (!d->conn && !d->server))
        raiseObjectInvalid();
    return *d;
}

// The log's server, or null for a file.
pg::Connection *serverOf(const std::shared_ptr<Database::Impl> &d)
{
    return live(d).server.get();
}
} // namespace

Database::Database() = default;
Database::Database(std::shared_ptr<Impl> impl) : d(std::move(impl)) {}
Database::Database(Database &&) noexcept = default;
Database &Database::operator=(Database &&other) noexcept
{
    if (this != &other) {
        close();
        d = std::move(other.d);
    }
    return *this;
}
Database::~Database()
{
    close();
}

Database Database::onServer(const QString &location)
{
    auto impl = std::make_shared<Impl>();
    impl->server = pg::connect(location);
    impl->path = location;
    return Database(std::move(impl));
}

Database Database::create(const QString &path, const QString &locale)
{
    if (isServerLocation(path))
        return onServer(path);
    const QString native = fs::nativePath(path);
    const QByteArray encoded = QFile::encodeName(native);
    // O_EXCL: of two desks creating the same log, exactly one succeeds.
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            raise(err::DatabaseExists, QStringLiteral("Database already exists."));
        raise(err::EngineFailure, QStringLiteral("unable to open database file (%1): %2")
                                      .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    ::close(fd);
    try {
        auto conn = connect(path, encoded);
        const int langId = langIdOf(locale);
        conn->order = orderOf(langId);
        // Writing the header makes the empty file a database at once.
        exec(conn->db, QStringLiteral("PRAGMA application_id = %1").arg(langId));
        exec(conn->db, QStringLiteral("PRAGMA user_version = %1")
                           .arg(detail::collatorVersion(conn->order)));
        auto impl = std::make_shared<Impl>();
        impl->conn = std::move(conn);
        impl->path = path;
        return Database(std::move(impl));
    } catch (...) {
        // Nothing of ours is in it yet: leave no empty file that would pass
        // for a database next time.
        ::unlink(encoded.constData());
        throw;
    }
}

Database Database::createInEmptyFile(const QString &path, const QString &locale)
{
    if (isServerLocation(path)) {
        Database d = onServer(path);
        pg::beginCreate(*d.d->server);
        return d;
    }
    Database d = open(path);
    Connection &c = d.d->c();
    exec(c.db, QStringLiteral("BEGIN IMMEDIATE"));
    // Checked under the write lock: of two desks filling the same empty
    // file, the second finds the first one's database. (An empty file reads
    // as one blank page once the lock is taken, so its size tells nothing.)
    if (scalarInt(c.db, QStringLiteral("PRAGMA application_id")) != 0
        || scalarInt(c.db, QStringLiteral("SELECT count(*) FROM sqlite_master")) != 0) {
        exec(c.db, QStringLiteral("ROLLBACK"));
        raise(err::DatabaseExists, QStringLiteral("Database already exists."));
    }
    const int langId = langIdOf(locale);
    c.order = orderOf(langId);
    exec(c.db, QStringLiteral("PRAGMA application_id = %1").arg(langId));
    exec(c.db, QStringLiteral("PRAGMA user_version = %1").arg(detail::collatorVersion(c.order)));
    return d;
}

Database Database::open(const QString &path)
{
    if (isServerLocation(path))
        return onServer(path);
    const QString native = fs::nativePath(path);
    if (path.isEmpty() || !QFileInfo::exists(native))
        raise(err::CannotFindFile, QStringLiteral("Could not find file '%1'.").arg(path));
    auto conn = connect(path, QFile::encodeName(native));
    // Also the first read of the file: a file that is no database fails here,
    // not at the caller's first query.
    const qint64 applicationId = scalarInt(conn->db, QStringLiteral("PRAGMA application_id"));
    conn->order = orderOf(int(applicationId));
    checkCollatorVersion(*conn, applicationId);
    auto impl = std::make_shared<Impl>();
    impl->conn = std::move(conn);
    impl->path = path;
    return Database(std::move(impl));
}

void Database::appendTable(const TableDef &table)
{
    if (pg::Connection *server = serverOf(d))
        return pg::appendTable(*server, table);
    Connection &c = live(d).c();
    if (!schemaName(c.db, table.name).isEmpty())
        raise(err::TableExists, QStringLiteral("Table '%1' already exists.").arg(table.name));
    if (table.fields.isEmpty())
        raise(err::NoFieldDefined, QStringLiteral("No field defined--cannot append TableDef or Index."));
    QStringList columns;
    QStringList seen;
    for (const FieldDef &f : table.fields) {
        if (seen.contains(f.name, Qt::CaseInsensitive))
            raise(err::FieldAlreadyDefined, QStringLiteral("Field '%1' already defined.").arg(f.name));
        seen << f.name;
        columns << quoteName(f.name) + QLatin1Char(' ') + declaredType(f, c.order);
    }
    exec(c.db, QStringLiteral("CREATE TABLE %1 (%2)")
                   .arg(quoteName(table.name), columns.join(QLatin1String(", "))));
}

void Database::appendField(const QString &table, const FieldDef &field)
{
    if (pg::Connection *server = serverOf(d))
        return pg::appendField(*server, table, field);
    Connection &c = live(d).c();
    const QString real = requireTable(c.db, table);
    for (const FieldDef &f : fields(real))
        if (f.name.compare(field.name, Qt::CaseInsensitive) == 0)
            raise(err::FieldAlreadyDefined,
                  QStringLiteral("Field '%1' already defined.").arg(field.name));
    if (field.autoIncrement)
        raise(err::EngineFailure,
              QStringLiteral("An auto-increment field can only be defined with its table."));
    exec(c.db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                   .arg(quoteName(real), quoteName(field.name), declaredType(field, c.order)));
}

void Database::appendIndex(const QString &table, const IndexDef &index)
{
    if (pg::Connection *server = serverOf(d))
        return pg::appendIndex(*server, table, index);
    Connection &c = live(d).c();
    const QString real = requireTable(c.db, table);
    if (index.fields.isEmpty())
        raise(err::NoFieldDefined, QStringLiteral("No field defined--cannot append TableDef or Index."));
    const QList<FieldDef> defined = fields(real);
    QStringList columns;
    for (const QString &name : index.fields) {
        const bool known = std::any_of(defined.begin(), defined.end(), [&](const FieldDef &f) {
            return f.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            raiseItemNotFound();
        columns << quoteName(name);
    }
    for (const IndexDef &existing : indexes(real)) {
        if (existing.name.compare(index.name, Qt::CaseInsensitive) == 0)
            raise(err::IndexExists, QStringLiteral("Index already exists."));
        if (index.primary && existing.primary)
            raise(err::PrimaryKeyExists, QStringLiteral("Primary key already exists."));
    }
    // Index names are global in SQLite and per table in the original; the
    // table's name in front keeps "PrimaryKey" of two tables apart. A primary
    // index on the auto-increment field duplicates the rowid, which costs one
    // small b-tree but keeps the index's name and flags where they are read.
    const bool unique = index.unique || index.primary;
    exec(c.db, QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)%5")
                   .arg(unique ? QStringLiteral("UNIQUE ") : QString(),
                        quoteName(real + QLatin1Char('.') + index.name), quoteName(real),
                        columns.join(QLatin1String(", ")),
                        index.primary ? QLatin1Char(' ') + QLatin1String(PrimaryMark)
                                      : QString()));
}

QStringList Database::tableNames() const
{
    if (pg::Connection *server = serverOf(d))
        return pg::tableNames(*server);
    Connection &c = live(d).c();
    Statement s(c.db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                     "AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY rowid"));
    QStringList names;
    while (s.step())
        names << s.column(0).toString();
    return names;
}

QList<FieldDef> Database::fields(const QString &table) const
{
    if (pg::Connection *server = serverOf(d))
        return pg::fields(*server, table);
    Connection &c = live(d).c();
    const QString real = requireTable(c.db, table);
    Statement s(c.db, QStringLiteral("SELECT name, type FROM pragma_table_info(?1) ORDER BY cid"), 1);
    s.bind(1, real);
    QList<FieldDef> out;
    while (s.step()) {
        FieldDef f;
        f.name = s.column(0).toString();
        const TypeInfo t = localType(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 1)));
        f.type = t.known ? t.type : FieldType::Text;
        f.size = f.type == FieldType::Text ? t.size : 0;
        f.autoIncrement = isAutoIncrement(c.db, real, f.name);
        out << f;
    }
    return out;
}

QList<IndexDef> Database::indexes(const QString &table) const
{
    if (pg::Connection *server = serverOf(d))
        return pg::indexes(*server, table);
    Connection &c = live(d).c();
    const QString real = requireTable(c.db, table);
    Statement s(c.db,
                QStringLiteral("SELECT m.name, m.sql, l.\"unique\" FROM sqlite_master m "
                               "JOIN pragma_index_list(?1) l ON l.name = m.name "
                               "WHERE m.type = 'index' AND m.sql IS NOT NULL ORDER BY m.rowid"),
                1);
    s.bind(1, real);
    const QString prefix = real + QLatin1Char('.');
    QList<IndexDef> out;
    while (s.step()) {
        IndexDef ix;
        const QString stored = s.column(0).toString();
        ix.name = stored.startsWith(prefix, Qt::CaseInsensitive) ? stored.mid(prefix.size()) : stored;
        ix.primary = s.column(1).toString().contains(QLatin1String(PrimaryMark));
        ix.unique = s.column(2).toLongLong() != 0;
        Statement cols(c.db, QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno"), 1);
        cols.bind(1, stored);
        while (cols.step())
            ix.fields << cols.column(0).toString();
        out << ix;
    }
    return out;
}

void Database::execute(const QString &statement)
{
    Impl &impl = live(d);
    if (impl.server) {
        impl.affected = pg::execute(*impl.server, statement);
        return;
    }
    sqlite3 *db = impl.c().db;
    Statement s(db, translateJet(statement));
    if (sqlite3_stmt_readonly(s.get()) && sqlite3_column_count(s.get()) > 0)
        raise(err::CannotExecuteSelect, QStringLiteral("Cannot execute a select query."));
    const sqlite3_int64 before = sqlite3_total_changes64(db);
    while (s.step()) {
    }
    impl.affected = int(sqlite3_total_changes64(db) - before);
}

Recordset Database::openRecordset(const QString &source, RecordsetType type)
{
    if (Impl &impl = live(d); impl.server)
        return Recordset::fromLoaded(pg::openSet(impl.server, source, type == RecordsetType::Dynaset));
    return Recordset::open(live(d).conn, source, type);
}

RowReader Database::openReader(const QString &select)
{
    if (Impl &impl = live(d); impl.server)
        return RowReader::openOnServer(impl.server, select);
    return RowReader::open(live(d).conn, select);
}

int Database::recordsAffected() const
{
    return d ? d->affected : 0;
}

void Database::beginTrans()
{
    if (pg::Connection *server = serverOf(d))
        return pg::beginTrans(*server);
    exec(live(d).c().db, QStringLiteral("BEGIN IMMEDIATE"));
}

void Database::commitTrans()
{
    if (pg::Connection *server = serverOf(d))
        return pg::commitTrans(*server);
    exec(live(d).c().db, QStringLiteral("COMMIT"));
}

void Database::rollback()
{
    if (pg::Connection *server = serverOf(d))
        return pg::rollback(*server);
    exec(live(d).c().db, QStringLiteral("ROLLBACK"));
}

void Database::close()
{
    if (d && d->server) {
        pg::abandon(*d->server);
        d->server.reset();
    }
    if (!d || !d->conn)
        return;
    // A transaction left open is abandoned, as closing did in the original,
    // even while record sets keep the connection alive.
    if (!sqlite3_get_autocommit(d->conn->db))
        sqlite3_exec(d->conn->db, "ROLLBACK", nullptr, nullptr, nullptr);
    d->conn.reset();
}

bool Database::isOpen() const
{
    return d && (d->conn || d->server);
}

QString Database::path() const
{
    return d ? d->path : QString();
}

} // namespace nv::db
