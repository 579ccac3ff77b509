/*
 * Decides how a page of labels reaches a printer and sends it there. The settings string becomes a
 * list of ZPL queue names. A printer counts as ZPL when that list names it or its make and model
 * matches. PrintLabelPage then sends either raw ZPL built from the page, or a PDF written on the
 * label paper.
 */
#include "labels/LabelPrinting.h"

#include "platform/Printers.h"
#include "platform/Zpl.h"

#include <QRegularExpression>

namespace nv::labels {

QStringList ZplPrinterList(const QString &setting)
{
    static const QRegularExpression between(QStringLiteral("[,;]"));
    QStringList names;
    // Blanks around a name are dropped, and empty pieces are skipped, so "a, ;b" gives "a" and
    // "b".
    for (const QString &name : setting.split(between, Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            names << name.trimmed();
    return names;
}

bool IsZplPrinter(const QString &printer, const QStringList &zplPrinters)
{
    if (printer.isEmpty())
        return false;
    // The part before the first '/' also counts, so "Zebra/4x6" matches a listed "Zebra".
    const QString queue = printer.section(QLatin1Char('/'), 0, 0);
    for (const QString &name : zplPrinters)
        if (name.compare(printer, Qt::CaseInsensitive) == 0 || name.compare(queue, Qt::CaseInsensitive) == 0)
            return true;
    // "ZPL" must begin a word, so "Zebra ZPL" matches but "XZPL" does not.
    static const QRegularExpression zpl(QStringLiteral("\\bZPL"), QRegularExpression::CaseInsensitiveOption);
    return zpl.match(printers::makeAndModel(printer)).hasMatch();
}

page::Paper LabelPaper(const QString &printer, LabelStock stock)
{
    const QSizeF mm = LabelStockSizeMm(stock);
    return page::labelPaperFor(printer, mm.width(), mm.height());
}

void PrintLabelPage(const QString &pagePath, const QString &pdfPath, const QString &printer, LabelStock stock,
                    const QStringList &zplPrinters, const QString &title)
{
    const page::Paper paper = LabelPaper(printer, stock);
    // The ZPL path never writes the PDF.
    if (IsZplPrinter(printer, zplPrinters)) {
        printers::printRaw(printer, zpl::labelsOf(pagePath, paper), title);
        return;
    }
    page::writePdf(pagePath, pdfPath, paper);
    printers::printFile(printer, pdfPath, title);
}

} // namespace nv::labels
