// The label run from the panel on a machine without any printer: the labels
// still come out, as a PDF beside the page, and what goes wrong is said once
// under its title. Also the page engine's handling of right-to-left tables
// and of one label per sheet.

#include "Caught.h"
#include "LabelDesk.h"
#include "ToolRun.h"
#include "platform/PageView.h"
#include "labels/Barcode.h"
#include "labels/LabelRun.h"
#include "labels/PrinterFunctions.h"
#include "platform/FileLock.h"
#include "platform/FileSystem.h"
#include "platform/PagePrint.h"
#include "platform/TextFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTextBlock>
#include <QUrl>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace nv;
using namespace nv::test;

namespace {

// No CUPS server answers on this port: the machine has no printer at all.
const bool noPrinters = [] {
    // Pointing CUPS_SERVER at a port where nothing answers makes every printer query come back
    // empty. The lambda runs once, when the test binary loads and before any test body, so the
    // desk never sees a printer.
    qputenv("CUPS_SERVER", "127.0.0.1:1");
    return true;
}();

// The fixture adds nothing to LabelDesk; it only gives these tests their own suite name.
struct LabelRun : LabelDesk {};

TEST_F(LabelRun, WithoutAPrinterTheLabelsBecomeAPdfBesideThePage)
{
    // The customer name holds angle brackets and an ampersand, so it has to come through the
    // page's HTML as plain text to be found in the PDF.
    invoice(700, 2, {{QStringLiteral("CustName"), QStringLiteral("Cohen <Ltd> & Sons")}});
    choose(700);
    // With auto print on, the run prints without asking; with no printer, printing means writing
    // the PDF.
    desk->panel().chkAutoPrint->setChecked(true);
    ASSERT_TRUE(desk->click(QStringLiteral("PrintButt")));

    // On failure, the titles of the messages shown are listed, to tell which step spoke.
    EXPECT_TRUE(desk.seam.messages().isEmpty()) << titles().join(QLatin1Char(',')).toStdString();
    // The first parcel's code is stored on the document; the second parcel's, 5000-02, is looked
    // for in the PDF text below.
    EXPECT_EQ(stored(700, "UPSCode").toString(), QStringLiteral("5000-01"));
    // One PDF page per parcel.
    EXPECT_EQ(pdfPages(pdf()), 2);
    const QString text = pdfText(pdf());
    EXPECT_TRUE(text.contains(QStringLiteral("Cohen <Ltd> & Sons"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("5000-02")));
    // The single message names the PDF, so the user knows where the labels went.
    EXPECT_TRUE(message1().contains(QStringLiteral("nvprint1.pdf"))) << message1().toStdString();
    // With no server answering there is no default printer to report.
    EXPECT_TRUE(desk->WinDefPrinter().isEmpty());
    // The page was shown once, as the browser window showed it.
    ASSERT_EQ(desk.seam.windowsShown().size(), 1);
    // The window was opened on the page file, which sits beside the PDF of the same number.
    EXPECT_TRUE(desk.seam.windowsShown().first().contains(QStringLiteral("nvprint1.htm")));
}

TEST_F(LabelRun, PrintedLabelsScanBackOffThePdf)
{
    invoice(701, 3);
    choose(701);
    desk->panel().chkAutoPrint->setChecked(true);
    ASSERT_TRUE(desk->click(QStringLiteral("PrintButt")));
    ASSERT_EQ(pdfPages(pdf()), 3);
    // pdftoppm writes one PNG per page as prefix-N.png; with three pages N has one digit, so the
    // names below are sheet-1 to sheet-3.
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"), pdf(),
                                         dir.path() + QStringLiteral("/sheet")});
    QStringList sheets;
    for (int i = 1; i <= 3; ++i)
        sheets << dir.path() + QStringLiteral("/sheet-%1.png").arg(i);
    // The codes must come back in page order, one per label.
    EXPECT_EQ(scanBarcodes(sheets),
              (QStringList{QStringLiteral("5000-01"), QStringLiteral("5000-02"), QStringLiteral("5000-03")}));
}

// The page's labels printed each laid out and drawn on its own, as the
// run's PDF must show them: 4x6 stock, 203 dpi.
void pdfLaidOutAfresh(const QString &page, const QString &pdf)
{
    // HighResolution makes the painter work at the printer's own resolution, which scale below
    // converts to.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // 101.6 by 152.4 mm is 4 by 6 inches.
    printer.setPageSize(QPageSize(QSizeF(101.6, 152.4), QPageSize::Millimeter));
    // The margin is the one the page engine gives the one-label-per-sheet layout, so the printable
    // area matches the run's.
    const double m = page::marginMm(page::Layout::Sheets);
    printer.setPageMargins(QMarginsF(m, m, m, m), QPageLayout::Millimeter);
    QPainter painter(&printer);
    // The printable area inside the margins, in device pixels; its width and height size each
    // sheet below.
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    // Sheets are laid out in 96-dpi units; at a printer resolution of 1200 dpi the scale is 12.5.
    const double scale = printer.resolution() / 96.0;
    // The grid gets the label printer's 203 dpi, the printable area's corner offset negated, and
    // the paper width, all in device pixels.
    const page::DotGrid grid{203, -area.topLeft(), printer.paperRect(QPrinter::DevicePixel).width()};
    // The page file is read as Windows-1255 bytes and split into one HTML document per label.
    const QStringList sheets = page::pageSheets(fromWindows1255(readBytes(page)));
    for (int i = 0; i < sheets.size(); ++i) {
        // The printer already has its first page open, so newPage comes only between sheets;
        // calling it before the first would add a blank page.
        if (i > 0)
            printer.newPage();
        // Each sheet is laid out alone, at the area width in 96-dpi units.
        const auto doc = page::sheetDocument(page, sheets[i], area.width() / scale);
        // The bars are placed on the 203-dpi grid before the sheet is painted.
        doc->drawBarsOn(grid);
        // The scale is set per sheet and reset after it, so scales never build up across pages.
        painter.scale(scale, scale);
        page::drawSheet(painter, *doc, area.height() / scale);
        painter.resetTransform();
    }
}

// Every page of `pdf` as a 203-dpi picture.
std::vector<QByteArray> pagesAt203(const QString &pdf, const QString &folder)
{
    // The folder is made first, since pdftoppm writes into it and does not create it.
    QDir().mkpath(folder);
    // With -gray each page becomes a PGM file named p-N.
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("203"), QStringLiteral("-gray"), pdf,
                                         folder + QStringLiteral("/p")});
    std::vector<QByteArray> pages;
    // Name order is page order because pdftoppm pads N to the page count's digits: with 100 pages,
    // p-001 sorts before p-010 and p-100.
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        pages.push_back(readBytes(folder + QLatin1Char('/') + name));
    return pages;
}

TEST_F(LabelRun, EveryLabelPrintsAsIfLaidOutOnItsOwn)
{
    // Hebrew with quotes, an apostrophe, an ampersand and CRLF line breaks, plus null phone and
    // contact, stress the page's escaping and line breaking.
    const QVariantMap fields{{QStringLiteral("CustName"), QStringLiteral("דני \"כהן\" & בנו'")},
                             {QStringLiteral("Address1"), QStringLiteral("הרצל 5\r\nתל אביב")},
                             {QStringLiteral("Remarks"), QStringLiteral("שביר\r\n\"זהירות\"")},
                             {QStringLiteral("Phone"), QVariant()},
                             {QStringLiteral("Contact"), QVariant()}};
    // The sender name has quotes too, and it is printed because sender details are checked.
    desk.ctl("txtParam(0)").setText(QStringLiteral("נורבק \"בע\"מ\""));
    desk->panel().chkSenderDetails->setChecked(true);
    desk->panel().chkAutoPrint->setChecked(true);
    // Each case gets a fresh document number, 730 to 733.
    int ref = 730;
    // One and a hundred parcels, each in both label formats: four runs.
    for (int parcels : {1, 100})
        for (int format : {0, 1}) {
            SCOPED_TRACE(testing::Message() << parcels << " parcels, layout " << format);
            invoice(ref, parcels, fields);
            choose(ref);
            desk->panel().cmbLabelFormat->setCurrentIndex(format);
            ASSERT_TRUE(desk->click(QStringLiteral("PrintButt")));
            // A message here means the run failed, so the case stops before comparing.
            ASSERT_TRUE(desk.seam.messages().isEmpty()) << titles().join(QLatin1Char(',')).toStdString();
            const QString afresh = dir.path() + QStringLiteral("/afresh%1.pdf").arg(ref);
            // The run's own page is printed again here, each label laid out on its own.
            pdfLaidOutAfresh(page(), afresh);
            const std::vector<QByteArray> printed = pagesAt203(pdf(), dir.path() + QStringLiteral("/run%1").arg(ref));
            const std::vector<QByteArray> each = pagesAt203(afresh, dir.path() + QStringLiteral("/afresh%1").arg(ref));
            // Both PDFs must have one page per parcel before pages are compared by index.
            ASSERT_EQ(printed.size(), size_t(parcels));
            ASSERT_EQ(each.size(), size_t(parcels));
            for (int i = 0; i < parcels; ++i)
                EXPECT_TRUE(printed[size_t(i)] == each[size_t(i)]) << "label " << i + 1;
            ++ref;
        }
}

TEST_F(LabelRun, UnconfirmedPageIsShownAndNothingIsPrinted)
{
    invoice(702, 1);
    choose(702);
    // With auto print off the run asks before printing, and the seam answers no.
    desk->panel().chkAutoPrint->setChecked(false);
    desk.seam.answer(false);
    ASSERT_TRUE(desk->click(QStringLiteral("PrintButt")));
    // The page is still built and shown once, but no PDF is made.
    EXPECT_EQ(desk.seam.windowsShown().size(), 1);
    EXPECT_TRUE(QFile::exists(page()));
    EXPECT_FALSE(QFile::exists(pdf()));
    // The closing message is the ready note, not an error.
    EXPECT_EQ(message1(), QStringLiteral("המדבקות מוכנות להדפסה"));
}

TEST_F(LabelRun, EmptyNumberStopsBeforeAnythingIsWritten)
{
    invoice(703, 1);
    choose(703);
    // The document number field is emptied after the document was chosen.
    desk.ctl("txtInvNum").setText(QString());
    ASSERT_TRUE(desk->click(QStringLiteral("PrintButt")));
    // A single message, under the error title, and nothing written: no page and no stored code.
    ASSERT_EQ(desk.seam.messages().size(), 1);
    EXPECT_EQ(desk.lastTitle(), QStringLiteral("שגיאה"));
    EXPECT_EQ(desk.lastText(), QStringLiteral("לא הוקלד מספר מסמך"));
    EXPECT_FALSE(QFile::exists(page()));
    EXPECT_TRUE(stored(703, "UPSCode").isNull());
}

TEST_F(LabelRun, FailuresAreSaidOnceUnderFaultAndLeaveNoPage)
{
    // Without a carrier and without a default carrier the document cannot
    // be numbered, so its labels cannot be formed.
    invoice(704, 2, {{QStringLiteral("TrnspCode"), QVariant()}});
    choose(704);
    ASSERT_TRUE(desk->click(QStringLiteral("PrintButt")));
    ASSERT_FALSE(desk.seam.messages().isEmpty());
    // The run's failures are titled as faults, not as user errors.
    EXPECT_EQ(desk.lastTitle(), QStringLiteral("תקלה"));
    // The numbering says why there is no number, then the run says it has
    // no labels, once.
    ASSERT_EQ(desk.seam.messages().size(), 2);
    EXPECT_EQ(desk.seam.messages()[0].text, QStringLiteral("לא הוגדר משלח ברירת מחדל"));
    // The run's own message names the document number.
    EXPECT_TRUE(desk.lastText().contains(QStringLiteral("704")));
    EXPECT_FALSE(QFile::exists(page()));
    // Neither the page nor a partly written .part copy is left behind.
    EXPECT_FALSE(QFile::exists(page() + QStringLiteral(".part")));
    EXPECT_TRUE(desk.seam.windowsShown().isEmpty());

    // Recorded messages are cleared so the second run is counted alone.
    desk.seam.clear();
    // Index -1 leaves no document type chosen; the run stops with one fault message.
    desk->panel().cmbDocType->setCurrentIndex(-1);
    ASSERT_TRUE(desk->click(QStringLiteral("PrintButt")));
    ASSERT_EQ(desk.seam.messages().size(), 1);
    EXPECT_EQ(desk.lastTitle(), QStringLiteral("תקלה"));
}

TEST_F(LabelRun, LinksPlantedAtTheWorkFilesNamesAreReplacedNeverFollowed)
{
    invoice(705, 3);
    choose(705);
    desk->panel().chkAutoPrint->setChecked(true);
    // The file the planted links point at; its content must survive the run.
    const QString victim = dir.path() + QStringLiteral("/victim.txt");
    writeBytes(victim, "keep me");
    // The run's work file names: page, PDF, two barcode pictures and the lock file.
    const QStringList names{QStringLiteral("nvprint1.htm"), QStringLiteral("nvprint1.pdf"), QStringLiteral("nvbar01.bmp"),
                            QStringLiteral("nvbar02.bmp"), QStringLiteral("nvprint1.lock")};
    for (const QString &name : names)
        ASSERT_TRUE(QFile::link(victim, temp + QLatin1Char('/') + name));
    // A picture of an earlier run is written over, but never one that
    // shares its file with another name.
    ASSERT_EQ(::link(QFile::encodeName(victim).constData(), QFile::encodeName(temp + QStringLiteral("/nvbar03.bmp")).constData()), 0);
    ASSERT_TRUE(desk->click(QStringLiteral("PrintButt")));

    EXPECT_TRUE(desk.seam.messages().isEmpty()) << titles().join(QLatin1Char(',')).toStdString();
    // Nothing was written through any link.
    EXPECT_EQ(readBytes(victim), "keep me");
    for (const QString &name : names)
        EXPECT_FALSE(QFileInfo(temp + QLatin1Char('/') + name).isSymLink()) << name.toStdString();
    EXPECT_EQ(pdfPages(pdf()), 3);
    // Picture 03 was hard-linked to the kept file, yet it holds the new code, so a new file took
    // its name.
    EXPECT_EQ(scanBarcodes({temp + QStringLiteral("/nvbar02.bmp"), temp + QStringLiteral("/nvbar03.bmp")}),
              QStringList({QStringLiteral("5000-02"), QStringLiteral("5000-03")}));
    // Hidden folders count too; none may remain in the work folder.
    EXPECT_EQ(QDir(temp).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
        << "the run's private folders are gone";
}

TEST(Pictures, OneWrittenOverAnEarlierLongerOrShorterOneIsAsIfWrittenAfresh)
{
    QTemporaryDir dir;
    const QString over = dir.path() + QStringLiteral("/nvbar01.bmp"), fresh = dir.path() + QStringLiteral("/fresh.bmp");
    const QString longCode = QStringLiteral("123456789012345-100"), shortCode = QStringLiteral("5000-01");
    // Long over short and short over long, so both leftover bytes and a stale size would show.
    for (const auto &[was, now] : {std::pair{longCode, shortCode}, std::pair{shortCode, longCode}}) {
        labels::WriteBarcodePicture(was, over);
        labels::WriteBarcodePicture(now, over);
        // The fresh file is removed each round so it is always newly created.
        QFile::remove(fresh);
        labels::WriteBarcodePicture(now, fresh);
        // Equal bytes mean nothing of the earlier, differently sized picture stays in the file.
        EXPECT_EQ(readBytes(over), readBytes(fresh)) << now.toStdString();
    }
}

TEST_F(LabelRun, ARunWaitsForTheOneHoldingTheFolderAndPastItsWaitStopsByName)
{
    // Held in an optional so another thread can release it with reset.
    std::optional<fs::FileLock> other(std::in_place, temp + QStringLiteral("/nvprint1.lock"));
    // The lock records who holds it; the run reads this text back to name the holder.
    ASSERT_TRUE(other->tryLock(QStringLiteral("clerk2@pack-2 (תהליך 42)")));
    QStringList said;
    // A wait of 1 is too short for a holder that never lets go, so the call throws, and caught
    // turns the throw into an Error.
    const Error e = caught([&] { labels::WorkFilesLock(temp, 1, [&](const QString &t) { said << t; }); });
    // The status is told once that the run waits, with the holder's text in brackets.
    EXPECT_EQ(said, QStringList{QStringLiteral("ממתין לסיום הדפסת מדבקות אחרת (clerk2@pack-2 (תהליך 42))")});
    // The error names both the holder and the folder's native path.
    EXPECT_TRUE(e.description().contains(QStringLiteral("clerk2@pack-2"))) << e.what();
    EXPECT_TRUE(e.description().contains(fs::nativePath(temp))) << e.what();

    // Once the other run is over, the next one goes ahead at once.
    std::thread release([&] {
        // The other run lets go 300 ms after this one starts waiting.
        QThread::msleep(300);
        other.reset();
    });
    said.clear();
    // A wait of 10 outlasts the 300 ms hold, so the call returns without throwing.
    EXPECT_NO_THROW(labels::WorkFilesLock(temp, 10, [&](const QString &t) { said << t; }));
    release.join();
    // The lock was held at the start, so the status spoke exactly once.
    EXPECT_EQ(said.size(), 1) << "the status said it waited";
}

TEST_F(LabelRun, ACarrierWithoutARangeStartGivesNoNumberAndSaysWhereToSetIt)
{
    // A null, zero or negative range start all count as no start.
    for (const QVariant &start : {QVariant(), QVariant(0), QVariant(-2)}) {
        SCOPED_TRACE(start.toString().toStdString());
        // All carriers are cleared so the one added below is the only one.
        db::Database(db::Database::open(log)).execute(QStringLiteral("DELETE FROM tCarrier"));
        addRow(log, QStringLiteral("tCarrier"),
               {{QStringLiteral("TrnspCode"), 3}, {QStringLiteral("TrnspName"), QStringLiteral("שליח מהיר")},
                {QStringLiteral("FromShipNum"), start}});
        // Every round reuses document 710; the documents are deleted at the end of each round.
        invoice(710, 1);
        choose(710);
        desk.seam.clear();
        ASSERT_TRUE(desk->click(QStringLiteral("PrintButt")));
        ASSERT_EQ(desk.seam.messages().size(), 1);
        EXPECT_EQ(desk.lastTitle(), QStringLiteral("תקלה"));
        // The message names the carrier, the settings screen where the range is set, and the
        // document.
        for (const char *named : {"שליח מהיר", "הגדרות משלחים", "710"})
            EXPECT_TRUE(desk.lastText().contains(QString::fromUtf8(named))) << desk.lastText().toStdString();
        // No number was given and the document was not marked ready.
        EXPECT_EQ(stored(710, "UPSNum").toDouble(), 0.0);
        EXPECT_FALSE(stored(710, "OKToSend").toBool()) << "nothing is marked ready";
        EXPECT_FALSE(QFile::exists(page()));
        db::Database(db::Database::open(log)).execute(QStringLiteral("DELETE FROM tDocs"));
    }
}

TEST_F(LabelRun, GreyBoxesAreNotCheckedAndBarcodesInOddlyNamedFoldersPrint)
{
    // A user named O'Brien: quotes, ampersands and escapes in the folder.
    temp = dir.path() + QStringLiteral("/O'Brien & Co%20#1");
    ASSERT_TRUE(QDir().mkpath(temp));
    // TEMP points the run's work files into the oddly named folder.
    qputenv("TEMP", QFile::encodeName(temp));
    invoice(720, 2);
    choose(720);
    desk.ctl("txtParam(0)").setText(QStringLiteral("שולח לבדיקה"));
    Panel &p = desk->panel();
    p.chkAutoPrint->setChecked(true);
    // PartiallyChecked is the grey state; it must count as unchecked.
    p.chkShowBarcode->setCheckState(Qt::PartiallyChecked);
    p.chkSenderDetails->setCheckState(Qt::PartiallyChecked);
    ASSERT_TRUE(desk->click(QStringLiteral("PrintButt")));
    const QString grey = fromWindows1255(readBytes(page()));
    // A grey barcode box leaves the picture neither named in the page nor written.
    EXPECT_FALSE(grey.contains(QStringLiteral("nvbar01.bmp"))) << "a grey barcode box is not checked";
    EXPECT_FALSE(grey.contains(QStringLiteral("שולח לבדיקה"))) << "nor a grey sender box";
    EXPECT_FALSE(QFile::exists(temp + QStringLiteral("/nvbar01.bmp")));

    p.chkShowBarcode->setCheckState(Qt::Checked);
    p.chkSenderDetails->setCheckState(Qt::Checked);
    ASSERT_TRUE(desk->click(QStringLiteral("PrintButt")));
    EXPECT_TRUE(desk.seam.messages().isEmpty()) << titles().join(QLatin1Char(',')).toStdString();
    // Fully checked, the sender text reaches the page.
    EXPECT_TRUE(fromWindows1255(readBytes(page())).contains(QStringLiteral("שולח לבדיקה")));
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"), pdf(),
                                         dir.path() + QStringLiteral("/sheet")});
    // The PDF shows the barcodes from the folder with quotes, an ampersand and escapes in its
    // name.
    EXPECT_EQ(scanBarcodes({dir.path() + QStringLiteral("/sheet-1.png"), dir.path() + QStringLiteral("/sheet-2.png")}),
              (QStringList{QStringLiteral("5000-01"), QStringLiteral("5000-02")}))
        << "the PDF shows the pictures the page names";
}

TEST(PrinterList, OnlyTheExactPseudoPrinterNameIsLeftOut)
{
    QComboBox list;
    // The stale item must be gone after filling.
    list.addItem(QStringLiteral("stale"));
    // Only the name with the exact case is dropped; the lower-case one stays.
    FillPrinterList(&list, {QStringLiteral("Label_Printer"), QStringLiteral("Rendering Subsystem"),
                            QStringLiteral("rendering subsystem"), QStringLiteral("Office")});
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.itemText(i);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Label_Printer"), QStringLiteral("rendering subsystem"),
                                  QStringLiteral("Office")}));
}

TEST(PrinterList, NoServerMeansNoPrinterAndNoDefault)
{
    EXPECT_TRUE(GetDefPrinter().isEmpty());
    QComboBox list;
    // With no server the list is filled with nothing.
    FillPrinterList(&list);
    EXPECT_EQ(list.count(), 0);
    // Setting a default printer fails with error number 482 when no printer exists.
    EXPECT_EQ(caught([] { SetDefPrinter(QStringLiteral("Label_Printer")); }).number(), 482);
}

TEST(PageEngine, RightToLeftRowsAreReversedAtEveryDepthAndOthersKept)
{
    // In the right-to-left table the first row's cells a and b change places, while the nested
    // table without dir keeps x before y. The one-cell row, the plain table and the upper-case
    // table with unclosed TD cells are the other cases.
    const QString html = QStringLiteral(
        "<table dir='rtl'><tr>\r\n<td>a</td>\r\n<td>b<table><tr><td>x</td><td>y</td></tr></table></td></tr>"
        "<tr><td colspan=2>c</td></tr></table>"
        "<table><tr><td>1</td><td>2</td></tr></table>"
        "<TABLE DIR='RTL'><TR><TD>p<TD>q</TR></TABLE>");
    // The CRLF line breaks between cells are dropped from the result.
    EXPECT_EQ(page::rightToLeftTables(html),
              QStringLiteral("<table dir='rtl'><tr><td>b<table><tr><td>x</td><td>y</td></tr></table></td><td>a</td></tr>"
                             "<tr><td colspan=2>c</td></tr></table>"
                             "<table><tr><td>1</td><td>2</td></tr></table>"
                             "<TABLE DIR='RTL'><TR><TD>q<TD>p</TR></TABLE>"));
    // Text that holds no table comes through untouched.
    EXPECT_EQ(page::rightToLeftTables(QStringLiteral("<p>שלום</td></p>")), QStringLiteral("<p>שלום</td></p>"));
}

TEST(PageEngine, RightMeansTheRightEdgeAlsoInHebrewText)
{
    QTemporaryDir dir;
    page::PageDocument doc(dir.path() + QStringLiteral("/p.htm"),
                           QStringLiteral("<style>.T {text-align: right}</style><table><tr><td class=T>שלום</td></tr></table>"
                                          "<p align=center>מרכז</p>"));
    QTextBlock hebrew = doc.begin();
    // The blocks are walked to find the one inside the Hebrew cell.
    while (hebrew.isValid() && hebrew.text() != QStringLiteral("שלום"))
        hebrew = hebrew.next();
    ASSERT_TRUE(hebrew.isValid());
    // Without AlignAbsolute, Qt reads AlignRight in right-to-left text as the left edge.
    EXPECT_EQ(hebrew.blockFormat().alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute),
              Qt::AlignRight | Qt::AlignAbsolute);
    // Only the horizontal bits are compared for the centred paragraph.
    EXPECT_EQ(doc.lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST(PageEngine, EachTopLevelTableIsASheetOfItsOwn)
{
    // The head keeps a CRLF inside the BODY tag, and each sheet must carry it unchanged.
    const QString head = QStringLiteral("<HTML><HEAD><style>.a{}</style></HEAD><BODY\r\n BGCOLOR='#FFFFFF'>");
    const QString label1 = QStringLiteral("<table><tr><td><table><tr><td>1</td></tr></table></td></tr></table>");
    const QString label2 = QStringLiteral("<table><tr><td>2</td></tr></table>");
    // The CRLFs between the labels and around the closing tags are not part of any sheet.
    const QStringList sheets = page::pageSheets(head + QStringLiteral("\r\n") + label1 + QStringLiteral("\r\n") + label2 +
                                                QStringLiteral("\r\n</BODY>\r\n</HTML>\r\n"));
    ASSERT_EQ(sheets.size(), 2);
    // The nested table stays inside the first label; only top-level tables split sheets.
    EXPECT_EQ(sheets[0], head + label1 + QStringLiteral("</BODY></HTML>"));
    EXPECT_EQ(sheets[1], head + label2 + QStringLiteral("</BODY></HTML>"));
    // A page without labels is one blank sheet, as the browser printed it.
    EXPECT_EQ(page::pageSheets(head).size(), 1);
}

TEST(PageEngine, SheetsDrawnFromOneAnotherAreLaidOutAgainWhenATextTakesOtherRoom)
{
    // Tables as wide as their texts: a longer number moves the column beside it.
    const QString label = QStringLiteral("<table border=1><tr><td>%1</td><td>קבוע</td></tr></table>");
    // The numbers 1, 2, 1000, 3 and 4000 widen and then narrow the first column, so a sheet drawn
    // after a wider one must be laid out again.
    const QString html = QStringLiteral("<HTML><BODY>") + label.arg(1) + label.arg(2) + label.arg(1000) + label.arg(3) +
                         label.arg(4000) + QStringLiteral("</BODY></HTML>");
    QTemporaryDir dir;
    const QString pagePath = dir.path() + QStringLiteral("/p.htm");
    // The run is set up with a width of 300, the same width the fresh sheets get below.
    page::SheetRun run(pagePath, html, 300, {});
    const QStringList sheets = page::pageSheets(html);
    const auto drawn = [](const std::function<void(QPainter &)> &draw) {
        // Both drawings go onto the same white 320 by 80 grey image, so any pixel difference
        // shows.
        QImage image(320, 80, QImage::Format_Grayscale8);
        image.fill(Qt::white);
        QPainter p(&image);
        draw(p);
        return image;
    };
    for (int i = 0; i < int(sheets.size()); ++i) {
        const auto afresh = page::sheetDocument(pagePath, sheets[i], 300);
        // Drawing sheet i through the run must equal drawing a fresh layout of that sheet, at
        // height 80.
        EXPECT_TRUE(drawn([&](QPainter &p) { run.draw(i, p, 80); }) == drawn([&](QPainter &p) { page::drawSheet(p, *afresh, 80); }))
            << "sheet " << i + 1;
    }
}

TEST(PageEngine, PicturesNamedAsTheDeskNamesThemAreFoundByViewerAndPrint)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::black);
    ASSERT_TRUE(picture.save(dir.path() + QStringLiteral("/sub/nvbar01.bmp")));
    // The page path uses a backslash, as on Windows.
    const QString pagePath = dir.path() + QStringLiteral("\\page.htm");
    // One picture named with an absolute backslash path, one relative to the page, and one that
    // does not exist.
    const QString html = QStringLiteral("<HTML><BODY><img src='%1\\sub\\nvbar01.bmp'><img src='sub\\nvbar01.bmp'>"
                                        "<img src='%1\\missing.bmp'></BODY></HTML>").arg(dir.path());
    writeBytes(dir.path() + QStringLiteral("/page.htm"), html.toLatin1());
    page::PageDocument doc(pagePath);
    const auto image = [&](const QString &src) {
        return doc.resource(QTextDocument::ImageResource, QUrl(src)).value<QImage>();
    };
    EXPECT_EQ(image(dir.path() + QStringLiteral("\\sub\\nvbar01.bmp")).size(), QSize(8, 4));
    // A relative name is found from the page's folder.
    EXPECT_EQ(image(QStringLiteral("sub\\nvbar01.bmp")).size(), QSize(8, 4));
    // A missing picture gives a null image.
    EXPECT_TRUE(image(dir.path() + QStringLiteral("\\missing.bmp")).isNull());

    std::unique_ptr<QDialog> viewer(page::createViewer(pagePath, QStringLiteral("מדבקות"), true));
    // The viewer is laid out right to left and has two push buttons.
    EXPECT_EQ(viewer->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(viewer->findChildren<QPushButton *>().size(), 2);
}

TEST(HostCommand, OnePictureFromTheCommandLine)
{
    QTemporaryDir dir;
    const QString bmp = dir.path() + QStringLiteral("/one.bmp");
    QProcess p;
    // The binary is asked to write one barcode picture for the given code to the given path.
    p.start(QStringLiteral(NVSHIP_BIN), {QStringLiteral("call"), QStringLiteral("CreateBarBMPByDLL"),
                                         QStringLiteral("123456789012345-100"), bmp});
    // The run gets up to 60 seconds; on failure its error output is shown.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The written picture scans back to the code it was given.
    EXPECT_EQ(scanBarcodes({bmp}), QStringList{QStringLiteral("123456789012345-100")});
}

} // namespace
