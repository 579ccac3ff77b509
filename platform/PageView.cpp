#include "platform/PageView.h"

#include "common/BidiText.h"
#include "common/Error.h"
#include "platform/FileSystem.h"
#include "platform/Printers.h"
#include "platform/TextFile.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace nv::page {

namespace {

// Qt lays out rich text at 96 logical pixels per inch; the page's "166 by
// 60" picture box is meant in those pixels.
constexpr double LogicalDpi = 96.0;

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

QString PageDocument::namePictures(const QString &html)
{
    // A picture's file name reaches the engine as a URL, which reads "%20",
    // "#" or "?" in a folder's name as URL syntax; each picture is named
    // by its number instead, and its file name kept as the page wrote it.
    static const QRegularExpression src(QStringLiteral("(<img\\b[^>]*?\\bsrc\\s*=\\s*)(?:'([^']*)'|\"([^\"]*)\"|([^\\s>]+))"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString out;
    int pos = 0;
    for (auto it = src.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString value = m.capturedStart(2) >= 0 ? m.captured(2) : m.capturedStart(3) >= 0 ? m.captured(3) : m.captured(4);
        out += html.mid(pos, m.capturedStart() - pos) + m.captured(1);
        out += QStringLiteral("'nvpic:%1'").arg(pictures_.size());
        pictures_ << attributeText(value);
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

namespace {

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

} // namespace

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
                       ? fs::nativePath(pictures_.value(name.path().toInt()))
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

Paper paperFor(const QString &printer)
{
    Paper p;
    if (!printer.isEmpty()) {
        double w = 0, h = 0;
        if (printers::defaultMediaSize(printer, w, h))
            p = {w, h};
    }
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

void printSheetsOf(const QString &pagePath, const QString &html, QPrinter &printer)
{
    QPainter painter;
    beginPrint(painter, printer, pagePath);
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    const double scale = printer.resolution() / LogicalDpi;
    bool first = true;
    for (const QString &sheet : pageSheets(html)) {
        if (!first)
            printer.newPage();
        first = false;
        const auto doc = sheetDocument(pagePath, sheet, area.width() / scale);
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
            printSheetsOf(pagePath, html, printer);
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
        throw Error(61, QStringLiteral("לא ניתן לכתוב את הקובץ %1 במלואו%2").arg(fs::nativePath(pdfPath), fs::fullDiskNote(written)));
    part.moveTo(pdfPath);
}

// ---- viewers ----------------------------------------------------------------

namespace {

constexpr int SheetGap = 12; // pixels round each shown sheet

enum class ViewerKind { Sheets, Page };

// The size each kind of viewer had when last closed, for as long as the
// desk runs: a clerk who made it larger finds it so the next time.
QSize &rememberedSize(ViewerKind kind)
{
    static QSize sizes[2];
    return sizes[int(kind)];
}

QRect availableArea(const QWidget *w)
{
    const QWidget *anchor = w->parentWidget() ? w->parentWidget()->window() : w;
    QScreen *screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    return screen->availableGeometry();
}

QMargins marginsBetween(const QRect &inner, const QRect &outer)
{
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The window manager's frame round `w`: as it is once shown, else as round
// the parent window, else room for a title bar and thin borders.
QMargins frameOf(const QWidget *w)
{
    if (w->isVisible() && w->windowHandle() && !w->windowHandle()->frameMargins().isNull())
        return w->windowHandle()->frameMargins();
    if (const QWidget *p = w->parentWidget(); p && p->window()->isVisible()) {
        const QMargins m = marginsBetween(p->window()->geometry(), p->window()->frameGeometry());
        if (!m.isNull())
            return m;
    }
    return {6, 32, 6, 6};
}

// Sizes `w` to `wanted`, or less, so that it and its frame lie inside the
// screen's working area, and places it over its parent window (else in
// the middle of the area), inside.
void placeInside(QWidget *w, const QSize &wanted)
{
    const QRect area = availableArea(w);
    const QMargins frame = frameOf(w);
    const QSize size = wanted.boundedTo(area.size().shrunkBy(frame));
    w->resize(size);
    QRect outer(QPoint(), w->size().grownBy(frame));
    const QWidget *p = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    outer.moveCenter(p && p->isVisible() ? p->frameGeometry().center() : area.center());
    outer.moveLeft(std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    outer.moveTop(std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    w->move(outer.topLeft());
}

class Viewer : public QDialog {
public:
    Viewer(ViewerKind kind, QWidget *parent) : QDialog(parent), kind_(kind) {}

    // Opens at the size it had when last closed, else at `natural`.
    void place(const QSize &natural)
    {
        const QSize last = rememberedSize(kind_);
        placeInside(this, last.isValid() ? last : natural);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        QDialog::showEvent(e);
        // The frame is known only once the window manager has put one
        // round the window, a moment after it is shown.
        for (int ms : {0, 150, 500})
            QTimer::singleShot(ms, this, [this] { keepInside(); });
    }
    void hideEvent(QHideEvent *e) override
    {
        rememberedSize(kind_) = size();
        QDialog::hideEvent(e);
    }

private:
    void keepInside()
    {
        if (isVisible() && !availableArea(this).contains(frameGeometry()))
            placeInside(this, size());
    }
    ViewerKind kind_;
};

// One sheet of the page, drawn as it prints, at the widget's scale.
class SheetWidget : public QWidget {
public:
    SheetWidget(std::unique_ptr<PageDocument> doc, const QSizeF &page, double margin, QWidget *parent)
        : QWidget(parent), doc_(std::move(doc)), page_(page), margin_(margin)
    {
        setObjectName(QStringLiteral("sheet"));
    }
    PageDocument &document() { return *doc_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QColor(150, 150, 150));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        const double s = width() / page_.width();
        p.scale(s, s);
        p.translate(margin_, margin_);
        const QSizeF content(page_.width() - 2 * margin_, page_.height() - 2 * margin_);
        p.setClipRect(QRectF(QPointF(0, 0), content));
        drawSheet(p, *doc_, content.height());
    }

private:
    std::unique_ptr<PageDocument> doc_;
    QSizeF page_;   // the paper, in logical pixels
    double margin_; // the printer's margin, in logical pixels
};

// The sheets of a page one under the other, each scaled to be seen whole in
// the window.
class SheetColumn : public QScrollArea {
public:
    SheetColumn(const QString &pagePath, const QString &html, const Paper &paper, QWidget *parent)
        : QScrollArea(parent), page_(logicalPixels(paper.widthMm), logicalPixels(paper.heightMm))
    {
        setObjectName(QStringLiteral("sheets"));
        const double margin = logicalPixels(marginMm(Layout::Sheets));
        auto *column = new QWidget;
        for (const QString &sheet : pageSheets(html))
            sheets_.push_back(new SheetWidget(sheetDocument(pagePath, sheet, page_.width() - 2 * margin), page_, margin, column));
        setWidget(column);
        setWidgetResizable(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setBackgroundRole(QPalette::Dark);
        setMinimumSize(160, 160);
    }
    QSize sizeHint() const override
    {
        const int chrome = 2 * frameWidth() + 2 * SheetGap;
        return {int(std::ceil(page_.width())) + chrome + verticalScrollBar()->sizeHint().width(),
                int(std::ceil(page_.height())) + chrome};
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QScrollArea::resizeEvent(e);
        layOut();
    }

private:
    void layOut()
    {
        const QSize room = viewport()->size();
        const double s = std::max(0.1, std::min((room.width() - 2.0 * SheetGap) / page_.width(),
                                                (room.height() - 2.0 * SheetGap) / page_.height()));
        const QSize sheet(int(page_.width() * s), int(page_.height() * s));
        int y = SheetGap;
        for (SheetWidget *w : sheets_) {
            w->setGeometry((room.width() - sheet.width()) / 2, y, sheet.width(), sheet.height());
            y += sheet.height() + SheetGap;
        }
        widget()->resize(room.width(), y);
        verticalScrollBar()->setSingleStep(std::max(1, sheet.height() / 10));
    }

    QSizeF page_; // the paper, in logical pixels
    std::vector<SheetWidget *> sheets_;
};

QString printCaption(int labels)
{
    if (labels <= 0)
        return QStringLiteral("הדפס");
    if (labels == 1)
        return QStringLiteral("הדפס מדבקה אחת");
    return QStringLiteral("הדפס %1 מדבקות").arg(labels);
}

QPushButton *addButton(QBoxLayout *row, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    b->setAutoDefault(true); // Enter presses the button that has the focus
    row->addWidget(b);
    return b;
}

// The viewer's frame: `content` above a row with "הדפס" and "סגור" (Escape);
// Ctrl+P presses "הדפס".
struct ViewerParts {
    Viewer *window = nullptr;
    QPushButton *print = nullptr;
    QHBoxLayout *row = nullptr;
};

ViewerParts viewerFrame(ViewerKind kind, const QString &name, const QString &title, QWidget *parent)
{
    ViewerParts v;
    v.window = new Viewer(kind, parent);
    v.window->setObjectName(name);
    v.window->setWindowTitle(title);
    v.window->setLayoutDirection(Qt::RightToLeft);
    auto *layout = new QVBoxLayout(v.window);
    v.row = new QHBoxLayout;
    layout->addLayout(v.row, 0);
    v.print = addButton(v.row, QStringLiteral("cmdPrint"), QStringLiteral("הדפס"));
    QPushButton *close = addButton(v.row, QStringLiteral("cmdClose"), QStringLiteral("סגור"));
    QObject::connect(close, &QPushButton::clicked, v.window, &QDialog::reject);
    auto *shortcut = new QShortcut(QKeySequence::Print, v.window);
    QObject::connect(shortcut, &QShortcut::activated, v.print, &QPushButton::click);
    return v;
}

void putContent(const ViewerParts &v, QWidget *content)
{
    static_cast<QVBoxLayout *>(v.window->layout())->insertWidget(0, content, 1);
    v.print->setFocus();
}

// What a page viewer shows and prints.
struct ShownPage {
    QString path, html, title;
    bool sheets = false;
    PrinterChoice printer;
};

void sayFault(QWidget *over, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("תקלה"), text, QMessageBox::Ok, over);
    box.setLayoutDirection(Qt::RightToLeft);
    box.exec();
}

// Prints what the viewer shows, as the labels print: a PDF in the desk's
// temporary folder handed to the printer by name; with no printer the PDF
// stays, and the viewer says where.
void printShown(QWidget *viewer, const ShownPage &page, QLabel *status)
{
    status->clear();
    try {
        const QString printer = page.printer ? page.printer() : printers::defaultPrinter();
        const QString pdf = fs::tempFolder() + QLatin1Char('\\')
                            + QFileInfo(fs::nativePath(page.path)).completeBaseName() + QStringLiteral(".pdf");
        if (page.sheets)
            writePdfOf(page.path, page.html, pdf, paperFor(printer), Layout::Sheets);
        else
            writePdfOf(page.path, page.html, pdf, landscapePaperFor(printer), Layout::Flowing);
        if (printer.isEmpty()) {
            status->setText(QStringLiteral("אין מדפסת במערכת: הדף נשמר בקובץ ") + leftToRight(fs::nativePath(pdf)));
            return;
        }
        printers::printFile(printer, pdf, QStringLiteral("nvship ") + page.title);
        status->setText(QStringLiteral("הדף נשלח להדפסה במדפסת ") + leftToRight(printer));
    } catch (const Error &e) {
        sayFault(viewer, e.description());
    }
}

class PageBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QTextBrowser::resizeEvent(e);
        // The engine lays a table as wide as the page out a pixel or two
        // beyond the page's edge; only a page that is really wider than
        // the window scrolls sideways.
        const bool wider = document()->size().width() > viewport()->width() + 4;
        setHorizontalScrollBarPolicy(wider ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }
};

// A page that runs on, in a browser as wide as the window; it opens wide
// enough for its widest table without a word or a code broken.
QWidget *flowingView(const ShownPage &page, QWidget *parent, QSize &natural)
{
    auto *browser = new PageBrowser(parent);
    browser->setObjectName(QStringLiteral("pageBrowser"));
    browser->setDocument(new PageDocument(page.path, page.html, browser));
    PageDocument probe(page.path, page.html);
    probe.setTextWidth(1);
    const int least = int(std::ceil(probe.size().width()));
    const int chrome = 2 * browser->frameWidth() + browser->verticalScrollBar()->sizeHint().width() + 40;
    natural = QSize(std::max(least * 3 / 2, 1100) + chrome, 4000);
    return browser;
}

} // namespace

QDialog *createLabelViewer(const QString &pagePath, const QString &title, const Paper &paper, QWidget *parent)
{
    const QString html = readTextFile(pagePath);
    ViewerParts v = viewerFrame(ViewerKind::Sheets, QStringLiteral("frmLabelViewer"), title, parent);
    v.print->setText(printCaption(labelCount(html)));
    QObject::connect(v.print, &QPushButton::clicked, v.window, &QDialog::accept);
    v.row->addStretch(1);
    putContent(v, new SheetColumn(pagePath, html, paper, v.window));
    v.window->place(v.window->sizeHint());
    return v.window;
}

QDialog *createPageViewer(const QString &pagePath, const QString &title, PrinterChoice printer, QWidget *parent)
{
    ShownPage page{pagePath, readTextFile(pagePath), title, false, std::move(printer)};
    page.sheets = isSheetPage(page.html);
    ViewerParts v = viewerFrame(page.sheets ? ViewerKind::Sheets : ViewerKind::Page, QStringLiteral("frmPageViewer"),
                                title, parent);
    auto *status = new QLabel(v.window);
    status->setObjectName(QStringLiteral("lblPrintStatus"));
    status->setWordWrap(true);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v.row->addWidget(status, 1);
    QSize natural;
    if (page.sheets) {
        v.print->setText(printCaption(labelCount(page.html)));
        const QString chosen = page.printer ? page.printer() : printers::defaultPrinter();
        putContent(v, new SheetColumn(pagePath, page.html, paperFor(chosen), v.window));
        natural = v.window->sizeHint();
    } else {
        putContent(v, flowingView(page, v.window, natural));
    }
    QObject::connect(v.print, &QPushButton::clicked, v.window, [w = v.window, page, status] { printShown(w, page, status); });
    v.window->place(natural);
    return v.window;
}

QDialog *createViewer(const QString &pagePath, const QString &title, bool offerPrint, QWidget *parent)
{
    if (offerPrint)
        return createLabelViewer(pagePath, title, Paper{}, parent);
    return createPageViewer(pagePath, title, &printers::defaultPrinter, parent);
}

} // namespace nv::page
