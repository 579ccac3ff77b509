#include "platform/PagePrint.h"

#include "common/Error.h"
#include "platform/FileSystem.h"
#include "platform/Printers.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <cmath>

namespace nv::page {

namespace {

// Qt lays out rich text at 96 logical pixels per inch; the page's "166 by
// 60" picture box is meant in those pixels.
constexpr double LogicalDpi = 96.0;
// A thermal label printer's resolution, for a printer that names none.
constexpr int LabelPrinterDpi = 203;

int resolutionOf(const QString &printer)
{
    const int dpi = printer.isEmpty() ? 0 : printers::defaultResolution(printer);
    return dpi > 0 ? dpi : LabelPrinterDpi;
}

} // namespace

Paper paperFor(const QString &printer)
{
    Paper p;
    p.dpi = resolutionOf(printer);
    if (!printer.isEmpty()) {
        double w = 0, h = 0;
        if (printers::defaultMediaSize(printer, w, h))
            p = {w, h, p.dpi};
    }
    return p;
}

bool isLabelSize(double widthMm, double heightMm)
{
    // Up to 4 by 8 inches and A6 with some room: label rolls, not sheets.
    return std::min(widthMm, heightMm) <= 120.0 && std::max(widthMm, heightMm) <= 220.0;
}

Paper labelPaperFor(const QString &printer, double stockWidthMm, double stockHeightMm)
{
    Paper p = paperFor(printer);
    double w = 0, h = 0;
    if (printer.isEmpty() || !printers::defaultMediaSize(printer, w, h) || !isLabelSize(w, h))
        p.widthMm = stockWidthMm, p.heightMm = stockHeightMm;
    return p;
}

Paper landscapePaperFor(const QString &printer)
{
    Paper p{210, 297};
    double w = 0, h = 0;
    if (!printer.isEmpty() && printers::defaultMediaSize(printer, w, h))
        p = {w, h};
    if (p.heightMm > p.widthMm)
        std::swap(p.widthMm, p.heightMm);
    return p;
}

namespace {

bool endsLikeAPdf(const QString &nativeFile)
{
    QFile f(nativeFile);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(std::max<qint64>(0, f.size() - 64)))
        return false;
    return f.readAll().trimmed().endsWith("%%EOF");
}

} // namespace

// Margins of a printed page: narrow on label stock, wider on a sheet of
// paper that runs on.
double marginMm(Layout layout) { return layout == Layout::Sheets ? 3.0 : 10.0; }

double logicalPixels(double mm) { return mm / 25.4 * LogicalDpi; }

// One sheet laid out `width` logical pixels wide, as it prints.
std::unique_ptr<PageDocument> sheetDocument(const QString &pagePath, const QString &sheet, double width)
{
    auto doc = std::make_unique<PageDocument>(pagePath, sheet);
    doc->setDocumentMargin(0);
    doc->setTextWidth(width);
    return doc;
}

// Draws the sheet at the painter's origin (in logical pixels), shrunk to
// `height` when it is taller, never cut.
void drawSheet(QPainter &painter, PageDocument &doc, double height)
{
    const double tall = doc.size().height();
    const double shrink = tall > height ? height / tall : 1.0;
    painter.save();
    painter.scale(shrink, shrink);
    doc.drawContents(&painter);
    painter.restore();
}

namespace {

// The first row of every long top-level table heads each printed page it
// runs onto, as the column captions of a manifest should.
void repeatTableHeads(QTextDocument &doc)
{
    for (QTextFrame *f : doc.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(f);
        if (!table || table->rows() < 3)
            continue;
        QTextTableFormat format = table->format();
        format.setHeaderRowCount(1);
        table->setFormat(format);
    }
}

void beginPrint(QPainter &painter, QPrinter &printer, const QString &pagePath)
{
    if (!painter.begin(&printer))
        throw Error(err::PrinterError, QStringLiteral("לא ניתן להתחיל הדפסה של %1").arg(pagePath));
}

void printFlowing(const QString &pagePath, const QString &html, QPrinter &printer)
{
    QPainter painter;
    beginPrint(painter, printer, pagePath);
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    const double scale = printer.resolution() / LogicalDpi;
    PageDocument doc(pagePath, html);
    repeatTableHeads(doc);
    const double width = area.width() / scale;
    doc.setTextWidth(width);
    // A table that cannot be as narrow as the paper is shrunk to it.
    const double shrink = std::min(1.0, width / doc.size().width());
    const QSizeF page(width / shrink, area.height() / scale / shrink);
    doc.setPageSize(page);
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0)
            printer.newPage();
        painter.save();
        painter.scale(scale * shrink, scale * shrink);
        painter.translate(0, -i * page.height());
        doc.drawContents(&painter, QRectF(QPointF(0, i * page.height()), page));
        painter.restore();
    }
    painter.end();
}

} // namespace

void printSheets(const QString &pagePath, QPrinter &printer) { printSheetsOf(pagePath, readTextFile(pagePath), printer); }

void printSheetsOf(const QString &pagePath, const QString &html, QPrinter &printer, int dpi)
{
    QPainter painter;
    beginPrint(painter, printer, pagePath);
    // Pictures go into the PDF as they are, never as lossy JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    const double scale = printer.resolution() / LogicalDpi;
    const DotGrid grid{dpi, -area.topLeft(), printer.paperRect(QPrinter::DevicePixel).width()};
    bool first = true;
    for (const QString &sheet : pageSheets(html)) {
        if (!first)
            printer.newPage();
        first = false;
        const auto doc = sheetDocument(pagePath, sheet, area.width() / scale);
        if (dpi > 0)
            doc->drawBarsOn(grid);
        painter.save();
        painter.scale(scale, scale);
        drawSheet(painter, *doc, area.height() / scale);
        painter.restore();
    }
    painter.end();
}

void writePdf(const QString &pagePath, const QString &pdfPath, const Paper &paper, Layout layout)
{
    writePdfOf(pagePath, readTextFile(pagePath), pdfPath, paper, layout);
}

void writePdfOf(const QString &pagePath, const QString &html, const QString &pdfPath, const Paper &paper, Layout layout)
{
    // QPrinter opens its file by name: it writes in a folder of this run's
    // own, where no link can be waiting, and the whole PDF is renamed into
    // place.
    const fs::ScratchFolder scratch(fs::folderOf(pdfPath));
    fs::PartFile part(scratch.file(QStringLiteral("page.pdf")));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(fs::nativePath(part.path()));
        printer.setPageSize(QPageSize(QSizeF(paper.widthMm, paper.heightMm), QPageSize::Millimeter));
        const double m = marginMm(layout);
        printer.setPageMargins(QMarginsF(m, m, m, m), QPageLayout::Millimeter);
        printer.setCreator(QStringLiteral("nvship"));
        printer.setDocName(QFileInfo(fs::nativePath(pagePath)).fileName());
        if (layout == Layout::Sheets)
            printSheetsOf(pagePath, html, printer, paper.dpi);
        else
            printFlowing(pagePath, html, printer);
    }
    // QPrinter says nothing when it cannot write its file, nor when it
    // writes only the first part of it (a full disk): a whole PDF ends with
    // its end-of-file marker.
    const QString written = fs::nativePath(part.path());
    if (QFileInfo(written).size() == 0)
        throw Error(err::PathNotFound, QStringLiteral("לא ניתן לכתוב את הקובץ %1%2").arg(fs::nativePath(pdfPath), fs::fullDiskNote(written)));
    if (!endsLikeAPdf(written))
        throw Error(err::DiskFull, QStringLiteral("לא ניתן לכתוב את הקובץ %1 במלואו%2").arg(fs::nativePath(pdfPath), fs::fullDiskNote(written)));
    part.moveTo(pdfPath);
}


} // namespace nv::page
