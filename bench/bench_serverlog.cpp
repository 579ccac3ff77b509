// The shipping log on a PostgreSQL server (the suite's cluster,
// BenchSupport.h) against the same work on a file log and against psql
// doing the bare minimum on the same server, in one run:
//
// - Numbering: a day's documents numbered one after the other, each through
//   UpdateShipNum as a label run does, in a log that already holds 10,000
//   numbered documents of the carrier. psql runs, in one session, per
//   document what numbering cannot do without: a transaction with the log's
//   lock, the carrier's maxima, the update.
// - The three end-of-day builders on 100,000 ready documents. psql exports
//   the builder's own query with \copy ... CSV.
//
// Each side starts from the same rows: the file log is filled first and its
// rows go to the server in one COPY. Counters: "x_sqlite" is the server
// log's time over the file log's, "x_psql" over psql's; the medians of
// several runs, in seconds, beside them. Every server run is also held to
// the file log's result: the same numbers issued, the same bytes written.

#include "BenchSupport.h"
#include "dispatch/FileBuild.h"
#include "dispatch/Manifest.h"
#include "dispatch/TransferFile.h"
#include "localdb/Numbering.h"
#include "platform/FileSystem.h"
#include "platform/HebrewCollation.h"
#include "platform/PgConnection.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <functional>

namespace {

constexpr int NumberedDocuments = 1000;
constexpr int ExistingDocuments = 10000;
constexpr int DayDocuments = 100000;
constexpr int Runs = 3;
constexpr qint16 DayCarrier = 3;

using nv::bench::pgServer;
using nv::bench::SilentUi;

QString serverLog(const QString &database)
{
    SilentUi ui;
    return pgServer().createDatabase(database) ? nv::test::makeLog(pgServer().location(database), ui) : QString();
}

sqlite3 *openFile(const QString &log)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(nv::fs::nativePath(log)).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    nv::db::detail::registerCollations(db);
    return db;
}

// One value as a CSV field for COPY: Null unquoted and empty, any text
// quoted, doubles to their last digit.
QByteArray csvField(sqlite3_stmt *st, int column)
{
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_FLOAT:
        return QByteArray::number(sqlite3_column_double(st, column), 'g', 17);
    case SQLITE_INTEGER:
        return QByteArray::number(sqlite3_column_int64(st, column));
    default:
        break;
    }
    QByteArray text(reinterpret_cast<const char *>(sqlite3_column_text(st, column)), sqlite3_column_bytes(st, column));
    return '"' + text.replace('"', "\"\"") + '"';
}

// The rows of `table` in the file log put into the server's database in one COPY.
bool copyRows(const QString &fileLog, const QString &table, const QString &database)
{
    QTemporaryDir dir;
    QFile csv(dir.filePath(QStringLiteral("rows.csv")));
    if (!csv.open(QIODevice::WriteOnly))
        return false;
    sqlite3 *db = openFile(fileLog);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM %1").arg(table).toUtf8().constData(), -1, &st, nullptr);
    QStringList columns;
    for (int c = 0; c < sqlite3_column_count(st); ++c)
        columns << nv::db::pg::quoted(QString::fromUtf8(sqlite3_column_name(st, c)));
    while (sqlite3_step(st) == SQLITE_ROW) {
        QByteArray line;
        for (int c = 0; c < columns.size(); ++c)
            line += (c ? "," : "") + csvField(st, c);
        csv.write(line + '\n');
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    csv.close();
    const QString copy = QStringLiteral("\\copy %1 (%2) FROM '%3' WITH (FORMAT csv)")
                             .arg(nv::db::pg::quoted(table), columns.join(u','), csv.fileName());
    // Read by the planner and vacuumed, as the server's own upkeep leaves a
    // log that grew document by document; fresh from one COPY it would
    // pass for empty.
    return pgServer().psql(database, {QStringLiteral("-c"), copy, QStringLiteral("-c"),
                                      QStringLiteral("VACUUM ANALYZE %1").arg(nv::db::pg::quoted(table))})
           >= 0;
}

// --- Numbering ---

// The carrier and its documents, old and new, written in one statement.
void fillNumberingLog(const QString &log)
{
    const QString sql =
        QStringLiteral("BEGIN; INSERT INTO tCarrier (TrnspCode, TrnspName, FromShipNum) VALUES (1, 'שליחויות', 500000);"
                       " WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i < %1)"
                       " INSERT INTO tDocs (WizFileID, Reference1, TrnspCode, Packs, UPSNum, ToUPSNum, UPSCode, OKToSend)"
                       " SELECT 8, CASE WHEN i < %2 THEN 1000000 + i ELSE 1 + i - %2 END, 1, 1 + i % 3,"
                       " CASE WHEN i < %2 THEN 500000 + i END, CASE WHEN i < %2 THEN 500000 + i END,"
                       " CASE WHEN i < %2 THEN (500000 + i) || '-01' END, i < %2 FROM g; COMMIT;")
            .arg(ExistingDocuments + NumberedDocuments - 1)
            .arg(ExistingDocuments);
    sqlite3 *db = openFile(log);
    sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Per document the transaction numbering takes on the server, with the
// log's lock, the carrier's maxima and the update, for psql in one session.
QString numberingScript(const QString &folder)
{
    QFile f(folder + QStringLiteral("/numbering.sql"));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    for (int ref = 1; ref <= NumberedDocuments; ++ref)
        f.write(QStringLiteral("BEGIN;\nSELECT pg_advisory_xact_lock(hashtext('nvship log ' || current_schema()));\n"
                               "SELECT greatest(max(\"UPSNum\"), max(\"ToUPSNum\")) + 1 AS next FROM \"tDocs\""
                               " WHERE \"TrnspCode\" = 1 \\gset\n"
                               "UPDATE \"tDocs\" SET \"UPSNum\" = :next, \"UPSCode\" = :'next' || '-01',"
                               " \"ToUPSNum\" = :next + \"Packs\" - 1, \"PrintDate\" = localtimestamp(0), \"OKToSend\" = true"
                               " WHERE \"WizFileID\" = 8 AND \"Reference1\" = %1;\nCOMMIT;\n")
                    .arg(ref)
                    .toUtf8());
    return f.fileName();
}

double highestNumber(const QString &log)
{
    nv::db::Database d = nv::db::Database::open(log);
    nv::db::Recordset r = d.openRecordset(QStringLiteral("Select Max(ToUPSNum) As M From tDocs"), nv::db::RecordsetType::Snapshot);
    return r.value(QStringLiteral("M")).toDouble();
}

struct NumberingLogs {
    nv::test::ScratchLog<SilentUi> file;
    const QString server = QStringLiteral("nvbench_numbering");
    bool ready = false;

    NumberingLogs()
    {
        fillNumberingLog(file.log);
        ready = !serverLog(server).isEmpty() && copyRows(file.log, QStringLiteral("tCarrier"), server)
                && copyRows(file.log, QStringLiteral("tDocs"), server);
    }
};

void numberAll(const QString &log)
{
    SilentUi ui;
    for (int ref = 1; ref <= NumberedDocuments; ++ref)
        nv::localdb::UpdateShipNum(log, QString::number(ref), 8, ui);
}

void BM_ServerLogNumbering(benchmark::State &state)
{
    if (!pgServer().up()) {
        state.SkipWithError("the PostgreSQL test server did not start (needs PostgreSQL and root or the postgres user)");
        return;
    }
    NumberingLogs logs;
    QTemporaryDir scratch;
    const QString script = numberingScript(scratch.path());
    const QString run = QStringLiteral("nvbench_numbering_run");
    std::vector<double> file, server, psql;
    double fileHighest = 0, serverHighest = 0;
    for (auto _ : state) {
        for (int i = 0; logs.ready && i < Runs; ++i) {
            QTemporaryDir copy;
            const QString log = copy.filePath(QStringLiteral("nvship.ndb"));
            QFile::copy(nv::fs::nativePath(logs.file.log), log);
            file.push_back(nv::bench::medianSeconds(1, [&] { numberAll(log); }));
            fileHighest = highestNumber(log);
            logs.ready = pgServer().createDatabase(run, logs.server);
            server.push_back(nv::bench::medianSeconds(1, [&] { numberAll(pgServer().location(run)); }));
            serverHighest = highestNumber(pgServer().location(run));
            logs.ready = logs.ready && pgServer().createDatabase(run, logs.server);
            psql.push_back(pgServer().psqlScript(run, script));
        }
    }
    if (!logs.ready || psql.empty() || psql.back() < 0)
        return state.SkipWithError("the server's logs or psql's run failed");
    if (fileHighest != serverHighest || fileHighest <= 500000 + ExistingDocuments)
        return state.SkipWithError("the server log issued other numbers than the file log");
    const double s = nv::bench::median(server), f = nv::bench::median(file), p = nv::bench::median(psql);
    state.counters["x_sqlite"] = s / f;
    state.counters["x_psql"] = s / p;
    state.counters["server_s"] = s;
    state.counters["sqlite_s"] = f;
    state.counters["psql_s"] = p;
    state.counters["server_ms_per_doc"] = s * 1e3 / NumberedDocuments;
}
BENCHMARK(BM_ServerLogNumbering)->Name("BM_ServerLogNumbering/1000docs")->Unit(benchmark::kMillisecond)->Iterations(1);

// --- The end-of-day builders ---

struct DayLogs {
    nv::test::ScratchLog<SilentUi> file;
    const QString database = QStringLiteral("nvbench_day");
    QString server;

    DayLogs()
    {
        nv::test::addDocs(file.log, DayDocuments, nv::bench::dayDocument);
        server = serverLog(database);
        if (!server.isEmpty() && !copyRows(file.log, QStringLiteral("tDocs"), database))
            server.clear();
    }
    QString out(const QString &name) const { return file.file(name); }

    // The builder's own query, as the server engine sends it, exported by psql.
    double exportCsv(const QStringList &fields) const
    {
        const QString query = nv::db::pg::connect(server)->translate(
            nv::dispatch::FileSelectionSQL(DayCarrier, nv::localdb::FileFilter{}, fields));
        return pgServer().psql(database, {QStringLiteral("-c"), QStringLiteral("\\copy (%1) TO '%2' CSV")
                                                                    .arg(query, out(QStringLiteral("export.csv")))});
    }
};

DayLogs &day()
{
    static std::unique_ptr<DayLogs> d = std::make_unique<DayLogs>();
    return *d;
}

using Build = std::function<nv::dispatch::BuildResult(const QString &log, const QString &out)>;

void measureBuilder(benchmark::State &state, const QStringList &fields, const Build &build)
{
    if (!pgServer().up() || day().server.isEmpty())
        return state.SkipWithError("the PostgreSQL test server did not start or refused the day's documents");
    DayLogs &d = day();
    const QString fromFile = d.out(QStringLiteral("file.out")), fromServer = d.out(QStringLiteral("server.out"));
    std::vector<double> psql;
    double file = 0, server = 0;
    int fileCount = 0, serverCount = 0;
    for (auto _ : state) {
        file = nv::bench::medianSeconds(Runs, [&] { fileCount = build(d.file.log, fromFile).count; });
        server = nv::bench::medianSeconds(Runs, [&] { serverCount = build(d.server, fromServer).count; });
        for (int i = 0; i < Runs; ++i)
            psql.push_back(d.exportCsv(fields));
    }
    const double p = nv::bench::median(psql);
    if (p <= 0)
        return state.SkipWithError("psql could not export the builder's query");
    if (fileCount != DayDocuments || serverCount != DayDocuments
        || nv::bench::sha256Of(fromFile) != nv::bench::sha256Of(fromServer))
        return state.SkipWithError("the server log's file differs from the file log's");
    state.counters["x_sqlite"] = server / file;
    state.counters["x_psql"] = server / p;
    state.counters["server_s"] = server;
    state.counters["sqlite_s"] = file;
    state.counters["psql_s"] = p;
}

void BM_ServerLogCsvManifest(benchmark::State &state)
{
    measureBuilder(state, nv::dispatch::ManifestFields(), [](const QString &log, const QString &out) {
        return nv::dispatch::CreateLogCSV(out, log, DayCarrier, nv::localdb::FileFilter{});
    });
}
BENCHMARK(BM_ServerLogCsvManifest)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ServerLogHtmlManifest(benchmark::State &state)
{
    measureBuilder(state, nv::dispatch::ManifestFields(), [](const QString &log, const QString &out) {
        nv::dispatch::HtmlManifestOptions o;
        o.fontSize = QStringLiteral("9");
        o.withDriverTitle = true;
        o.today = QDate(2026, 12, 8);
        return nv::dispatch::CreateLogHTML(out, log, o, DayCarrier, QStringLiteral("שליחויות"));
    });
}
BENCHMARK(BM_ServerLogHtmlManifest)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ServerLogTransferFile(benchmark::State &state)
{
    measureBuilder(state, nv::dispatch::TransferFileFields(), [](const QString &log, const QString &out) {
        nv::dispatch::TransferOptions o;
        o.runDate = QDate(2026, 12, 8);
        return nv::dispatch::WriteTransferFile(log, out, 1, QStringLiteral("77"), DayCarrier, o);
    });
}
BENCHMARK(BM_ServerLogTransferFile)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
