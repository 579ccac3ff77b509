#pragma once
// HTML pages of the desk (labels, manifests) read into Qt's rich-text
// engine, the desk's stand-in for a web browser. Pages are windows-1255
// files whose pictures are named as desk paths ("\\" between folders),
// relative or absolute.

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <optional>
#include <vector>

class QPainter;

namespace nv::page {

// The page with the cells of every row of a right-to-left table in reverse
// order: the rich-text engine lays table columns out left to right whatever
// the table's direction, so this is how the first cell comes out on the
// right, as the page means it. A table is right to left when it says
// dir='rtl', or says no direction in a page whose body says dir='rtl'. A row
// of fewer cells than its table's columns gets an empty cell at its left
// end, so that its cells start at the right edge as in a browser.
QString rightToLeftTables(const QString &html);

// Where a printed sheet's bars go: the printer's dots per inch, and the
// paper's top left corner in the painter's device coordinates.
struct DotGrid {
    int dpi = 0;
    QPointF paperOrigin;
    double paperWidth = 0; // in device pixels
};

// Draws the bars of `code` in the box `rect` (the painter's coordinates), as
// a barcode picture of the page is drawn on `grid`.
void drawBarcode(QPainter &painter, const QRectF &rect, const QString &code, const DotGrid &grid);

// Where a drawing put a barcode: its box on the painter it started with,
// and which of the page's codes it shows.
struct BarPlace {
    QRectF rect;
    int bar = 0;
};

// A page read from its file; pictures resolve as the desk names them.
class PageDocument : public QTextDocument {
public:
    explicit PageDocument(const QString &pagePath, QObject *parent = nullptr);
    // The same page with `html` in place of the file's text.
    PageDocument(const QString &pagePath, const QString &html, QObject *parent = nullptr);

    // From now on every barcode picture this desk wrote is drawn as bars of
    // its code on whole dots of `grid`, not as the picture.
    void drawBarsOn(const DotGrid &grid);
    // The codes of the barcodes drawn as bars, in page order.
    QStringList barCodes() const;
    // Gives the barcodes drawn as bars the codes `codes` (page order).
    void setBarCodes(const QStringList &codes);
    // While `places` is set, drawing the page notes where its bars go in
    // it instead of drawing them.
    void placeBarsInto(std::vector<BarPlace> *places);
    // The names the page gives the pictures drawn as bars, in the same order.
    const QStringList &barPictures() const { return barPictures_; }
    // The code of the barcode picture the page names `name`, while the file
    // is as this desk wrote it; none for any other picture.
    std::optional<QString> codeOfPicture(const QString &name) const;
    // Block `number` holding `text` instead, in the format its text had.
    void replaceBlockText(int number, const QString &text);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void makeAlignmentsAbsolute();
    void keepCodesWhole();
    QString namePictures(const QString &html);
    QString picturePath(int number) const;
    QString pathOf(const QString &name) const;
    QString folder_;
    QStringList pictures_; // file names of the page's pictures, by number
    QStringList barPictures_;
    class Bars *bars_ = nullptr;
};

// The picture an <img> tag names, as the page means it ("&amp;" read as
// "&"); empty when it names none.
QString pictureName(const QString &imgTag);

// Whether a cell's text is kept on one line: a code, a number, a date or
// one short word.
bool isOneReading(const QString &text);

// The page split for print: its head, then every top-level table of the
// body as a page of its own, each wrapped in that head. A label page thus
// prints one label per sheet, as each label asks for the full page.
QStringList pageSheets(const QString &html);

// Whether the page is a page of labels: every top-level table asks for the
// whole height of the sheet it is printed on.
bool isSheetPage(const QString &html);

// The labels a page of labels prints: one per top-level table.
int labelCount(const QString &html);

} // namespace nv::page
