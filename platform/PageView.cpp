#include "platform/PageView.h"

#include "common/BidiText.h"
#include "common/Error.h"
#include "common/Titles.h"
#include "platform/FileSystem.h"
#include "platform/Printers.h"
#include "platform/TextFile.h"

#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace nv::page {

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
    QMessageBox box(QMessageBox::Critical, title::Fault, text, QMessageBox::Ok, over);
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