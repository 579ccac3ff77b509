#include "platform/SheetStamp.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextList>
#include <algorithm>
#include <climits>

namespace nv::page {

namespace {

constexpr double LogicalDpi = 96.0;

// Keeps what the rich-text engine draws, but for its texts, to be drawn
// again on another painter: the lines, fills and pictures of a label are
// the same on every label of a document.
class ShapeRecorder : public QPaintEngine {
public:
    ShapeRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState &s) override;
    void drawRects(const QRectF *rects, int n) override
    {
        keep([r = std::vector(rects, rects + n)](QPainter &p) { p.drawRects(r.data(), int(r.size())); });
    }
    void drawLines(const QLineF *lines, int n) override
    {
        keep([l = std::vector(lines, lines + n)](QPainter &p) { p.drawLines(l.data(), int(l.size())); });
    }
    void drawPoints(const QPointF *points, int n) override
    {
        keep([v = std::vector(points, points + n)](QPainter &p) { p.drawPoints(v.data(), int(v.size())); });
    }
    void drawEllipse(const QRectF &r) override
    {
        keep([r](QPainter &p) { p.drawEllipse(r); });
    }
    void drawPath(const QPainterPath &path) override
    {
        keep([path](QPainter &p) { p.drawPath(path); });
    }
    void drawPolygon(const QPointF *points, int n, PolygonDrawMode mode) override;
    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override
    {
        keep([=](QPainter &p) { p.drawPixmap(r, pm, sr); });
    }
    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr, Qt::ImageConversionFlags flags) override
    {
        keep([=](QPainter &p) { p.drawImage(r, image, sr, flags); });
    }
    void drawTiledPixmap(const QRectF &r, const QPixmap &pm, const QPointF &s) override
    {
        keep([=](QPainter &p) { p.drawTiledPixmap(r, pm, s); });
    }
    void drawTextItem(const QPointF &, const QTextItem &) override {} // texts are put in anew

    std::vector<SheetStamp::Replay> steps;
    bool clipped = false;

private:
    void keep(std::function<void(QPainter &)> f)
    {
        steps.push_back([f = std::move(f)](QPainter &p, const QTransform &) { f(p); });
    }
};

void ShapeRecorder::updateState(const QPaintEngineState &s)
{
    const DirtyFlags f = s.state();
    if (f & DirtyPen)
        keep([v = s.pen()](QPainter &p) { p.setPen(v); });
    if (f & DirtyBrush)
        keep([v = s.brush()](QPainter &p) { p.setBrush(v); });
    if (f & DirtyBrushOrigin)
        keep([v = s.brushOrigin()](QPainter &p) { p.setBrushOrigin(v); });
    if (f & DirtyBackground)
        keep([v = s.backgroundBrush()](QPainter &p) { p.setBackground(v); });
    if (f & DirtyBackgroundMode)
        keep([v = s.backgroundMode()](QPainter &p) { p.setBackgroundMode(v); });
    if (f & DirtyOpacity)
        keep([v = s.opacity()](QPainter &p) { p.setOpacity(v); });
    if (f & DirtyCompositionMode)
        keep([v = s.compositionMode()](QPainter &p) { p.setCompositionMode(v); });
    if (f & DirtyHints)
        keep([v = s.renderHints()](QPainter &p) {
            const auto drawn = QPainter::Antialiasing | QPainter::SmoothPixmapTransform;
            p.setRenderHints(drawn, false);
            p.setRenderHints(v & drawn, true);
        });
    if (f & DirtyTransform)
        steps.push_back([v = s.transform()](QPainter &p, const QTransform &base) { p.setTransform(v * base); });
    // The engine clips nothing a label draws; a drawing that does is not kept.
    if (((f & (DirtyClipPath | DirtyClipRegion)) && s.clipOperation() != Qt::NoClip)
        || ((f & DirtyClipEnabled) && s.isClipEnabled()))
        clipped = true;
}

void ShapeRecorder::drawPolygon(const QPointF *points, int n, PolygonDrawMode mode)
{
    keep([v = std::vector(points, points + n), mode](QPainter &p) {
        if (mode == PolylineMode)
            p.drawPolyline(v.data(), int(v.size()));
        else
            p.drawPolygon(v.data(), int(v.size()), mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    });
}

class ShapeRecording : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &engine_; }
    ShapeRecorder &recorder() { return engine_; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 100000;
        case PdmWidthMM:
        case PdmHeightMM:
            return int(100000 / LogicalDpi * 25.4);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return int(LogicalDpi);
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    mutable ShapeRecorder engine_;
};

// Texts the stamp's glyph runs stand for: plain, or coloured with a solid brush.
bool isDrawnAsGlyphs(const QTextCharFormat &f)
{
    const Qt::BrushStyle fg = f.foreground().style();
    return !f.fontUnderline() && !f.fontOverline() && !f.fontStrikeOut() && f.background().style() == Qt::NoBrush
        && (fg == Qt::NoBrush || fg == Qt::SolidPattern)
        && (!f.hasProperty(QTextFormat::TextOutline) || f.textOutline().style() == Qt::NoPen)
        && f.verticalAlignment() != QTextCharFormat::AlignSuperScript && f.verticalAlignment() != QTextCharFormat::AlignSubScript
        && f.objectType() == QTextFormat::NoObject;
}

// Lays `own` out line by line as `laid` is laid out; false unless every
// line breaks at the same place and takes the same room.
bool laidOutAs(QTextLayout &own, const QTextLayout &laid)
{
    bool same = true;
    own.beginLayout();
    for (int k = 0; k < laid.lineCount() && same; ++k) {
        const QTextLine was = laid.lineAt(k);
        QTextLine line = own.createLine();
        if (!line.isValid()) {
            same = false;
            break;
        }
        line.setLineWidth(was.width());
        line.setPosition(was.position());
        same = line.textStart() == was.textStart() && line.textLength() == was.textLength()
            && line.naturalTextWidth() == was.naturalTextWidth() && line.ascent() == was.ascent()
            && line.descent() == was.descent() && line.leading() == was.leading();
    }
    same = same && !own.createLine().isValid();
    own.endLayout();
    return same;
}

// Whether the block holds pictures and nothing else that shows.
bool onlyPictures(const QTextBlock &b)
{
    bool picture = false;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.charFormat().objectType() != QTextFormat::NoObject)
            picture = true;
        else if (!f.text().trimmed().isEmpty())
            return false;
    }
    return picture;
}

// The widest piece of a text laid out as `laid` that no line can break:
// a table leaves its cell at least that much room.
double widestPiece(QTextLayout &laid)
{
    const QTextOption::WrapMode wrap = laid.textOption().wrapMode();
    if (wrap == QTextOption::NoWrap || wrap == QTextOption::ManualWrap)
        return 0;
    QTextLayout narrow(laid.text(), laid.font());
    narrow.setTextOption(laid.textOption());
    narrow.setFormats(laid.formats());
    double widest = 0;
    narrow.beginLayout();
    for (QTextLine line = narrow.createLine(); line.isValid(); line = narrow.createLine()) {
        line.setLineWidth(0);
        widest = std::max(widest, line.naturalTextWidth());
    }
    narrow.endLayout();
    return widest;
}

// Glyphs of one font in one colour, each where its own run puts it.
struct Ink {
    QRawFont font;
    QBrush brush;
    QList<quint32> glyphs;
    QList<QPointF> positions;
};

} // namespace

// The texts in as few runs as there are fonts in each stretch of one
// colour: a printer's page holds one piece of text per run, so a label
// drawn run by run would hold dozens. Runs of one colour never cover one
// another differently in any order; runs of different colours keep theirs.
void SheetStamp::drawTexts(QPainter &painter, std::initializer_list<const std::vector<TextRun> *> texts)
{
    const QPen pen = painter.pen();
    std::vector<Ink> stretch;
    const auto drawStretch = [&] {
        for (const Ink &ink : stretch) {
            QGlyphRun run;
            run.setRawFont(ink.font);
            run.setGlyphIndexes(ink.glyphs);
            run.setPositions(ink.positions);
            painter.setPen(ink.brush.style() == Qt::NoBrush ? pen : QPen(ink.brush, 0));
            painter.drawGlyphRun(QPointF(), run);
        }
        stretch.clear();
    };
    for (const std::vector<TextRun> *runs : texts)
        for (const TextRun &r : *runs) {
            if (!stretch.empty() && stretch.front().brush != r.brush)
                drawStretch();
            const QRawFont font = r.glyphs.rawFont();
            auto ink = std::find_if(stretch.begin(), stretch.end(), [&](const Ink &i) { return i.font == font; });
            if (ink == stretch.end())
                ink = stretch.insert(stretch.end(), Ink{font, r.brush, {}, {}});
            ink->glyphs += r.glyphs.glyphIndexes();
            // The very sums the painter would make of a run drawn at `at`.
            for (const QPointF &p : r.glyphs.positions())
                ink->positions.push_back(r.at + p);
        }
    drawStretch();
}

SheetStamp::~SheetStamp() = default;

std::unique_ptr<SheetStamp> SheetStamp::of(PageDocument &doc, const std::set<int> &varying)
{
    std::unique_ptr<SheetStamp> stamp(new SheetStamp);
    stamp->height_ = doc.size().height();
    stamp->font_ = doc.defaultFont();
    ShapeRecording recording;
    doc.placeBarsInto(&stamp->bars_);
    {
        QPainter painter(&recording);
        doc.drawContents(&painter);
    }
    doc.placeBarsInto(nullptr);
    if (recording.recorder().clipped)
        return nullptr;
    stamp->shapes_ = std::move(recording.recorder().steps);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.textList())
            return nullptr;
        const bool changes = varying.count(b.blockNumber()) > 0;
        if (!changes && (b.text().isEmpty() || onlyPictures(b)))
            continue;
        if (!stamp->addBlock(b, doc.documentLayout()->blockBoundingRect(b).topLeft(), changes))
            return nullptr;
    }
    return stamp;
}

// The block's texts as glyph runs, or as a slot when it varies; false when
// they cannot be drawn the same that way.
bool SheetStamp::addBlock(const QTextBlock &b, const QPointF &at, bool varying)
{
    QTextLayout own(b.text(), font_);
    own.setTextOption(b.layout()->textOption());
    QList<QTextLayout::FormatRange> formats;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (!isDrawnAsGlyphs(f.charFormat()))
            return false;
        formats.push_back({f.position() - b.position(), f.length(), f.charFormat()});
    }
    own.setFormats(formats);
    if (!laidOutAs(own, *b.layout()))
        return false;
    if (varying) {
        if (formats.size() != 1 || own.lineCount() != 1)
            return false;
        const QTextLine l = own.lineAt(0);
        slots_.push_back({b.blockNumber(), at, own.textOption(), formats.front().format, l.position(), l.width(),
                          l.naturalTextWidth(), widestPiece(own), l.ascent(), l.descent(), l.leading()});
        return true;
    }
    for (const QTextLayout::FormatRange &f : formats)
        for (const QGlyphRun &g : own.glyphRuns(f.start, f.length))
            runs_.push_back({at, g, f.format.foreground()});
    return true;
}

// `text` as glyph runs in `slot`; false unless it takes the slot's room.
bool SheetStamp::fill(const Slot &slot, const QString &text, std::vector<TextRun> &runs) const
{
    QTextLayout own(text, font_);
    own.setTextOption(slot.option);
    own.setFormats({{0, int(text.size()), slot.format}});
    own.beginLayout();
    QTextLine line = own.createLine();
    line.setLineWidth(slot.lineWidth);
    line.setPosition(slot.linePosition);
    const bool same = line.textLength() == text.size() && line.naturalTextWidth() == slot.natural && line.ascent() == slot.ascent
        && line.descent() == slot.descent && line.leading() == slot.leading;
    own.endLayout();
    if (!same || widestPiece(own) != slot.widestPiece)
        return false;
    for (const QGlyphRun &g : own.glyphRuns())
        runs.push_back({slot.at, g, slot.format.foreground()});
    return true;
}

bool SheetStamp::draw(QPainter &painter, const std::map<int, QString> &texts, const QStringList &codes, const DotGrid &grid,
                      double height) const
{
    if (texts.size() != slots_.size())
        return false;
    std::vector<TextRun> filled;
    for (const Slot &slot : slots_) {
        const auto text = texts.find(slot.block);
        if (text == texts.end() || !fill(slot, text->second, filled))
            return false;
    }
    const double shrink = height_ > height ? height / height_ : 1.0;
    painter.save();
    painter.scale(shrink, shrink);
    painter.save();
    const QTransform base = painter.transform();
    for (const Replay &step : shapes_)
        step(painter, base);
    painter.restore();
    drawTexts(painter, {&runs_, &filled});
    for (const BarPlace &b : bars_)
        drawBarcode(painter, b.rect, codes.value(b.bar), grid);
    painter.restore();
    return true;
}

} // namespace nv::page
