#pragma once
// HTML pages of the desk (labels, manifests) shown and printed with Qt's
// rich-text engine, the desk's stand-in for a web browser. Pages are
// windows-1255 files whose pictures are named as desk paths ("\" between
// folders), relative or absolute.

#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <functional>

class QDialog;
class QPrinter;
class QWidget;

namespace nv::page {

// The page with the cells of every row of a right-to-left table in reverse
// order: the rich-text engine lays table columns out left to right whatever
// the table's direction, so this is how the first cell comes out on the
// right, as the page means it. A table is right to left when it says
// dir='rtl', or says no direction in a page whose body says dir='rtl'. A row
// of fewer cells than its table's columns gets an empty cell at its left
// end, so that its cells start at the right edge as in a browser.
QString rightToLeftTables(const QString &html);

// A page read from its file; pictures resolve as the desk names them.
class PageDocument : public QTextDocument {
public:
    explicit PageDocument(const QString &pagePath, QObject *parent = nullptr);
    // The same page with `html` in place of the file's text.
    PageDocument(const QString &pagePath, const QString &html, QObject *parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void makeAlignmentsAbsolute();
    void keepCodesWhole();
    QString namePictures(const QString &html);
    QString folder_;
    QStringList pictures_; // file names of the page's pictures, by number
};

// The page split for print: its head, then every top-level table of the
// body as a page of its own, each wrapped in that head. A label page thus
// prints one label per sheet, as each label asks for the full page.
QStringList pageSheets(const QString &html);

// Paper for a page printed on `printer` (empty: none): the printer's
// default media, or 4 by 6 inches, the common shipping-label size.
struct Paper {
    double widthMm = 101.6;
    double heightMm = 152.4;
};
Paper paperFor(const QString &printer);

// Prints every sheet of the page onto `printer` (already set up), scaled to
// the sheet's width and shrunk, never cut, when a sheet is taller.
void printSheets(const QString &pagePath, QPrinter &printer);
void printSheetsOf(const QString &pagePath, const QString &html, QPrinter &printer);

// The page as a PDF file on `paper`: one sheet per page, or (Flowing) the
// whole page run on from page to page at the paper's width, shrunk when it
// cannot be that narrow. Written under a passing name and put in place only
// when complete (nv::Error on failure).
enum class Layout { Sheets, Flowing };
void writePdf(const QString &pagePath, const QString &pdfPath, const Paper &paper, Layout layout = Layout::Sheets);
// The same for the page text `html` (what a viewer shows), its pictures
// found beside `pagePath`.
void writePdfOf(const QString &pagePath, const QString &html, const QString &pdfPath, const Paper &paper, Layout layout);

// Whether the page is a page of labels: every top-level table asks for the
// whole height of the sheet it is printed on.
bool isSheetPage(const QString &html);

// The labels a page of labels prints: one per top-level table.
int labelCount(const QString &html);

// Paper for a page that runs on (a manifest) printed on `printer`: its
// default media, or A4, turned on its side for the width of a table.
Paper landscapePaperFor(const QString &printer);

// The printer a viewer's "הדפס" prints on when pressed; empty for none.
using PrinterChoice = std::function<QString()>;

// The label viewer of a print run: every label as a page of the label stock
// on `paper`, as it will print, with "הדפס N מדבקות" (accepts) and "סגור"
// (rejects). The caller runs it modally and prints on acceptance.
QDialog *createLabelViewer(const QString &pagePath, const QString &title, const Paper &paper, QWidget *parent = nullptr);

// A viewer that stays open and prints what it shows on "הדפס" (Ctrl+P) to
// `printer()`, through a PDF in the desk's temporary folder, which is kept
// and named when there is no printer; "סגור" (Escape) closes it. A page of
// labels shows its sheets on that printer's paper, any other page runs on,
// right to left, at the window's width, and prints on its side.
QDialog *createPageViewer(const QString &pagePath, const QString &title, PrinterChoice printer, QWidget *parent = nullptr);

// With `offerPrint` the label viewer on the common label size, else the
// page viewer printing on the default printer.
QDialog *createViewer(const QString &pagePath, const QString &title, bool offerPrint, QWidget *parent = nullptr);

} // namespace nv::page
