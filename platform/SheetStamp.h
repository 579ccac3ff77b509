#pragma once
// A label sheet laid out and drawn once, kept to be drawn again for each
// label of its document: the labels differ only in a few texts (the
// parcel's code and number) and in their barcodes, so their lines, fills,
// pictures and fixed texts are drawn again as they were, and the changing
// texts put in where theirs were, without laying the sheet out again.

#include "platform/PageDocument.h"

#include <QFont>
#include <QGlyphRun>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextOption>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QPainter;
class QTextBlock;

namespace nv::page {

class SheetStamp {
public:
    // The sheet `doc` as now laid out, its blocks `varying` (block numbers)
    // to be put in per sheet; none when the sheet draws something a stamp
    // cannot draw again the same (lists, clipping, underlined text, a
    // changing text that breaks over lines).
    static std::unique_ptr<SheetStamp> of(PageDocument &doc, const std::set<int> &varying);
    ~SheetStamp();

    // Draws the sheet with its varying blocks holding `texts` (block number
    // -> text; every varying block, no other), its bars showing `codes`
    // on `grid`, at the painter's origin, shrunk to `height` when taller.
    // False, drawing nothing, unless every text takes the very room the
    // stamp's own took, so that the sheet would be laid out as it was.
    bool draw(QPainter &painter, const std::map<int, QString> &texts, const QStringList &codes, const DotGrid &grid,
              double height) const;

    struct TextRun {
        QPointF at;
        QGlyphRun glyphs;
        QBrush brush; // none: the painter's pen
    };
    using Replay = std::function<void(QPainter &, const QTransform &)>;

private:
    // A varying block's place and the room its text took.
    struct Slot {
        int block = 0;
        QPointF at;
        QTextOption option;
        QTextCharFormat format;
        QPointF linePosition;
        double lineWidth = 0, natural = 0, widestPiece = 0, ascent = 0, descent = 0, leading = 0;
    };
    SheetStamp() = default;
    bool addBlock(const QTextBlock &b, const QPointF &at, bool varying);
    bool fill(const Slot &slot, const QString &text, std::vector<TextRun> &runs) const;
    static void drawTexts(QPainter &painter, std::initializer_list<const std::vector<TextRun> *> texts);

    std::vector<Replay> shapes_;
    std::vector<TextRun> runs_;
    std::vector<Slot> slots_;
    std::vector<BarPlace> bars_;
    QFont font_;
    double height_ = 0;
};

} // namespace nv::page
