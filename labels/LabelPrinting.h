#pragma once
// How a page of labels reaches its printer: as a PDF, through the printer's
// driver; or, for a thermal printer that takes ZPL and has no driver here,
// as ZPL in a raw job, so the printer draws the barcodes on its own dots.

#include "labels/LabelStock.h"
#include "platform/PagePrint.h"

#include <QString>
#include <QStringList>

namespace nv::labels {

// The queues the settings name as ZPL printers (Params "ZplPrinters"):
// names between commas or semicolons.
QStringList ZplPrinterList(const QString &setting);

// Whether `printer` takes ZPL: it is named in `zplPrinters` (in any letter
// case, as CUPS compares names), or its make and model says ZPL.
bool IsZplPrinter(const QString &printer, const QStringList &zplPrinters);

// The paper of a print of labels on `printer` (empty: none): its label
// media, else `stock`.
page::Paper LabelPaper(const QString &printer, LabelStock stock);

// Prints the label page `pagePath` on `printer` (named): ZPL for a ZPL
// printer, else the PDF `pdfPath`, written first. nv::Error on failure.
void PrintLabelPage(const QString &pagePath, const QString &pdfPath, const QString &printer, LabelStock stock,
                    const QStringList &zplPrinters, const QString &title);

} // namespace nv::labels
