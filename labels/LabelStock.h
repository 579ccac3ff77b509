#pragma once
// The label stocks a clerk can choose on the label design tab. The page of
// a label PDF takes the printer's own label media when its queue names one,
// else the chosen stock, so labels are never cut on a thermal printer.

#include <QSizeF>
#include <QString>
#include <QStringList>

namespace nv::labels {

// Stored as its number (Params "LabelStock"), so the order is fixed.
enum class LabelStock : int { Inch4x6 = 0, Mm100x150 = 1, Mm100x100 = 2, A6 = 3 };

// The combo's items, in the enum's order.
QStringList LabelStockNames();
// Width and height of the stock in millimetres, portrait.
QSizeF LabelStockSizeMm(LabelStock stock);
// Prints one sample label with a barcode on `printer` (none: the default
// printer) on `stock`, the way a run prints (ZPL for the `zplPrinters` and
// printers whose model says ZPL), so the clerk can check stock and darkness;
// an nv::Error when it cannot.
void PrintTestLabel(const QString &printer, LabelStock stock, const QStringList &zplPrinters = {});

} // namespace nv::labels
