// The label run of a 100-parcel document (page, 100 barcode pictures, the
// PDF that goes to the printer) against zint's own command line writing the
// same 100 pictures in one batch: what the page and PDF cost on top of the
// pictures themselves.

#include "BenchSupport.h"
#include "labels/LabelPage.h"
#include "localdb/LogFile.h"
#include "localdb/Schema.h"
#include "platform/LocalDb.h"
#include "platform/PageView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int Parcels = 100;

struct LabelLog {
    QTemporaryDir dir;
    QString path;
    LabelLog()
    {
        nv::bench::SilentUi ui;
        path = nv::localdb::UpgradeDB(nv::localdb::CheckCreateDB(dir.path(), ui), ui);
        nv::db::Database d = nv::db::Database::open(path);
        nv::db::Recordset c = d.openRecordset(QStringLiteral("tCarrier"));
        c.addNew();
        c.setValue(QStringLiteral("TrnspCode"), 3);
        c.setValue(QStringLiteral("TrnspName"), QStringLiteral("שליחויות"));
        c.update();
        nv::db::Recordset r = d.openRecordset(QStringLiteral("tDocs"));
        r.addNew();
        r.setValue(QStringLiteral("WizFileID"), 8);
        r.setValue(QStringLiteral("Reference1"), 4711);
        r.setValue(QStringLiteral("TrnspCode"), 3);
        r.setValue(QStringLiteral("CustName"), QStringLiteral("כהן ובניו בע\"מ"));
        r.setValue(QStringLiteral("Address1"), QStringLiteral("הרצל 5\r\nתל אביב"));
        r.setValue(QStringLiteral("Packs"), Parcels);
        r.setValue(QStringLiteral("UPSNum"), 123456789.0);
        r.setValue(QStringLiteral("ToUPSNum"), 123456789.0 + Parcels - 1);
        r.setValue(QStringLiteral("UPSCode"), QStringLiteral("123456789-01"));
        r.update();
    }
};

// zint's command line writing the same 100 pictures in one batch, best of
// three runs, in seconds; the reference the label run is measured against.
double zintBatchSeconds(const QString &folder)
{
    QFile codes(folder + QStringLiteral("/codes.txt"));
    codes.open(QIODevice::WriteOnly);
    for (int i = 1; i <= Parcels; ++i)
        codes.write(QStringLiteral("123456789-%1\n").arg(i, 2, 10, QLatin1Char('0')).toLatin1());
    codes.close();
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        QProcess zint;
        zint.start(QStringLiteral("zint"), {QStringLiteral("-b"), QStringLiteral("20"), QStringLiteral("--notext"),
                                            QStringLiteral("--batch"), QStringLiteral("-i"), codes.fileName(),
                                            QStringLiteral("-o"), folder + QStringLiteral("/zint~~~.bmp")});
        if (!zint.waitForFinished(60000) || zint.exitCode() != 0)
            return 0;
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

// The counter "x_zint" is the label run's time over zint's batch.
void BM_LabelRun100Parcels(benchmark::State &state)
{
    LabelLog log;
    const QString temp = log.dir.path();
    const double reference = zintBatchSeconds(temp);
    if (reference <= 0) {
        state.SkipWithError("zint's command line failed");
        return;
    }
    const QString page = temp + QStringLiteral("\\nvprint1.htm");
    nv::labels::LabelPanel panel;
    QElapsedTimer total;
    total.start();
    for (auto _ : state) {
        nv::labels::CreateHTMLLabels(page, log.path, QStringLiteral("4711"), 8, temp, 0, false, true, true, panel);
        nv::page::writePdf(page, temp + QStringLiteral("\\nvprint1.pdf"), nv::page::Paper{});
    }
    state.counters["x_zint"] = total.nsecsElapsed() / 1e9 / state.iterations() / reference;
    state.counters["zint_s"] = reference;
    state.SetItemsProcessed(state.iterations() * Parcels);
}
BENCHMARK(BM_LabelRun100Parcels)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
