#pragma once
// Printing the desk's pages: label pages one label per sheet on label stock,
// other pages run on from page to page, both through QPrinter, mostly into
// a PDF that goes to the printer as one job.

#include "platform/PageDocument.h"
#include "platform/SheetStamp.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;

namespace nv::page {

// Paper for a page printed on `printer` (empty: none): the printer's
// default media, or 4 by 6 inches, the common shipping-label size; `dpi`
// is the printer's resolution, 203 (a thermal label printer's) when it
// names none.
struct Paper {
    double widthMm = 101.6;
    double heightMm = 152.4;
    int dpi = 203;
};
Paper paperFor(const QString &printer);
// The same for a print of labels: the printer's default media only when it
// is a label size, else `stockMm` (width and height).
Paper labelPaperFor(const QString &printer, double stockWidthMm, double stockHeightMm);
// Whether a page of that size is label stock rather than a sheet of paper.
bool isLabelSize(double widthMm, double heightMm);

// Paper for a page that runs on (a manifest) printed on `printer`: its
// default media, or A4, turned on its side for the width of a table.
Paper landscapePaperFor(const QString &printer);

// Prints every sheet of the page onto `printer` (already set up), scaled to
// the sheet's width and shrunk, never cut, when a sheet is taller. With
// `dpi`, the desk's barcode pictures print as bars on whole dots of it.
void printSheets(const QString &pagePath, QPrinter &printer);
void printSheetsOf(const QString &pagePath, const QString &html, QPrinter &printer, int dpi = 0);

// The page as a PDF file on `paper`: one sheet per page (its barcodes as
// bars on whole dots of the paper's dpi), or (Flowing) the whole page run on
// from page to page at the paper's width, shrunk when it cannot be that
// narrow. Written under a passing name and put in place only when complete
// (nv::Error on failure).
enum class Layout { Sheets, Flowing };
void writePdf(const QString &pagePath, const QString &pdfPath, const Paper &paper, Layout layout = Layout::Sheets);
// The same for the page text `html` (what a viewer shows), its pictures
// found beside `pagePath`.
void writePdfOf(const QString &pagePath, const QString &html, const QString &pdfPath, const Paper &paper, Layout layout);

// What the viewers share with print: a page's margin, millimetres as the
// engine's logical pixels (96 to the inch), one sheet laid out `width`
// logical pixels wide, and a sheet drawn shrunk to `height`, never cut.
double marginMm(Layout layout);
double logicalPixels(double mm);
std::unique_ptr<PageDocument> sheetDocument(const QString &pagePath, const QString &sheet, double width);
void drawSheet(QPainter &painter, PageDocument &doc, double height);

// The sheets of a page laid out `width` logical pixels wide for print, with
// the desk's barcode pictures drawn as bars on whole dots of `grid` (none
// when its dpi is 0). A run of sheets that differ only in texts of whole
// cells and in barcode pictures, as the labels of one document differ in
// the parcel's code and number, is read and laid out once: each is its
// first sheet with its own texts and bars put in, drawn the same as if laid
// out afresh. Any other sheet is laid out on its own. Drawn, such a sheet is
// not even laid out: its lines, fills and pictures are drawn again as they
// were drawn for an earlier sheet, its texts put in where they were, as
// long as each changed text takes the same room as the one it replaces.
class SheetRun {
public:
    SheetRun(const QString &pagePath, const QString &html, double width, const DotGrid &grid);
    ~SheetRun();
    int count() const { return int(sheets_.size()); }
    // Sheet `i` (0 to count() - 1) ready to draw, as on QImage, a printer
    // or a PDF; it stays so until the next call.
    PageDocument &sheet(int i);
    // Draws sheet `i` at the painter's origin, in logical pixels, shrunk
    // to `height` when taller, never cut.
    void draw(int i, QPainter &painter, double height);

private:
    struct Token {
        int start = 0, length = 0;
        bool tag = false;
    };
    struct Changes {
        std::map<int, QString> texts; // block number -> text
        QStringList codes;            // every bar's code
    };

    static std::vector<Token> tokensOf(const QString &html);
    QStringView text(const Token &t, const QString &html) const { return QStringView(html).mid(t.start, t.length); }
    void startFrom(int i);
    std::optional<Changes> changesFor(int i);
    bool changeText(int token, const QString &to, Changes &out);
    bool changePicture(int token, const QString &to, Changes &out);
    int blockOf(int token);
    int barOf(int token);
    PageDocument &sheetWith(int i, const std::optional<Changes> &changes);
    bool drawStamped(const Changes &changes, QPainter &painter, double height) const;
    bool addStamp(PageDocument &doc);

    QString pagePath_;
    QStringList sheets_;
    double width_;
    DotGrid grid_;
    // The sheet laid out, its tokens and what was put in since.
    int first_ = -1;
    std::vector<Token> tokens_;
    int bodyFrom_ = 0;
    std::unique_ptr<PageDocument> doc_;
    QStringList firstCodes_;
    std::map<int, QString> shown_;    // block number -> the other text it holds now
    std::map<int, QString> original_; // block number -> its text on the first sheet
    QHash<int, int> blocks_, bars_;  // token -> block number or bar, -1 for none
    // Drawings of the sheet laid out so far, for the sheets whose texts fit.
    std::vector<std::unique_ptr<SheetStamp>> stamps_;
    bool stampless_ = false;    // the sheet has something a stamp cannot redraw
    size_t stampedVarying_ = 0; // changing blocks known when the newest stamp was made
};

} // namespace nv::page
