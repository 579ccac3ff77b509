#include "platform/PagePrint.h"

#include "common/Error.h"
#include "platform/FileSystem.h"
#include "platform/Printers.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <malloc.h>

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

// Qt's PDF engine, which every print goes through, compresses each page
// through two buffers of ten megabytes and a fresh zlib stream. With the C
// library's default, that memory goes back to the system after every page
// and comes again, zeroed, for the next: a third of a label PDF's time.
// Blocks of that size are therefore taken from the heap, whose free top is
// kept (only the pages written to take room).
void keepPrintBuffersInHeap()
{
    static const bool kept = [] {
        return mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 64 << 20) == 1;
    }();
    Q_UNUSED(kept);
}

void beginPrint(QPainter &painter, QPrinter &printer, const QString &pagePath)
{
    keepPrintBuffersInHeap();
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
    SheetRun sheets(pagePath, html, area.width() / scale, grid);
    for (int i = 0; i < sheets.count(); ++i) {
        if (i > 0)
            printer.newPage();
        painter.save();
        painter.scale(scale, scale);
        sheets.draw(i, painter, area.height() / scale);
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

// ---- sheets laid out once ----------------------------------------------------

namespace {

// A cell text the rich-text reader takes as it stands: no character
// reference, no white space it would fold or drop.
bool isPlainText(QStringView t)
{
    if (t.isEmpty() || t.front().isSpace() || t.back().isSpace() || t.contains(QLatin1String("  ")))
        return false;
    return std::none_of(t.begin(), t.end(), [](QChar c) {
        return c == u'&' || c == u'<' || c == u'>' || c == u'\r' || c == u'\n' || c == u'\t';
    });
}

bool isPictureTag(QStringView tag) { return tag.startsWith(QLatin1String("<img"), Qt::CaseInsensitive); }

// A picture tag without the picture's name.
QString withoutSource(const QString &tag)
{
    static const QRegularExpression src(QStringLiteral("\\bsrc\\s*=\\s*(?:'[^']*'|\"[^\"]*\"|[^\\s>]+)"),
                                        QRegularExpression::CaseInsensitiveOption);
    return QString(tag).remove(src);
}

} // namespace

SheetRun::SheetRun(const QString &pagePath, const QString &html, double width, const DotGrid &grid)
    : pagePath_(pagePath), sheets_(pageSheets(html)), width_(width), grid_(grid)
{
}

SheetRun::~SheetRun() = default;

std::vector<SheetRun::Token> SheetRun::tokensOf(const QString &html)
{
    std::vector<Token> tokens;
    for (int pos = 0; pos < html.size();) {
        const bool tag = html[pos] == u'<';
        int end = tag ? html.indexOf(u'>', pos) + 1 : html.indexOf(u'<', pos);
        if (end <= 0)
            end = int(html.size());
        tokens.push_back({pos, end - pos, tag});
        pos = end;
    }
    return tokens;
}

void SheetRun::startFrom(int i)
{
    first_ = i;
    doc_ = sheetDocument(pagePath_, sheets_[i], width_);
    doc_->setUndoRedoEnabled(false);
    if (grid_.dpi > 0)
        doc_->drawBarsOn(grid_);
    firstCodes_ = doc_->barCodes();
    tokens_ = tokensOf(sheets_[i]);
    bodyFrom_ = int(tokens_.size());
    for (int t = 0; t < int(tokens_.size()); ++t)
        if (tokens_[size_t(t)].tag && text(tokens_[size_t(t)], sheets_[i]).startsWith(QLatin1String("<body"), Qt::CaseInsensitive)) {
            bodyFrom_ = t + 1;
            break;
        }
    shown_.clear();
    original_.clear();
    stamps_.clear();
    stampless_ = false;
    stampedVarying_ = 0;
    blocks_.clear();
    bars_.clear();
}

// What sheet `i` has in place of the first sheet's texts and pictures;
// none when it differs in anything else.
std::optional<SheetRun::Changes> SheetRun::changesFor(int i)
{
    const QString &sheet = sheets_[i];
    const std::vector<Token> tokens = tokensOf(sheet);
    if (tokens.size() != tokens_.size())
        return std::nullopt;
    Changes c{{}, firstCodes_};
    const QString &first = sheets_[first_];
    for (int t = 0; t < int(tokens.size()); ++t) {
        const QStringView mine = text(tokens[size_t(t)], sheet), theirs = text(tokens_[size_t(t)], first);
        if (mine == theirs)
            continue;
        if (t < bodyFrom_ || tokens[size_t(t)].tag != tokens_[size_t(t)].tag)
            return std::nullopt;
        const bool ok = tokens[size_t(t)].tag ? changePicture(t, mine.toString(), c) : changeText(t, mine.toString(), c);
        if (!ok)
            return std::nullopt;
    }
    return c;
}

bool SheetRun::changeText(int token, const QString &to, Changes &out)
{
    const int block = blockOf(token);
    if (block < 0 || !isPlainText(to) || isOneReading(to) != isOneReading(original_[block]))
        return false;
    out.texts[block] = to;
    return true;
}

bool SheetRun::changePicture(int token, const QString &to, Changes &out)
{
    const int bar = barOf(token);
    if (bar < 0 || withoutSource(to) != withoutSource(text(tokens_[size_t(token)], sheets_[first_]).toString()))
        return false;
    const std::optional<QString> code = doc_->codeOfPicture(pictureName(to));
    if (!code)
        return false;
    out.codes[bar] = *code;
    return true;
}

// The block that holds the first sheet's text `token` and nothing else,
// when the text is found once among the body's texts and once among the
// blocks; -1 otherwise.
int SheetRun::blockOf(int token)
{
    if (const auto it = blocks_.constFind(token); it != blocks_.constEnd())
        return *it;
    const QString &first = sheets_[first_];
    const QStringView t = text(tokens_[size_t(token)], first);
    int block = -1;
    const auto once = [&] {
        if (!isPlainText(t))
            return false;
        int seen = 0;
        for (int k = bodyFrom_; k < int(tokens_.size()); ++k)
            seen += !tokens_[size_t(k)].tag && text(tokens_[size_t(k)], first) == t;
        if (seen != 1)
            return false;
        for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next())
            if (b.text() == t) {
                if (block >= 0)
                    return false;
                block = b.blockNumber();
            }
        return block >= 0;
    };
    if (!once())
        block = -1;
    else
        original_[block] = t.toString();
    blocks_.insert(token, block);
    return block;
}

// The bar drawn for the first sheet's picture tag `token`, when that
// picture is drawn as one bar only; -1 otherwise.
int SheetRun::barOf(int token)
{
    if (const auto it = bars_.constFind(token); it != bars_.constEnd())
        return *it;
    const QStringView tag = text(tokens_[size_t(token)], sheets_[first_]);
    int bar = -1;
    if (isPictureTag(tag)) {
        const QStringList &named = doc_->barPictures();
        const QString name = pictureName(tag.toString());
        if (named.count(name) == 1)
            bar = int(named.indexOf(name));
    }
    bars_.insert(token, bar);
    return bar;
}

PageDocument &SheetRun::sheet(int i) { return sheetWith(i, doc_ ? changesFor(i) : std::nullopt); }

PageDocument &SheetRun::sheetWith(int i, const std::optional<Changes> &changes)
{
    if (!changes) {
        startFrom(i);
        return *doc_;
    }
    // Blocks changed for an earlier sheet get the first sheet's text back
    // unless this one changes them too; all in one edit, so that the sheet
    // is laid out again once, not once a block.
    QTextCursor edit(doc_.get());
    edit.beginEditBlock();
    for (const auto &[block, was] : original_) {
        const auto wanted = changes->texts.find(block);
        const QString &to = wanted == changes->texts.end() ? was : wanted->second;
        const auto now = shown_.find(block);
        if ((now == shown_.end() ? was : now->second) == to)
            continue;
        doc_->replaceBlockText(block, to);
        if (to == was)
            shown_.erase(block);
        else
            shown_[block] = to;
    }
    edit.endEditBlock();
    doc_->setBarCodes(changes->codes);
    return *doc_;
}

// The newest stamp first: the labels of a document come in runs of one size.
bool SheetRun::drawStamped(const Changes &changes, QPainter &painter, double height) const
{
    std::map<int, QString> texts;
    for (const auto &[block, was] : original_) {
        const auto changed = changes.texts.find(block);
        texts[block] = changed == changes.texts.end() ? was : changed->second;
    }
    return std::any_of(stamps_.rbegin(), stamps_.rend(),
                       [&](const auto &stamp) { return stamp->draw(painter, texts, changes.codes, grid_, height); });
}

bool SheetRun::addStamp(PageDocument &doc)
{
    // A document's labels take a few sizes of changing texts (parcel 9,
    // then 10, then 100): a handful of drawings serves them all.
    constexpr size_t MostStamps = 8;
    if (stampless_ || stamps_.size() >= MostStamps)
        return false;
    std::set<int> varying;
    for (const auto &[block, text] : original_)
        varying.insert(block);
    std::unique_ptr<SheetStamp> stamp = SheetStamp::of(doc, varying);
    stampless_ = !stamp;
    if (stamp) {
        stamps_.push_back(std::move(stamp));
        stampedVarying_ = original_.size();
    }
    return !stampless_;
}

void SheetRun::draw(int i, QPainter &painter, double height)
{
    std::optional<Changes> changes;
    if (doc_)
        changes = changesFor(i);
    if (changes && drawStamped(*changes, painter, height))
        return;
    // Once it is known which of its texts change, the sheet as it is laid
    // out may serve without being laid out again.
    if (changes && stampedVarying_ < original_.size() && addStamp(*doc_) && drawStamped(*changes, painter, height))
        return;
    PageDocument &doc = sheetWith(i, changes);
    // Drawn from its stamp, the sheet's texts are shaped once, not twice.
    if (addStamp(doc) && drawStamped(changes ? *changes : Changes{{}, doc.barCodes()}, painter, height))
        return;
    drawSheet(painter, doc, height);
}

} // namespace nv::page
