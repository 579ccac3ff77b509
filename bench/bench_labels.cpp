// The label run of a 100-parcel document (page, 100 barcode pictures, the
// PDF that goes to the printer, its bars on whole dots) against a small
// program writing the same 100 pictures through libzint in-process: what
// the page and PDF cost on top of the pictures themselves. Both sides
// find an earlier run's pictures in the folder, as every run but the first
// does, and the PDF is removed first, as the run removes it. Beside
// it, the same PDF with every label laid out afresh, as it was made before
// one layout served all labels of a document.

#include "BenchSupport.h"
#include "labels/Barcode.h"
#include "labels/LabelPage.h"
#include "localdb/LogFile.h"
#include "localdb/Schema.h"
#include "platform/FileSystem.h"
#include "platform/LocalDb.h"
#include "platform/PagePrint.h"
#include "platform/TextFile.h"

#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <zint.h>

namespace {

constexpr int Parcels = 100;
constexpr int Runs = 7;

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

// The floor: libzint writing the run's 100 pictures, the same symbols in
// the same proportions, over the files of that name.
void zintPictures(const QString &folder)
{
    for (int i = 1; i <= Parcels; ++i) {
        const QByteArray code = QStringLiteral("123456789-%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
        zint_symbol *s = ZBarcode_Create();
        s->symbology = BARCODE_CODE128;
        s->show_hrt = 0;
        s->output_options = BARCODE_NO_QUIET_ZONES;
        s->scale = float(nv::labels::BarcodePixelsPerModule) / 2.0f;
        ZBarcode_Encode(s, reinterpret_cast<const unsigned char *>(code.constData()), int(code.size()));
        const float height = std::round(float(s->width) * nv::labels::BarcodeShownHeight / nv::labels::BarcodeShownWidth);
        ZBarcode_Clear(s);
        s->height = height;
        const QByteArray file = (folder + QStringLiteral("/nvbar%1.bmp").arg(i, 2, 10, QLatin1Char('0'))).toLocal8Bit();
        qstrncpy(s->outfile, file.constData(), sizeof s->outfile);
        ZBarcode_Encode_and_Print(s, reinterpret_cast<const unsigned char *>(code.constData()), int(code.size()), 0);
        ZBarcode_Delete(s);
    }
}

// The same PDF with each label read and laid out on its own.
void pdfLaidOutAfresh(const QString &page, const QString &pdf)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QSizeF(101.6, 152.4), QPageSize::Millimeter));
    const double m = nv::page::marginMm(nv::page::Layout::Sheets);
    printer.setPageMargins(QMarginsF(m, m, m, m), QPageLayout::Millimeter);
    QPainter painter(&printer);
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    const double scale = printer.resolution() / 96.0;
    const nv::page::DotGrid grid{203, -area.topLeft(), printer.paperRect(QPrinter::DevicePixel).width()};
    const QStringList sheets = nv::page::pageSheets(nv::readTextFile(page));
    for (int i = 0; i < sheets.size(); ++i) {
        if (i > 0)
            printer.newPage();
        const auto doc = nv::page::sheetDocument(page, sheets[i], area.width() / scale);
        doc->drawBarsOn(grid);
        painter.save();
        painter.scale(scale, scale);
        nv::page::drawSheet(painter, *doc, area.height() / scale);
        painter.restore();
    }
}

// Counters, medians of seven runs in milliseconds: "run_ms" the label run,
// "page_ms" its page and pictures alone, "zint_ms" the pictures through
// libzint, "x_zint" the run over libzint (target 3 at most), "afresh_ms"
// the PDF alone laid out label by label, "pdf_ms" the PDF as the run makes it.
void BM_LabelRun100Parcels(benchmark::State &state)
{
    LabelLog log;
    const QString temp = log.dir.path();
    const QString page = temp + QStringLiteral("\\nvprint1.htm");
    const QString pdf = temp + QStringLiteral("\\nvprint1.pdf");
    const nv::labels::LabelPanel panel;
    const auto labels = [&] {
        nv::labels::CreateHTMLLabels(page, log.path, QStringLiteral("4711"), 8, temp, 0, false, true, true, panel);
    };
    const auto labelPdf = [&] {
        nv::fs::deleteFile(pdf);
        nv::page::writePdf(page, pdf, nv::page::Paper{});
    };
    labels(); // every side then finds the pictures in place
    double run = 0, pageOnly = 0, zint = 0, pdfOnly = 0, afresh = 0;
    for (auto _ : state) {
        run = nv::bench::medianSeconds(Runs, [&] {
            labels();
            labelPdf();
        });
        pageOnly = nv::bench::medianSeconds(Runs, labels);
        zint = nv::bench::medianSeconds(Runs, [&] { zintPictures(temp); });
        labels(); // the pictures the PDF draws from are the run's own again
        pdfOnly = nv::bench::medianSeconds(Runs, labelPdf);
        afresh = nv::bench::medianSeconds(Runs, [&] { pdfLaidOutAfresh(page, temp + QStringLiteral("/afresh.pdf")); });
    }
    state.counters["run_ms"] = run * 1e3;
    state.counters["page_ms"] = pageOnly * 1e3;
    state.counters["zint_ms"] = zint * 1e3;
    state.counters["x_zint"] = run / zint;
    state.counters["pdf_ms"] = pdfOnly * 1e3;
    state.counters["afresh_ms"] = afresh * 1e3;
}
BENCHMARK(BM_LabelRun100Parcels)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
