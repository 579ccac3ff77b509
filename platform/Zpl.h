#pragma once
// Labels in ZPL, the language of thermal label printers, for a printer that
// has no driver on this machine: each label is one ^XA...^XZ format, its
// text and lines a 1-bit picture at the printer's own dots (Qt lays the
// Hebrew out as the screen shows it), and its barcode the printer's own
// Code 128 (^BC), drawn by the printer on whole dots.

#include "platform/PagePrint.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

namespace nv::zpl {

// A barcode the printer draws: `code` at `box`'s top left, `moduleDots`
// dots a module, `box.height()` dots high (dots of the label's picture).
struct BarField {
    QRect box;
    int moduleDots = 1;
    QString code;
};

// One label: `picture` (what is darker than light grey prints) in a ^GFA
// field of ZPL's compressed hex, then each barcode.
QByteArray label(const QImage &picture, const std::vector<BarField> &bars);

// Every sheet of the page `pagePath` (one label per sheet) as a label on
// `paper` at its dpi, laid out as its PDF lays it out, the barcodes'
// boxes left blank in the picture for the printer's own.
QByteArray labelsOf(const QString &pagePath, const page::Paper &paper);

} // namespace nv::zpl
