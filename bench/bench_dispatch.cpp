// The end-of-day builders on a log of 100,000 ready documents of one
// carrier, each against the sqlite3 tool exporting the same query from the
// same file as CSV, measured in the same run. The counter "x_sqlite3" is the
// builder's time over the export's: the target is at most 2.

#include "BenchSupport.h"
#include "dispatch/FileBuild.h"
#include "dispatch/Manifest.h"
#include "dispatch/TransferFile.h"
#include "localdb/LogFile.h"
#include "platform/JetSql.h"
#include "platform/LocalDb.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int Documents = 100000;
constexpr qint16 Carrier = 3;

using nv::bench::SilentUi;

// No date bounds: the sqlite3 tool knows nothing of the log's Hebrew
// collation, so its query must not compare text columns.
nv::localdb::FileFilter noFilter() { return {}; }

void addDocuments(nv::db::Database &d)
{
    nv::db::Recordset r = d.openRecordset(QStringLiteral("tDocs"));
    for (int i = 0; i < Documents; ++i) {
        r.addNew();
        r.setValue(QStringLiteral("WizFileID"), 8);
        r.setValue(QStringLiteral("Reference1"), 100000 + i);
        r.setValue(QStringLiteral("TrnspCode"), Carrier);
        r.setValue(QStringLiteral("OKToSend"), true);
        r.setValue(QStringLiteral("Packs"), 1 + i % 3);
        r.setValue(QStringLiteral("UPSNum"), 1000000000.0 + 3 * i);
        r.setValue(QStringLiteral("UPSCode"), QStringLiteral("%1-01").arg(1000000000 + 3 * i));
        r.setValue(QStringLiteral("CustName"), QStringLiteral("לקוח מספר %1, בע\"מ").arg(i));
        r.setValue(QStringLiteral("Address1"), QStringLiteral("רחוב הרצל %1\r\nקומה 2").arg(i % 200));
        r.setValue(QStringLiteral("City"), QStringLiteral("תל אביב"));
        r.setValue(QStringLiteral("Phone"), QStringLiteral("03-%1").arg(5000000 + i));
        r.setValue(QStringLiteral("CODValue"), i % 7 == 0 ? QVariant(150.5) : QVariant());
        r.setValue(QStringLiteral("CargoDetails"), QStringLiteral("שביר"));
        r.update();
    }
}

struct Log {
    QTemporaryDir dir;
    QString path;
    QString csvQuery; // the builders' selection as SQLite reads it
    double exportSeconds = 0;

    Log()
    {
        SilentUi ui;
        path = nv::localdb::UpgradeDB(nv::localdb::CheckCreateDB(dir.path(), ui), ui);
        nv::db::Database d = nv::db::Database::open(path);
        d.beginTrans();
        addDocuments(d);
        d.commitTrans();
        csvQuery = nv::db::translateJet(nv::dispatch::FileSelectionSQL(Carrier, noFilter()));
        exportSeconds = bestExport();
    }

    QString out(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // The best of three exports, so one slow start of the tool does not
    // flatter the builders.
    double bestExport() const
    {
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            QProcess p;
            p.setStandardOutputFile(out("export.csv"));
            QElapsedTimer t;
            t.start();
            p.start(QStringLiteral(NVSHIP_SQLITE3), {QStringLiteral("-csv"), QStringLiteral("-readonly"),
                                                      QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')), csvQuery});
            if (!p.waitForFinished(120000) || p.exitCode() != 0)
                qFatal("sqlite3 export failed: %s", p.readAllStandardError().constData());
            best = std::min(best, t.nsecsElapsed() / 1e9);
        }
        return best;
    }
};

Log &log()
{
    static std::unique_ptr<Log> l = std::make_unique<Log>();
    return *l;
}

template <class Build>
void measure(benchmark::State &state, Build build)
{
    Log &l = log();
    QElapsedTimer t;
    double total = 0;
    for (auto _ : state) {
        t.start();
        const nv::dispatch::BuildResult r = build(l);
        total += t.nsecsElapsed() / 1e9;
        if (r.count != Documents)
            state.SkipWithError("the build did not write every document");
    }
    state.counters["x_sqlite3"] = total / state.iterations() / l.exportSeconds;
    state.counters["sqlite3_s"] = l.exportSeconds;
    state.SetItemsProcessed(state.iterations() * Documents);
}

void BM_SqliteCsvExport(benchmark::State &state)
{
    Log &l = log();
    for (auto _ : state)
        benchmark::DoNotOptimize(l.bestExport());
    state.SetItemsProcessed(state.iterations() * Documents * 3);
}
BENCHMARK(BM_SqliteCsvExport)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CsvManifest(benchmark::State &state)
{
    measure(state, [](Log &l) { return nv::dispatch::CreateLogCSV(l.out("nvprlog3.csv"), l.path, Carrier, noFilter()); });
}
BENCHMARK(BM_CsvManifest)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HtmlManifest(benchmark::State &state)
{
    measure(state, [](Log &l) {
        nv::dispatch::HtmlManifestOptions o;
        o.fontSize = QStringLiteral("9");
        o.withDriverTitle = true;
        return nv::dispatch::CreateLogHTML(l.out("nvprlog3.htm"), l.path, o, Carrier, QStringLiteral("שליחויות"));
    });
}
BENCHMARK(BM_HtmlManifest)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TransferFile(benchmark::State &state)
{
    measure(state, [](Log &l) {
        nv::dispatch::TransferOptions o;
        return nv::dispatch::CreateDocFile(l.path, l.out("ups_spt.77.1.txt"), 1, QStringLiteral("77"), Carrier, o);
    });
}
BENCHMARK(BM_TransferFile)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
