#include "platform/PageDocument.h"

#include "platform/FileSystem.h"
#include "platform/TextFile.h"
#include "platform/Zint.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextObjectInterface>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace nv::page {

namespace {

QString folderOf(const QString &pagePath)
{
    return QFileInfo(fs::nativePath(pagePath)).absolutePath();
}


// The part of a page that the table transform looks at: a table, row or
// cell with what it holds, or plain text between tags.
struct Element {
    QString name;  // "table", "tr", "td", "th"; empty for text
    QString open;  // the opening tag, or the text itself
    QString close; // the closing tag, if the page has one
    QString dir;   // a table's own direction ("rtl", "ltr"), lower case; empty when it says none
    std::vector<Element> children;
};

Element parseTables(const QString &html)
{
    static const QRegularExpression tag(QStringLiteral("<(/?)(table|tr|td|th)\\b[^>]*>"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dir(QStringLiteral("\\bdir\\s*=\\s*['\"]?(rtl|ltr)"),
                                        QRegularExpression::CaseInsensitiveOption);
    Element root;
    std::vector<Element *> stack{&root};
    auto text = [&](int from, int to) {
        if (to > from)
            stack.back()->children.push_back({QString(), html.mid(from, to - from), QString(), QString(), {}});
    };
    auto popTo = [&](const QString &name) {
        for (size_t i = stack.size() - 1; i > 0; --i)
            if (stack[i]->name == name) {
                stack.resize(i);
                return true;
            }
        return false;
    };
    int pos = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        text(pos, m.capturedStart());
        pos = m.capturedEnd();
        const QString name = m.captured(2).toLower();
        const bool cell = name == QLatin1String("td") || name == QLatin1String("th");
        if (!m.captured(1).isEmpty()) {
            const size_t depth = stack.size();
            if (popTo(name))
                stack[stack.size() - 1]->children.back().close = m.captured(0);
            else
                stack.resize(depth), text(m.capturedStart(), m.capturedEnd());
            continue;
        }
        // A new cell or row ends the one before it, as HTML readers take it.
        if (cell && stack.back()->name != QLatin1String("tr") && stack.back()->name != QLatin1String("table"))
            popTo(stack.back()->name);
        if (name == QLatin1String("tr") && (stack.back()->name == QLatin1String("td") || stack.back()->name == QLatin1String("tr")))
            popTo(QStringLiteral("tr"));
        const QString ownDir = name == QLatin1String("table") ? dir.match(m.captured(0)).captured(1).toLower() : QString();
        Element e{name, m.captured(0), QString(), ownDir, {}};
        stack.back()->children.push_back(std::move(e));
        stack.push_back(&stack.back()->children.back());
    }
    text(pos, html.size());
    return root;
}

bool isCell(const Element &e) { return e.name == QLatin1String("td") || e.name == QLatin1String("th"); }

int colspanOf(const Element &cell)
{
    static const QRegularExpression span(QStringLiteral("\\bcolspan\\s*=\\s*['\"]?(\\d+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const int n = span.match(cell.open).captured(1).toInt();
    return n > 0 ? n : 1;
}

int rowSpan(const Element &row)
{
    int n = 0;
    for (const Element &c : row.children)
        if (isCell(c))
            n += colspanOf(c);
    return n;
}

// The columns of a table, when its rows can be counted so: none that spans
// rows.
int columnCount(const Element &table)
{
    static const QRegularExpression rowspan(QStringLiteral("\\browspan\\s*="), QRegularExpression::CaseInsensitiveOption);
    int columns = 0;
    for (const Element &row : table.children) {
        if (row.name != QLatin1String("tr"))
            continue;
        for (const Element &c : row.children)
            if (isCell(c) && rowspan.match(c.open).hasMatch())
                return 0;
        columns = std::max(columns, rowSpan(row));
    }
    return columns;
}

// Writes tables back with their right-to-left rows turned round.
struct TableWriter {
    bool bodyRtl = false;

    bool isRtl(const Element &table) const
    {
        return table.dir == QLatin1String("rtl") || (table.dir.isEmpty() && bodyRtl);
    }

    void element(const Element &e, bool rtlTable, QString &out) const
    {
        if (e.name == QLatin1String("tr") && rtlTable) {
            row(e, 0, out);
            return;
        }
        out += e.open;
        children(e, rtlTable, out);
        out += e.close;
    }

    void children(const Element &e, bool rtlTable, QString &out) const
    {
        if (e.name != QLatin1String("table")) {
            for (const Element &c : e.children)
                element(c, rtlTable, out);
            return;
        }
        const bool rtl = isRtl(e);
        const int columns = rtl ? columnCount(e) : 0;
        for (const Element &c : e.children) {
            if (rtl && c.name == QLatin1String("tr"))
                row(c, columns, out);
            else
                element(c, rtl, out);
        }
    }

    // Cells of a right-to-left row in reverse, since the rich-text engine
    // always puts a row's first cell on the left; a short row is filled at
    // its left end, where a browser leaves it empty.
    void row(const Element &e, int columns, QString &out) const
    {
        out += e.open;
        const int missing = columns - rowSpan(e);
        if (missing > 0)
            out += missing == 1 ? QStringLiteral("<td></td>") : QStringLiteral("<td colspan=%1></td>").arg(missing);
        for (auto it = e.children.rbegin(); it != e.children.rend(); ++it)
            if (!it->name.isEmpty() || !it->open.trimmed().isEmpty())
                element(*it, true, out);
        out += e.close;
    }
};

bool bodySaysRtl(const QString &html)
{
    static const QRegularExpression body(QStringLiteral("<body\\b[^>]*\\bdir\\s*=\\s*['\"]?rtl"),
                                         QRegularExpression::CaseInsensitiveOption);
    return body.match(html).hasMatch();
}

// The text of an attribute value as the page means it: its character
// references resolved.
QString attributeText(QString v)
{
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9A-Fa-f]+);"));
    QString out;
    int pos = 0;
    for (auto it = numeric.globalMatch(v); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += v.mid(pos, m.capturedStart() - pos);
        bool ok = false;
        const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
        out += ok && code > 0 && code <= 0x10FFFF ? QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1) : m.captured(0);
        pos = m.capturedEnd();
    }
    out += v.mid(pos);
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&apos;"), QLatin1String("'"));
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}

} // namespace

namespace {

const QRegularExpression &pictureSource()
{
    static const QRegularExpression src(QStringLiteral("(<img\\b[^>]*?\\bsrc\\s*=\\s*)(?:'([^']*)'|\"([^\"]*)\"|([^\\s>]+))"),
                                        QRegularExpression::CaseInsensitiveOption);
    return src;
}

QString sourceOf(const QRegularExpressionMatch &m)
{
    return attributeText(m.capturedStart(2) >= 0 ? m.captured(2) : m.capturedStart(3) >= 0 ? m.captured(3) : m.captured(4));
}

} // namespace

QString pictureName(const QString &imgTag)
{
    const QRegularExpressionMatch m = pictureSource().match(imgTag);
    return m.hasMatch() ? sourceOf(m) : QString();
}

QString PageDocument::namePictures(const QString &html)
{
    // A picture's file name reaches the engine as a URL, which reads "%20",
    // "#" or "?" in a folder's name as URL syntax; each picture is named
    // by its number instead, and its file name kept as the page wrote it.
    QString out;
    int pos = 0;
    for (auto it = pictureSource().globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += html.mid(pos, m.capturedStart() - pos) + m.captured(1);
        out += QStringLiteral("'nvpic:%1'").arg(pictures_.size());
        pictures_ << sourceOf(m);
        pos = m.capturedEnd();
    }
    out += html.mid(pos);
    return out;
}

QString rightToLeftTables(const QString &html)
{
    QString out;
    out.reserve(html.size());
    TableWriter{bodySaysRtl(html)}.children(parseTables(html), false, out);
    return out;
}

PageDocument::PageDocument(const QString &pagePath, QObject *parent)
    : PageDocument(pagePath, readTextFile(pagePath), parent)
{
}

PageDocument::PageDocument(const QString &pagePath, const QString &html, QObject *parent)
    : QTextDocument(parent), folder_(folderOf(pagePath))
{
    setDefaultTextOption([] {
        QTextOption o;
        o.setTextDirection(Qt::RightToLeft);
        o.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        return o;
    }());
    setHtml(rightToLeftTables(namePictures(html)));
    makeAlignmentsAbsolute();
    keepCodesWhole();
}

void PageDocument::makeAlignmentsAbsolute()
{
    // A page's "text-align: right" means the right edge, as a browser reads
    // it; Qt takes a plain right alignment as "trailing", which in a Hebrew
    // paragraph is the left edge. What the page leaves unaligned the reader
    // marks "leading", which must start at the right: a Hebrew page's text
    // runs right to left also where a cell holds only digits or Latin
    // letters.
    QTextCursor c(this);
    for (QTextBlock b = begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat now = b.blockFormat();
        const Qt::Alignment a = now.alignment();
        QTextBlockFormat f;
        if ((a & Qt::AlignHorizontal_Mask) == Qt::AlignRight && !(a & Qt::AlignAbsolute))
            f.setAlignment(a | Qt::AlignAbsolute);
        if (now.layoutDirection() == Qt::LayoutDirectionAuto)
            f.setLayoutDirection(Qt::RightToLeft);
        if (f.properties().isEmpty())
            continue;
        c.setPosition(b.position());
        c.mergeBlockFormat(f);
    }
}

// A consignment code, a number, a date or a phone ("10000-01",
// "03-5551234"), or any one short word: what a reader takes in at a glance
// and must not find split over two lines of a cell. Longer texts may still
// wrap at their hyphens, so that they never make a label wider than its
// stock.
bool isOneReading(const QString &text)
{
    constexpr int Longest = 24; // "123456789012345-100", the longest code, and some
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > Longest)
        return false;
    const bool letters = std::any_of(t.begin(), t.end(), [](QChar c) { return c.isLetter(); });
    const bool spaces = std::any_of(t.begin(), t.end(), [](QChar c) { return c.isSpace(); });
    return !letters || !spaces;
}

void PageDocument::keepCodesWhole()
{
    QTextCursor c(this);
    QTextBlockFormat whole;
    whole.setNonBreakableLines(true);
    for (QTextBlock b = begin(); b.isValid(); b = b.next()) {
        if (!isOneReading(b.text()))
            continue;
        c.setPosition(b.position());
        c.mergeBlockFormat(whole);
    }
}

QVariant PageDocument::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return QTextDocument::loadResource(type, name);
    // The page names pictures as typed ("C:\Temp\nvbar01.bmp" style), which
    // a URL parser would take apart; the original text is what counts.
    QString path = name.scheme() == QLatin1String("nvpic")
                       ? picturePath(name.path().toInt())
                       : fs::nativePath(QUrl::fromPercentEncoding(name.toEncoded()));
    if (QFileInfo(path).isRelative())
        path = QDir(folder_).filePath(path);
    QImage image(path);
    if (image.isNull())
        return QTextDocument::loadResource(type, name);
    return image;
}


namespace {

// Where the body of a page begins and ends, and its top-level tables.
struct PageBody {
    QString head; // up to and with the opening BODY tag
    struct Table {
        int start = 0, end = 0;
        QString open;
    };
    std::vector<Table> tables;
};

std::optional<PageBody> bodyOf(const QString &html)
{
    static const QRegularExpression bodyOpen(QStringLiteral("<body[^>]*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tableTag(QStringLiteral("<(/?)table\\b[^>]*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch open = bodyOpen.match(html);
    if (!open.hasMatch())
        return std::nullopt;
    PageBody body;
    body.head = html.left(open.capturedEnd());
    int end = html.indexOf(QLatin1String("</body>"), open.capturedEnd(), Qt::CaseInsensitive);
    if (end < 0)
        end = html.size();
    int depth = 0;
    PageBody::Table table;
    auto it = tableTag.globalMatch(html.mid(0, end), open.capturedEnd());
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).isEmpty()) {
            if (depth++ == 0)
                table = {int(m.capturedStart()), 0, m.captured(0)};
        } else if (depth > 0 && --depth == 0) {
            table.end = int(m.capturedEnd());
            body.tables.push_back(table);
        }
    }
    return body;
}

} // namespace

QStringList pageSheets(const QString &html)
{
    const std::optional<PageBody> body = bodyOf(html);
    if (!body || body->tables.empty())
        return {html};
    QStringList sheets;
    for (const PageBody::Table &t : body->tables)
        sheets << body->head + html.mid(t.start, t.end - t.start) + QStringLiteral("</BODY></HTML>");
    return sheets;
}

int labelCount(const QString &html)
{
    const std::optional<PageBody> body = bodyOf(html);
    return body ? int(body->tables.size()) : 0;
}

bool isSheetPage(const QString &html)
{
    static const QRegularExpression fullHeight(QStringLiteral("\\bheight\\s*=\\s*['\"]?100%"),
                                               QRegularExpression::CaseInsensitiveOption);
    const std::optional<PageBody> body = bodyOf(html);
    if (!body || body->tables.empty())
        return false;
    return std::all_of(body->tables.begin(), body->tables.end(),
                       [](const PageBody::Table &t) { return fullHeight.match(t.open).hasMatch(); });
}

// ---- barcodes as bars -------------------------------------------------------

namespace {

constexpr int BarsObject = QTextFormat::UserObject + 1;
constexpr int BarIndex = QTextFormat::UserProperty + 1; // which of the page's codes

} // namespace

// Draws a barcode picture's box as the bars of its code, each module a
// whole number of the printer's dots, the symbol as near the box's width
// as whole modules allow and never wider than the paper with its quiet
// zones; the bars start on a dot of the paper, whatever the page's scale.
void drawBarcode(QPainter &painter, const QRectF &rect, const QString &code, const DotGrid &grid)
{
    const std::optional<std::vector<bool>> modules = zint::code128Modules(code);
    if (!modules || modules->empty() || grid.dpi <= 0)
        return;
    const QRectF box = painter.combinedTransform().mapRect(rect);
    const double pitch = painter.device()->logicalDpiX() / double(grid.dpi);
    const int count = int(modules->size());
    int dots = std::max(1, int(std::lround(box.width() / pitch / count)));
    while (dots > 1 && (count + 2 * zint::Code128QuietModules) * dots * pitch > grid.paperWidth)
        --dots;
    const double module = dots * pitch;
    const double left = box.center().x() - count * module / 2;
    const double x0 = grid.paperOrigin.x() + std::round((left - grid.paperOrigin.x()) / pitch) * pitch;
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // All bars in one fill: a printer's page then holds them as one shape.
    std::vector<QRectF> bars;
    for (int i = 0; i < count;) {
        int j = i;
        while (j < count && (*modules)[size_t(j)] == (*modules)[size_t(i)])
            ++j;
        if ((*modules)[size_t(i)])
            bars.emplace_back(x0 + i * module, box.top(), (j - i) * module, box.height());
        i = j;
    }
    painter.drawRects(bars.data(), int(bars.size()));
    painter.restore();
}

// A barcode picture's box drawn as bars, or only noted where it goes.
class Bars : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit Bars(QObject *parent, const DotGrid &grid) : QObject(parent), grid_(grid) {}

    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        const QTextImageFormat f = format.toImageFormat();
        return {f.width(), f.height()};
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format) override
    {
        const int bar = format.intProperty(BarIndex);
        if (places)
            places->push_back({painter->combinedTransform().mapRect(rect), bar});
        else
            drawBarcode(*painter, rect, codes.value(bar), grid_);
    }

    QStringList codes;
    std::vector<BarPlace> *places = nullptr;

private:
    DotGrid grid_;
};

QString PageDocument::picturePath(int number) const { return pathOf(pictures_.value(number)); }

QString PageDocument::pathOf(const QString &name) const
{
    QString path = fs::nativePath(name);
    if (QFileInfo(path).isRelative())
        path = QDir(folder_).filePath(path);
    return path;
}

std::optional<QString> PageDocument::codeOfPicture(const QString &name) const { return zint::codeOfPicture(pathOf(name)); }

void PageDocument::replaceBlockText(int number, const QString &text)
{
    const QTextBlock b = findBlockByNumber(number);
    QTextCursor c(this);
    c.setPosition(b.position());
    c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
    c.insertText(text, b.begin().fragment().charFormat());
}

void PageDocument::drawBarsOn(const DotGrid &grid)
{
    bars_ = new Bars(this, grid);
    documentLayout()->registerHandler(BarsObject, bars_);
    std::vector<std::pair<QTextFragment, QString>> found;
    for (QTextBlock b = begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
            if (!image.isValid() || !image.name().startsWith(QLatin1String("nvpic:")))
                continue;
            const int number = image.name().mid(6).toInt();
            if (const std::optional<QString> code = zint::codeOfPicture(picturePath(number))) {
                found.emplace_back(it.fragment(), *code);
                barPictures_ << pictures_.value(number);
            }
        }
    QTextCursor c(this);
    for (const auto &[fragment, code] : found) {
        QTextImageFormat image = fragment.charFormat().toImageFormat();
        image.setObjectType(BarsObject);
        image.setProperty(BarIndex, int(bars_->codes.size()));
        bars_->codes << code;
        c.setPosition(fragment.position());
        c.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        c.setCharFormat(image);
    }
}

void PageDocument::placeBarsInto(std::vector<BarPlace> *places)
{
    if (bars_)
        bars_->places = places;
}

QStringList PageDocument::barCodes() const { return bars_ ? bars_->codes : QStringList(); }

void PageDocument::setBarCodes(const QStringList &codes)
{
    // The objects only name their code by number: nothing is laid out again.
    if (bars_)
        bars_->codes = codes;
}

} // namespace nv::page

#include "PageDocument.moc"
