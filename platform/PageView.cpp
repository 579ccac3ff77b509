#include "platform/PageView.h"

#include "common/Error.h"
#include "platform/FileSystem.h"
#include "platform/Printers.h"
#include "platform/TextFile.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextTable>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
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
    bool rtl = false;
    std::vector<Element> children;
};

Element parseTables(const QString &html)
{
    static const QRegularExpression tag(QStringLiteral("<(/?)(table|tr|td|th)\\b[^>]*>"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rtl(QStringLiteral("\\bdir\\s*=\\s*['\"]?rtl"),
                                        QRegularExpression::CaseInsensitiveOption);
    Element root;
    std::vector<Element *> stack{&root};
    auto text = [&](int from, int to) {
        if (to > from)
            stack.back()->children.push_back({QString(), html.mid(from, to - from), QString(), false, {}});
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
        Element e{name, m.captured(0), QString(), name == QLatin1String("table") && rtl.match(m.captured(0)).hasMatch(), {}};
        stack.back()->children.push_back(std::move(e));
        stack.push_back(&stack.back()->children.back());
    }
    text(pos, html.size());
    return root;
}

void writeElement(const Element &e, bool rtlTable, QString &out);

void writeChildren(const Element &e, bool rtlTable, QString &out)
{
    const bool row = e.name == QLatin1String("tr");
    if (!row || !rtlTable) {
        for (const Element &c : e.children)
            writeElement(c, e.name == QLatin1String("table") ? e.rtl : rtlTable, out);
        return;
    }
    // Cells of a right-to-left row in reverse, since the rich-text engine
    // always puts a row's first cell on the left.
    for (auto it = e.children.rbegin(); it != e.children.rend(); ++it)
        if (!it->name.isEmpty() || !it->open.trimmed().isEmpty())
            writeElement(*it, rtlTable, out);
}

void writeElement(const Element &e, bool rtlTable, QString &out)
{
    out += e.open;
    writeChildren(e, rtlTable, out);
    out += e.close;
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
    writeChildren(parseTables(html), false, out);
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
        // The pages' cells ask for right alignment through a type selector
        // ("TD {...}") that the rich-text reader does not apply.
        o.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        return o;
    }());
    setHtml(rightToLeftTables(namePictures(html)));
    makeAlignmentsAbsolute();
}

void PageDocument::makeAlignmentsAbsolute()
{
    // A page's "text-align: right" means the right edge, as a browser reads
    // it; Qt takes a plain right alignment as "trailing", which in a Hebrew
    // paragraph is the left edge.
    QTextCursor c(this);
    for (QTextBlock b = begin(); b.isValid(); b = b.next()) {
        const Qt::Alignment h = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (h != Qt::AlignRight && h != Qt::AlignLeft)
            continue;
        QTextBlockFormat f;
        f.setAlignment((b.blockFormat().alignment() & ~Qt::AlignHorizontal_Mask) | h | Qt::AlignAbsolute);
        c.setPosition(b.position());
        c.mergeBlockFormat(f);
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

QStringList pageSheets(const QString &html)
{
    static const QRegularExpression bodyOpen(QStringLiteral("<body[^>]*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tableTag(QStringLiteral("<(/?)table\\b[^>]*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch open = bodyOpen.match(html);
    if (!open.hasMatch())
        return {html};
    const QString head = html.left(open.capturedEnd());
    int end = html.indexOf(QLatin1String("</body>"), open.capturedEnd(), Qt::CaseInsensitive);
    if (end < 0)
        end = html.size();

    QStringList sheets;
    int depth = 0, start = -1;
    auto it = tableTag.globalMatch(html.mid(0, end), open.capturedEnd());
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).isEmpty()) {
            if (depth++ == 0)
                start = m.capturedStart();
        } else if (depth > 0 && --depth == 0) {
            sheets << head + html.mid(start, m.capturedEnd() - start) + QStringLiteral("</BODY></HTML>");
        }
    }
    if (sheets.isEmpty())
        sheets << html;
    return sheets;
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

namespace {

bool endsLikeAPdf(const QString &nativeFile)
{
    QFile f(nativeFile);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(std::max<qint64>(0, f.size() - 64)))
        return false;
    return f.readAll().trimmed().endsWith("%%EOF");
}

} // namespace

void printSheets(const QString &pagePath, QPrinter &printer)
{
    const QStringList sheets = pageSheets(readTextFile(pagePath));
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(err::PrinterError, QStringLiteral("לא ניתן להתחיל הדפסה של %1").arg(pagePath));
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    const double scale = printer.resolution() / LogicalDpi;
    bool first = true;
    for (const QString &sheet : sheets) {
        if (!first)
            printer.newPage();
        first = false;
        PageDocument doc(pagePath, sheet);
        doc.setDocumentMargin(0);
        doc.setTextWidth(area.width() / scale);
        const double tall = doc.size().height() * scale;
        const double shrink = tall > area.height() ? area.height() / tall : 1.0;
        painter.save();
        painter.scale(scale * shrink, scale * shrink);
        doc.drawContents(&painter);
        painter.restore();
    }
    painter.end();
}

void writePdf(const QString &pagePath, const QString &pdfPath, const Paper &paper)
{
    // QPrinter opens its file by name: it writes in a folder of this run's
    // own, where no link can be waiting, and the whole PDF is renamed into
    // place.
    const fs::ScratchFolder scratch(fs::folderOf(pdfPath));
    fs::PartFile part(scratch.file(QStringLiteral("labels.pdf")));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(fs::nativePath(part.path()));
        printer.setPageSize(QPageSize(QSizeF(paper.widthMm, paper.heightMm), QPageSize::Millimeter));
        printer.setPageMargins(QMarginsF(3, 3, 3, 3), QPageLayout::Millimeter);
        printer.setCreator(QStringLiteral("nvship"));
        printer.setDocName(QFileInfo(fs::nativePath(pagePath)).fileName());
        printSheets(pagePath, printer);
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

QDialog *createViewer(const QString &pagePath, const QString &title, bool offerPrint, QWidget *parent)
{
    auto *w = new QDialog(parent);
    w->setWindowTitle(title);
    w->setLayoutDirection(Qt::RightToLeft);
    auto *browser = new QTextBrowser(w);
    browser->setDocument(new PageDocument(pagePath, browser));
    auto *layout = new QVBoxLayout(w);
    layout->addWidget(browser);
    if (offerPrint) {
        auto *buttons = new QDialogButtonBox(w);
        buttons->addButton(QStringLiteral("הדפס"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("סגור"), QDialogButtonBox::RejectRole);
        QObject::connect(buttons, &QDialogButtonBox::accepted, w, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, w, &QDialog::reject);
        layout->addWidget(buttons);
    }
    w->resize(640, 800);
    return w;
}

} // namespace nv::page
