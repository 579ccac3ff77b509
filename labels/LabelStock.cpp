#include "labels/LabelStock.h"

#include "common/Error.h"
#include "common/FieldHelpers.h"
#include "labels/Barcode.h"
#include "labels/LabelLayouts.h"
#include "labels/LabelPage.h"
#include "labels/LabelPrinting.h"
#include "platform/FileSystem.h"
#include "platform/Printers.h"
#include "platform/TextFile.h"

namespace nv::labels {

QStringList LabelStockNames()
{
    return {QStringLiteral("4×6 אינץ'"), QStringLiteral("100×150 מ\"מ"),
            QStringLiteral("100×100 מ\"מ"), QStringLiteral("A6")};
}

QSizeF LabelStockSizeMm(LabelStock stock)
{
    switch (stock) {
    case LabelStock::Mm100x150: return {100.0, 150.0};
    case LabelStock::Mm100x100: return {100.0, 100.0};
    case LabelStock::A6: return {105.0, 148.0};
    case LabelStock::Inch4x6: break;
    }
    return {101.6, 152.4};
}

namespace {

// What the sample label's barcode carries: a code of the common length.
const QString SampleCode = QStringLiteral("1234567890-01");

// The sample label: what it is, the printer and stock it was made for, and
// a barcode as a run's labels carry it, on a sheet of its own.
void writeTestPage(const QString &pagePath, const QString &picture, const QString &printer, LabelStock stock)
{
    WriteBarcodePicture(SampleCode, picture);
    TextWriter w(pagePath);
    WritePageHead(w, QStringLiteral("11"), QStringLiteral("14"), true);
    const auto row = [&w](const QString &style, const QString &cell) {
        w.writeLine(QStringLiteral(" <tr><td class=%1>%2</td></tr>").arg(style, cell));
    };
    w.writeLine(QStringLiteral("<table width='100%' height='100%' border='0' cellpadding='0' cellspacing='0' dir='rtl'>"));
    row(QStringLiteral("Ttl3"), QStringLiteral("מדבקת ניסיון"));
    row(QStringLiteral("Ttl1"), QStringLiteral("מדפסת: ") + HtmlEscape(printer));
    row(QStringLiteral("Ttl1"), QStringLiteral("גודל מדבקה: ") + HtmlEscape(LabelStockNames().value(int(stock))));
    row(QStringLiteral("BMPBar"), QStringLiteral("<img src='%1' width=%2 height=%3 border='0'>")
                                      .arg(htmlAttribute(picture)).arg(BarcodeShownWidth).arg(BarcodeShownHeight));
    row(QStringLiteral("UPSCode"), SampleCode);
    w.writeLine(QStringLiteral("</table>"));
    w.writeLine(QStringLiteral("</BODY>"));
    w.writeLine(QStringLiteral("</HTML>"));
    w.close();
}

} // namespace

void PrintTestLabel(const QString &printer, LabelStock stock, const QStringList &zplPrinters)
{
    const QString target = printer.isEmpty() ? printers::defaultPrinter() : printer;
    if (target.isEmpty())
        throw Error(err::PrinterError, QStringLiteral("אין מדפסת במערכת להדפסת מדבקת ניסיון"));
    // Files of its own, gone afterwards: a run's page and PDF in the
    // temporary folder are never touched.
    const fs::ScratchFolder work(fs::tempFolder());
    const QString page = work.file(QStringLiteral("test-label.htm"));
    writeTestPage(page, work.file(QStringLiteral("test-label.bmp")), target, stock);
    PrintLabelPage(page, work.file(QStringLiteral("test-label.pdf")), target, stock, zplPrinters,
                   QStringLiteral("nvship מדבקת ניסיון"));
}

} // namespace nv::labels
