#pragma once
// HTML pages of the desk (labels, manifests) shown and printed with Qt's
// rich-text engine, the desk's stand-in for a web browser. Pages are
// windows-1255 files whose pictures are named as desk paths ("\" between
// folders), relative or absolute.

#include <QString>
#include <QStringList>
#include <QTextDocument>

class QDialog;
class QPrinter;
class QWidget;

namespace nv::page {

// The page with the cells of every row of a dir='rtl' table in reverse
// order: the rich-text engine lays table columns out left to right whatever
// the table's direction, so this is how the first cell comes out on the
// right, as the page means it.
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

// The page as a PDF file, one sheet per page on `paper`. Written under a
// passing name and put in place only when complete (nv::Error on failure).
void writePdf(const QString &pagePath, const QString &pdfPath, const Paper &paper);

// A window that shows the page, right to left; the caller shows it. With
// `offerPrint` it has "הדפס" (accepts) and "סגור" (rejects).
QDialog *createViewer(const QString &pagePath, const QString &title, bool offerPrint, QWidget *parent = nullptr);

} // namespace nv::page
