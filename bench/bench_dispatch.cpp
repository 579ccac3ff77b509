// The end-of-day builders on a log of 100,000 ready documents of one
// carrier, each against the sqlite3 tool exporting the same query from the
// same file (.mode csv, .once), measured in the same run, the median of
// several runs each. The counter "x_sqlite3" is the builder's time over the
// export's: the target is at most 1.2; "cpu_x_sqlite3" is the same ratio of
// processor time, which a busy machine disturbs much less. Every file is
// also held byte for byte against what the builders wrote before they were
// made one-pass (its SHA-256, taken from that code on the same documents).

#include "BenchSupport.h"
#include "dispatch/FileBuild.h"
#include "dispatch/Manifest.h"
#include "dispatch/TransferFile.h"
#include "platform/JetSql.h"

#include <QProcess>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <sys/resource.h>
#include <time.h>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int Documents = 100000;
constexpr qint16 Carrier = 3;
constexpr int Runs = 5;
const QDate Day(2026, 12, 8);

// The earlier builders' files on these documents.
const QByteArray HtmlDigest = "0b71671753372dce9413f4bf51b725740e20f3474b6330a5fb360e047cd76ba2";
const QByteArray CsvDigest = "56a2117d7d7e7d509917b9aa01b448ff4df8dc79fbdc32f756a45926b5cf6b36";
const QByteArray TransferDigest = "b6ae0daddcdd0db1f1a9e8fad6de00711357983a52597ed90ee0b3c8b0900543";

// No date bounds: the sqlite3 tool knows nothing of the log's Hebrew
// collation, so its query must not compare text columns.
nv::localdb::FileFilter noFilter() { return {}; }

struct Day100k {
    nv::test::ScratchLog<nv::bench::SilentUi> l;

    Day100k() { nv::test::addDocs(l.log, Documents, nv::bench::dayDocument); }

    QString out(const char *name) const { return l.file(QString::fromLatin1(name)); }

    // The builder's own query (the fields it reads) exported by the tool.
    void exportCsv(const QStringList &fields) const
    {
        const QString query = nv::db::translateJet(nv::dispatch::FileSelectionSQL(Carrier, noFilter(), fields));
        QProcess p;
        p.start(QStringLiteral(NVSHIP_SQLITE3),
                {QStringLiteral("-readonly"), QStringLiteral("-cmd"), QStringLiteral(".mode csv"), QStringLiteral("-cmd"),
                 QStringLiteral(".once ") + out("export.csv"), QString(l.log).replace(QLatin1Char('\\'), QLatin1Char('/')),
                 query});
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            qFatal("sqlite3 export failed: %s", p.readAllStandardError().constData());
    }
};

Day100k &day()
{
    static std::unique_ptr<Day100k> d = std::make_unique<Day100k>();
    return *d;
}

double ownCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// The processes this one started and waited for, the sqlite3 tool's runs.
double childCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The median wall-clock seconds of `runs` runs of `once`, and the median
// processor seconds as `cpu` counts them: on a machine shared with other
// work the second moves far less from run to run.
std::pair<double, double> medianTimes(int runs, const std::function<void()> &once, double (*cpu)())
{
    std::vector<double> cpuSeconds;
    const double wall = nv::bench::medianSeconds(runs, [&] {
        const double start = cpu();
        once();
        cpuSeconds.push_back(cpu() - start);
    });
    return {wall, nv::bench::median(cpuSeconds)};
}

template <class Build>
void measure(benchmark::State &state, const QStringList &fields, const char *file, const QByteArray &digest, Build build)
{
    Day100k &d = day();
    const auto [exportSeconds, exportCpu] = medianTimes(Runs, [&] { d.exportCsv(fields); }, childCpuSeconds);
    nv::dispatch::BuildResult r;
    double seconds = 0, cpu = 0;
    for (auto _ : state)
        std::tie(seconds, cpu) = medianTimes(Runs, [&] { r = build(d, d.out(file)); }, ownCpuSeconds);
    if (r.count != Documents)
        state.SkipWithError("the build did not write every document");
    else if (nv::bench::sha256Of(d.out(file)) != digest)
        state.SkipWithError("the file differs from what the earlier builder wrote");
    state.counters["x_sqlite3"] = seconds / exportSeconds;
    state.counters["median_s"] = seconds;
    state.counters["sqlite3_s"] = exportSeconds;
    state.counters["cpu_x_sqlite3"] = cpu / exportCpu;
    state.SetItemsProcessed(state.iterations() * Runs * Documents);
}

void BM_CsvManifest(benchmark::State &state)
{
    measure(state, nv::dispatch::ManifestFields(), "nvprlog3.csv", CsvDigest, [](Day100k &, const QString &out) {
        return nv::dispatch::CreateLogCSV(out, day().l.log, Carrier, noFilter());
    });
}
BENCHMARK(BM_CsvManifest)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HtmlManifest(benchmark::State &state)
{
    measure(state, nv::dispatch::ManifestFields(), "nvprlog3.htm", HtmlDigest, [](Day100k &d, const QString &out) {
        nv::dispatch::HtmlManifestOptions o;
        o.fontSize = QStringLiteral("9");
        o.withDriverTitle = true;
        o.today = Day;
        return nv::dispatch::CreateLogHTML(out, d.l.log, o, Carrier, QStringLiteral("שליחויות"));
    });
}
BENCHMARK(BM_HtmlManifest)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TransferFile(benchmark::State &state)
{
    measure(state, nv::dispatch::TransferFileFields(), "ups_spt.77.1.txt", TransferDigest, [](Day100k &d, const QString &out) {
        nv::dispatch::TransferOptions o;
        o.runDate = Day;
        return nv::dispatch::WriteTransferFile(d.l.log, out, 1, QStringLiteral("77"), Carrier, o);
    });
}
BENCHMARK(BM_TransferFile)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
