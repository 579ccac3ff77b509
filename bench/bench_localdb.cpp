// The shipping log's engine against a bare SQLite loop doing the same work on
// the same file: the price of the Jet-dialect layer, per row.

#include "BenchSupport.h"
#include "localdb/LogFile.h"
#include "localdb/Queries.h"
#include "localdb/Schema.h"
#include "platform/JetSql.h"
#include "platform/LocalDb.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using nv::bench::SilentUi;

// A log of `rows` documents of carrier 1, ready to send.
struct Log : nv::test::ScratchLog<SilentUi> {
    // Another name for the scratch log's path, so both walks can read log.path.
    QString &path = log;
    explicit Log(int rows)
    {
        nv::test::addDocs(log, rows, [](int i) {
            return nv::test::Fields{{QStringLiteral("Reference1"), 1000 + i},
                                    {QStringLiteral("CustName"), QStringLiteral("לקוח %1").arg(i)},
                                    {QStringLiteral("TrnspCode"), 1},
                                    {QStringLiteral("RefDate"), QDate(2026, 12, 1)}};
        });
    }
};

// The filter both walks use, with unsent documents dated in 2026; the rows' date of 1 December
// 2026 falls inside it.
nv::localdb::FileFilter filter()
{
    nv::localdb::FileFilter f;
    f.onlyNotSent = true;
    f.fromDate = QDate(2026, 1, 1);
    f.toDate = QDate(2026, 12, 31);
    return f;
}

// Times only the dialect translation of carrier 3's file query; no database is opened, and the Jet
// text is built once outside the loop.
void BM_TranslateFileQuery(benchmark::State &state)
{
    const QString jet = nv::localdb::BuildSQLForFile(3, filter());
    for (auto _ : state)
        benchmark::DoNotOptimize(nv::db::translateJet(jet));
}
BENCHMARK(BM_TranslateFileQuery);

void BM_EngineWalk(benchmark::State &state)
{
    // The log is filled before the timed loop, so writing it is not counted; range(0) is the row
    // count, 1000 or 10000.
    Log log(static_cast<int>(state.range(0)));
    const QString sql = nv::localdb::BuildSQLForFile(1, filter());
    for (auto _ : state) {
        // Opening happens inside the loop, as the bare loop opens its own handle each time, so
        // both sides pay the same setup.
        nv::db::Database d = nv::db::Database::open(log.path);
        nv::db::Recordset r = d.openRecordset(sql, nv::db::RecordsetType::Snapshot);
        qint64 sum = 0;
        for (; !r.eof(); r.moveNext())
            sum += r.value(QStringLiteral("Reference1")).toInt() + r.value(QStringLiteral("CustName")).toString().size();
        benchmark::DoNotOptimize(sum);
    }
    // Counted as the rows asked for, not the rows walked, so the rate holds only while the filter
    // keeps every row.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EngineWalk)->Arg(1000)->Arg(10000);

void BM_BareSqliteWalk(benchmark::State &state)
{
    Log log(static_cast<int>(state.range(0)));
    // The log path may carry backslashes; sqlite3_open_v2 is handed forward slashes instead.
    const QByteArray file = QString(log.path).replace(QLatin1Char('\\'), QLatin1Char('/')).toUtf8();
    // Translated once, outside the loop, so only SQLite's own work is timed.
    const QByteArray sql = nv::db::translateJet(nv::localdb::BuildSQLForFile(1, filter())).toUtf8();
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *st = nullptr;
        // The bare loop cannot use the Hebrew collation; its query has no text ordering.
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        qint64 sum = 0;
        // A failed prepare leaves st null, so the walk ends at once with a sum of zero.
        while (st && sqlite3_step(st) == SQLITE_ROW)
            sum += sqlite3_column_int(st, 0) + sqlite3_column_bytes(st, 4);
        sqlite3_finalize(st);
        sqlite3_close(db);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareSqliteWalk)->Arg(1000)->Arg(10000);

} // namespace
