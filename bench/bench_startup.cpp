// Start-up of the desk on the demo company: settings, the printer list and
// the carrier list read from the ERP, in milliseconds per start.

#include "platform/ErpDb.h"
#include "platform/SettingsStore.h"
#include "shell/Card.h"
#include "shell/Panel.h"
#include "shell/ScriptedSeam.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_DeskStartUp(benchmark::State &state)
{
    QTemporaryDir logFolder;
    nv::MemorySettingsStore settings;
    const QString app = QStringLiteral("NVSHIP"), sec = QStringLiteral("Params");
    settings.save(app, sec, QStringLiteral("ConnServer"), nv::erp::DemoServer);
    settings.save(app, sec, QStringLiteral("ConnUID"), QStringLiteral("sa"));
    settings.save(app, sec, QStringLiteral("ConnDataBase"), QStringLiteral("DEMO01"));
    settings.save(app, sec, QStringLiteral("DBLocation"), logFolder.path());
    int carriers = 0;
    for (auto _ : state) {
        nv::ScriptedSeam seam;
        nv::Card card(nullptr, nv::CardServices{&seam, &settings});
        carriers = card.panel().cmbCarrier->count();
    }
    if (carriers == 0)
        state.SkipWithError("the demo company gave no carriers");
    state.counters["carriers"] = carriers;
}
BENCHMARK(BM_DeskStartUp)->Unit(benchmark::kMillisecond);

} // namespace
