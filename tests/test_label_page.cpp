// The label page on real log files: every line of both layouts as the
// printer's browser gets it, the page head, parcel codes and their barcode
// pictures, and what a failed build leaves behind (nothing).

#include "Caught.h"
#include "LabelDesk.h"
#include "ToolRun.h"
#include "labels/LabelPage.h"
#include "labels/LabelStock.h"
#include "localdb/LogFile.h"
#include "localdb/Numbering.h"
#include "localdb/Queries.h"
#include "platform/FileSystem.h"
#include "platform/PagePrint.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <optional>
#include <tuple>
#include <vector>

using namespace nv;
using namespace nv::labels;
using namespace Qt::StringLiterals;

namespace {

// A fixed print time, so pages that show the print date can be compared byte for byte.
const QDateTime Printed(QDate(2006, 3, 4), QTime(10, 20));

// Lines of a written file split at CR LF only; a bare LF stays inside.
QStringList linesOf(const QByteArray &bytes)
{
    // The page is written in Windows-1255, so it is read back the same way.
    QString t = fromWindows1255(bytes);
    EXPECT_TRUE(t.endsWith(u"\r\n"_s)) << "the last line is ended too";
    // The closing CR LF is removed before splitting, so the last line does not produce an empty
    // entry.
    t.chop(2);
    return t.split(u"\r\n"_s);
}

QString joined(const QStringList &lines) { return lines.join(u'\n'); }

// Reads back the code in each picture or sheet, in the order the files are given.
QStringList scan(const QStringList &files) { return test::scanBarcodes(files); }

SenderDetails sender(std::initializer_list<std::pair<int, const char *>> values)
{
    SenderDetails s;
    // Captions are always filled, while values are set only at the listed indexes. For example,
    // {{0, "x"}} fills the first sender line only.
    s.captions = senderCaptions();
    for (auto [i, v] : values)
        s.values[i] = QString::fromUtf8(v);
    return s;
}

struct Log : ::testing::Test {
    QTemporaryDir dir;
    ScriptedSeam ui;
    QString log;

    void SetUp() override
    {
        // A fresh log per test, created and upgraded the same way the desk does it.
        log = localdb::UpgradeDB(localdb::CheckCreateDB(dir.path(), ui), ui);
        ASSERT_FALSE(log.isEmpty());
        // Carrier 3 with a number range from 5000 to 6000, which the default documents use.
        test::addRow(log, u"tCarrier"_s,
                     {{"TrnspCode", 3}, {"TrnspName", u"שליח מהיר"_s}, {"FromShipNum", 5000.0},
                      {"ToShipNum", 6000.0}, {"FromFileNum", 1}});
    }

    // A numbered document of type 8; `fields` overrides the defaults, an
    // invalid QVariant stores Null.
    void doc(int ref, const QVariantMap &fields = {})
    {
        // The defaults make a type 8 document on carrier 3, already numbered 5000 with code
        // 5000-01, printed at the fixed time, with one parcel, no pallet and no cash on delivery.
        QVariantMap v{{"WizFileID", 8},   {"Reference1", ref},      {"TrnspCode", 3},    {"UPSNum", 5000.0},
                      {"UPSCode", u"5000-01"_s}, {"ToUPSNum", 5000.0}, {"PrintDate", Printed}, {"Packs", 1},
                      {"Plates", false},  {"CODType", false}};
        // QVariantMap::insert replaces matching keys, so the caller's fields win over the
        // defaults.
        v.insert(fields);
        test::addRow(log, u"tDocs"_s, v);
    }

    // The fully filled document most labels are made of.
    void fullDoc(int ref, const QVariantMap &more = {})
    {
        // Fills every field a label shows, including cash on delivery of 1500 and three parcels.
        QVariantMap v{{"CustName", u"דני כהן"_s}, {"Address1", u"הרצל 5"_s}, {"Zip", u"12345"_s},
                      {"Phone", u"03-5551234"_s}, {"Mobile", u"050-1234567"_s}, {"Contact", u"רות"_s},
                      {"Remarks", u"להשאיר ליד הדלת"_s}, {"NumAtCard", u"PO-77"_s}, {"Packs", 3},
                      {"CargoDetails", u"2 קרטונים"_s}, {"CODType", true}, {"CODValue", 1500.0},
                      {"CODDate", QDateTime(QDate(2006, 3, 4), QTime(0, 0))}, {"CODRemark", u"צ'ק בלבד"_s}};
        // The caller's overrides go over the full set, and the result goes over doc's defaults.
        v.insert(more);
        doc(ref, v);
    }
};

QString codeLine(const QString &code) { return u" <tr><td class=UPSCode colspan=2>"_s + code + u"</td></tr>"_s; }

const QString SayBarcode = u"מכין תמונת ברקוד"_s;
const QString SayPage = u"מכין דף מדבקות"_s;

struct Page : Log {
    QString page, temp;
    LabelPanel panel;
    QStringList said;

    void SetUp() override
    {
        Log::SetUp();
        temp = dir.path() + u"/tmp"_s;
        ASSERT_TRUE(QDir().mkpath(temp));
        // The page path joins the folder with a backslash, while pageLines converts it to the
        // native form before reading.
        page = temp + u"\\"_s + LabelPageName;
        // The fallback sizes 11 and 14 are also what the head shows for sizes that cannot be used.
        panel.fontSize1 = u"11"_s;
        panel.fontSize3 = u"14"_s;
        panel.sender = sender({{0, "נורבק"}});
    }
    void run(const char *ref, qint16 format, bool showBarcode, bool showSender = false, bool autoPrint = true,
             qint16 docType = 8)
    {
        // Progress texts are gathered in said, so tests can check which steps ran and how often.
        CreateHTMLLabels(page, log, QString::fromLatin1(ref), docType, temp, format, showSender, showBarcode, autoPrint,
                         panel, [this](const QString &t) { said << t; });
    }
    QStringList pageLines() { return linesOf(test::readBytes(fs::nativePath(page))); }
    // Pictures are named with a two-digit number, so bmp(1) is nvbar01.bmp.
    QString bmp(int i) { return temp + u"/nvbar%1.bmp"_s.arg(i, 2, 10, QChar(u'0')); }
    QStringList filesInTemp() { return QDir(temp).entryList(QDir::Files, QDir::Name); }
};

} // namespace

TEST_F(Page, HeadOnlyWhenTheDocumentIsNotInTheLogWithFontSizesThatFallBackAndPrintingItselfWhenNobodyPrintsIt)
{
    // Font sizes as typed, whether barcodes are shown and the desk prints
    // the page, and the sizes the head must show.
    const struct {
        const char *s1, *s3;
        bool barcodeAndAutoPrint;
        const char *shown1, *shown3;
    } cases[] = {{" 12 ", "16", true, "12", "16"}, {"abc", "", false, "11", "14"}, {"0", "-3", false, "11", "14"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.s1 << "/" << c.s3);
        panel.fontSize1 = QString::fromLatin1(c.s1);
        panel.fontSize3 = QString::fromLatin1(c.s3);
        // Document 999 is not in the log, so the page holds only its head. Barcodes and desk
        // printing are switched on or off together.
        run("999", 0, c.barcodeAndAutoPrint, false, c.barcodeAndAutoPrint);
        const QStringList lines = pageLines();
        ASSERT_EQ(lines.size(), c.barcodeAndAutoPrint ? 18 : 19) << "no label, no closing tags";
        EXPECT_TRUE(lines[6].startsWith(u"       .Ttl1 {font-family: Arial; font-size : "_s + QLatin1String(c.shown1) + u"pt;"_s));
        EXPECT_TRUE(lines[8].startsWith(u"       .Ttl3 {font-family: Arial; font-size : "_s + QLatin1String(c.shown3) + u"pt;"_s));
        EXPECT_EQ(lines[17] == u" onload='window.print()'"_s, !c.barcodeAndAutoPrint);
        EXPECT_EQ(lines.last(), u" BGCOLOR='#FFFFFF' TEXT='#000000' LINK='#0000FF' VLINK='#800080'>"_s);
        EXPECT_TRUE(said.isEmpty());
        // With no label there is no picture, and no progress message is sent.
        EXPECT_EQ(filesInTemp(), QStringList{LabelPageName});
    }
}

TEST_F(Page, EachParcelGetsItsCodeAndPicture)
{
    doc(201, {{"Packs", 2}});
    // Numbering a document that already has its numbers leaves them as they are.
    localdb::UpdateShipNum(log, u"201"_s, 8, ui); // already numbered: left as it is
    run("201", 0, true);
    const QStringList lines = pageLines();
    EXPECT_TRUE(lines.contains(u" <tr><td class=BMPBar colspan=2><img src='"_s + temp +
                               u"\\nvbar01.bmp' width=166 height=60 border='0'>"_s));
    EXPECT_TRUE(lines.contains(codeLine(u"5000-01"_s)));
    // Two parcels give codes 5000-01 and 5000-02.
    EXPECT_TRUE(lines.contains(codeLine(u"5000-02"_s)));
    EXPECT_EQ(lines.mid(lines.size() - 3), QStringList({u"</table>"_s, u"</BODY>"_s, u"</HTML>"_s}));
    // Each parcel sends "barcode" and then "page", in that order.
    EXPECT_EQ(said, QStringList({SayBarcode, SayPage, SayBarcode, SayPage}));
    EXPECT_EQ(scan({bmp(1), bmp(2)}), QStringList({u"5000-01"_s, u"5000-02"_s}));
}

TEST_F(Page, BarcodeOffMakesNoPictures)
{
    doc(202, {{"Packs", 2}});
    run("202", 0, false);
    EXPECT_EQ(said, QStringList({SayPage, SayPage}));
    EXPECT_EQ(filesInTemp(), QStringList{LabelPageName});
    EXPECT_FALSE(joined(pageLines()).contains(u"BMPBar colspan"_s));
}

TEST_F(Page, PalletGetsOneLabel)
{
    // A pallet gets a single label whatever its parcel count, here 12.
    doc(204, {{"Plates", true}, {"Packs", 12}});
    // Layout -1 is not chosen, so the classic layout is used.
    run("204", -1, true);
    const QStringList lines = pageLines();
    EXPECT_EQ(lines.count(u"</table>"_s), 1);
    EXPECT_TRUE(lines.contains(codeLine(u"5000-01"_s))) << "nothing chosen is the classic layout";
    EXPECT_EQ(scan({bmp(1)}), QStringList{u"5000-01"_s});
    EXPECT_FALSE(QFile::exists(bmp(2)));
}

TEST_F(Page, LayoutIndexChoosesTheWriterAndAnUnknownOneWritesNoLabel)
{
    doc(205, {{"Packs", 2}});
    run("205", 1, false);
    const QStringList lines = pageLines();
    // Layout 1 numbers each parcel out of the total, one table per parcel.
    EXPECT_TRUE(lines.contains(u"     <td colspan='2' class=Ttl2>מס חבילה: 2 מתוך 2</td>"_s));
    EXPECT_EQ(lines.count(u"</table>"_s), 2);

    said.clear();
    run("205", 2, true);
    // Layout 2 writes no label, only the head and the closing tags. The page messages are still
    // sent and no picture is made.
    EXPECT_EQ(pageLines().mid(18), QStringList({u"</BODY>"_s, u"</HTML>"_s}));
    EXPECT_EQ(said, QStringList({SayPage, SayPage}));
    EXPECT_EQ(filesInTemp(), QStringList{LabelPageName});
}

TEST_F(Page, SecondDocumentOnThePageNeverOverwritesTheFirstsPictures)
{
    doc(207, {{"Packs", 2}});
    // Same number 207, but type 13 on its own number range.
    doc(207, {{"WizFileID", 13}, {"UPSNum", 6000.0}, {"UPSCode", u"6000-01"_s}});
    // Type 0 takes both documents with that number.
    run("207", 0, true, false, true, 0);
    QStringList codes = scan({bmp(1), bmp(2), bmp(3)});
    // Sorted because the order of the two documents on the page is not fixed. What matters is that
    // the pictures run on as 1 to 3.
    codes.sort();
    EXPECT_EQ(codes, QStringList({u"5000-01"_s, u"5000-02"_s, u"6000-01"_s}));
}

TEST_F(Page, PackageCodesRefuseUnnumberedAndOddNumbers)
{
    // A document without a number or code is refused with the invalid-value error.
    EXPECT_EQ(test::caught([] { PackageCode(QVariant(), QVariant(), 1, u"9"_s); }).number(), err::InvalidPropertyValue);
    // 1e15 has sixteen digits, one more than the largest allowed.
    EXPECT_NE(test::caught([] { PackageCode(1e15, u"1e15-01"_s, 2, {}); }).number(), 0) << "more than 15 digits";
    EXPECT_NE(test::caught([] { PackageCode(50.5, u"50.5-01"_s, 2, {}); }).number(), 0);
}

TEST_F(Page, FailedBuildLeavesNoPageThatLooksWhole)
{
    // A document with no number fails. The earlier run's page is removed instead of being left
    // looking whole.
    doc(301, {{"UPSNum", QVariant()}, {"UPSCode", QVariant()}});
    test::writeBytes(fs::nativePath(page), "<HTML>an earlier run's labels</HTML>");
    const Error e = test::caught([&] { run("301", 0, true); });
    EXPECT_EQ(e.number(), err::InvalidPropertyValue);
    // The error names the document number.
    EXPECT_TRUE(e.description().contains(u"301"_s)) << e.what();
    EXPECT_TRUE(filesInTemp().isEmpty()) << joined(filesInTemp()).toStdString();

    // A picture that cannot be written: the run stops at once, nothing stays.
    doc(302, {{"Packs", 3}});
    said.clear();
    const QString good = temp;
    // The pictures are pointed at a folder that does not exist. The run fails after the first
    // barcode message, with error 75.
    temp = dir.path() + u"/no such folder"_s;
    const Error pic = test::caught([&] { run("302", 0, true); });
    // The folder is restored at once, so later runs and file listings use the real one.
    temp = good;
    EXPECT_EQ(pic.number(), 75) << pic.what();
    EXPECT_EQ(said, QStringList{SayBarcode}) << "no retry";
    EXPECT_TRUE(filesInTemp().isEmpty());

    // A number followed by SQL is refused as a type mismatch and leaves no file.
    EXPECT_EQ(test::caught([&] { run("302 Or 1=1", 0, false); }).number(), err::TypeMismatch);
    EXPECT_TRUE(filesInTemp().isEmpty());
}

// ---- byte for byte as written before the PDF learned vector bars -----------

// The page (its folder written as "T") and its pictures, hashed, for
// documents of every kind of content, both layouts and every sender block:
// names, blanks, a logo that is there or missing, values that must not
// become markup, free text over several lines.
struct AsWritten {
    const char *name;
    QVariantMap fields;
    qint16 format;
    // SHA-1 hex of the page after the folder is replaced, and of all picture bytes in name order.
    const char *pageSha1, *picturesSha1;
    // With no sender given, the default two-line sender is used.
    std::optional<SenderDetails> sender = {};
    const char *logo = nullptr; // a file in the temporary folder; "missing" names none
    // False leaves the sender block off even when sender details exist.
    bool showSender = true;
};

TEST_F(Page, PageAndPicturesStayByteForByteAsWritten)
{
    // The pallet case: pallet flag, blanks and "?" placeholders, an unknown carrier 9, Nulls, and
    // zero cash on delivery.
    const QVariantMap pallet{{"Plates", true}, {"Packs", 12}, {"Zip", u"5"_s}, {"Mobile", QString()}, {"Contact", u"?"_s},
                             {"Remarks", u"?"_s}, {"CargoDetails", u"?"_s}, {"TrnspCode", 9}, {"PrintDate", QVariant()},
                             {"CustName", QVariant()}, {"Address1", QVariant()}, {"Phone", QVariant()},
                             {"NumAtCard", QVariant()}, {"CODValue", 0.0}, {"CODDate", QVariant()}, {"CODRemark", QVariant()}};
    const AsWritten cases[] = {
        {"hebrew-quotes-crlf", {{"CustName", u"דני \"כהן\" & בנו'"_s}, {"Address1", u"הרצל 5\r\nדירה 3"_s},
                                {"Remarks", u"<b>שורה</b>\r\nשנייה"_s}, {"Packs", 2}}, 0,
         "7f6e268040166123187e8fd6dc4f3fd174d6fb52", "455b558c6bbfe49f875b45f0a9a21ada139861fd"},
        {"nulls-compact", {{"CustName", QVariant()}, {"Phone", QVariant()}, {"NumAtCard", QVariant()},
                           {"PrintDate", QVariant()}, {"Packs", 1}}, 1,
         "b863100c4e319959abc18a9a8ed844dafa332d8c", "ffa1884aa6f98d7138c6ea27fa8a7dc000b70b56"},
        {"hundred", {{"Packs", 100}, {"UPSNum", 999999999999999.0}, {"UPSCode", u"999999999999999-01"_s}}, 0,
         "8be45cfc0454a0859035246a6befd24a3fc9028b", "d035666179be11807f6e92fac579cd1888dca9bb"},
        {"markup-compact-logo", {{"CustName", u"Cohen <Ltd> & Sons"_s}, {"Remarks", u"שורה 1\r\nשורה 2"_s},
                                 {"CargoDetails", u"a<b\rc"_s}, {"CODRemark", u"x&y"_s}, {"CODDate", QVariant()},
                                 {"Phone", u"-"_s}, {"Mobile", u"0501234567"_s}}, 1, "a1bed840d877a8132fc22b636164a4668b423c8d", "4a054d02f4be9bfcaf4bce9a291be4ff685d943e",
         sender({{0, "A&B <Co>"}, {1, "תל אביב"}, {3, "5<6"}, {7, "03-1234567"}, {8, "סניף ראשי"}}), "logo.gif"},
        {"markup-classic-logo", {{"CustName", u"Cohen <Ltd> & Sons"_s}, {"CargoDetails", u"a<b\rc"_s},
                                 {"CODRemark", u"x&y"_s}}, 0, "1a9a8ea758fdca7742180473551a6f1ead93aa4d", "4a054d02f4be9bfcaf4bce9a291be4ff685d943e", sender({{0, "נורבק"}, {3, "5<6"}, {8, "דחוף"}}), "logo.gif"},
        {"pallet-blanks-bare-cod", pallet, 0, "ddafb509cacb153732f783d72b796dcd58fc69d1", "ffa1884aa6f98d7138c6ea27fa8a7dc000b70b56", sender({{8, "דחוף"}}), "missing"},
        {"compact-empty-sender-one-char-phone", {{"Phone", u"-"_s}, {"Mobile", QVariant()}}, 1, "5fa40fa9306a03b7c10f67a83ccabab97124bcbd", "4a054d02f4be9bfcaf4bce9a291be4ff685d943e", sender({}), "missing"},
        {"compact-pallet-no-sender", {{"Plates", true}, {"Packs", 12}, {"CODValue", QVariant()},
                                      {"CODDate", QDateTime(QDate(2006, 4, 1), QTime(0, 0))}}, 1, "4943626f154ae0add436b7b2934df90271b78393", "ffa1884aa6f98d7138c6ea27fa8a7dc000b70b56", {}, "logo.gif", false},
    };
    // Each case gets its own document number, starting at 401.
    int ref = 400;
    for (const AsWritten &c : cases) {
        SCOPED_TRACE(c.name);
        panel.sender = c.sender.value_or(sender({{0, "נורבק \"בע\"מ\""}, {2, "הברזל 3\r\nב"}}));
        // Points the logo at the named file in the temporary folder; "missing" names a file that
        // is never created.
        panel.logo = c.logo ? temp + u'/' + QLatin1String(c.logo) : QString();
        if (c.logo && QLatin1String(c.logo) != "missing"_L1)
            test::writeBytes(panel.logo, "GIF89a");
        fullDoc(++ref, c.fields);
        run(QByteArray::number(ref).constData(), c.format, true, c.showSender);
        QByteArray pageBytes = test::readBytes(fs::nativePath(page));
        // The real temporary folder is replaced with "T", so the hash does not depend on where the
        // test runs.
        pageBytes.replace(temp.toLocal8Bit(), "T");
        QCryptographicHash pictures(QCryptographicHash::Sha1);
        // Only the barcode pictures go into the picture hash; the page and the logo are left out.
        for (const QString &f : filesInTemp())
            if (f.startsWith(u"nvbar"_s))
                pictures.addData(test::readBytes(temp + u'/' + f));
        EXPECT_EQ(QCryptographicHash::hash(pageBytes, QCryptographicHash::Sha1).toHex().toStdString(), c.pageSha1);
        EXPECT_EQ(pictures.result().toHex().toStdString(), c.picturesSha1);
        // Every file is removed so the next case hashes only its own pictures.
        for (const QString &f : filesInTemp())
            QFile::remove(temp + u'/' + f);
    }
}

// ---- the PDF a label printer gets -------------------------------------------

TEST_F(Page, HundredLabelsScanFromThePdfAtEveryPrinterResolutionWithoutLossyPictures)
{
    // A hundred parcels on the widest number, fifteen digits.
    doc(501, {{"Packs", 100}, {"UPSNum", 123456789012345.0}, {"UPSCode", u"123456789012345-01"_s}});
    run("501", 0, true);
    QStringList codes;
    for (int i = 1; i <= 100; ++i)
        codes << u"123456789012345-%1"_s.arg(i, 2, 10, QChar(u'0'));
    for (int dpi : {203, 300, 600}) {
        SCOPED_TRACE(dpi);
        const QString pdf = dir.path() + u"/labels%1.pdf"_s.arg(dpi);
        // The paper is 101.6 by 152.4 mm, that is 4 by 6 inches, at the printer's resolution.
        page::writePdf(page, pdf, page::Paper{101.6, 152.4, dpi});
        // The list of images in the PDF must contain no JPEG, because lossy pictures could blur
        // the bars.
        EXPECT_FALSE(test::runTool(u"pdfimages"_s, {u"-list"_s, pdf}).contains(u"jpeg"_s)) << "no DCT picture";
        const QString out = dir.path() + u"/r%1"_s.arg(dpi);
        ASSERT_TRUE(QDir().mkpath(out));
        // Rasterised in one-bit mono at the same resolution, one image per page.
        test::runTool(u"pdftoppm"_s, {u"-mono"_s, u"-r"_s, QString::number(dpi), pdf, out + u"/p"_s}, 300000);
        QStringList sheets;
        for (const QString &f : QDir(out).entryList(QDir::Files, QDir::Name))
            sheets << out + u'/' + f;
        // One sheet per label, so a hundred files.
        ASSERT_EQ(sheets.size(), 100);
        EXPECT_EQ(scan(sheets), codes);
    }
}

TEST_F(Page, EachStockIsThePageSizeOfThePdfWithoutAPrinterMedia)
{
    doc(502);
    run("502", 1, true);
    // There are four stocks, and each is checked below.
    EXPECT_EQ(LabelStockNames().size(), 4);
    static const QRegularExpression size(u"Page size:\\s+([\\d.]+) x ([\\d.]+)"_s);
    for (LabelStock stock : {LabelStock::Inch4x6, LabelStock::Mm100x150, LabelStock::Mm100x100, LabelStock::A6}) {
        const QSizeF mm = LabelStockSizeMm(stock);
        const QString pdf = dir.path() + u"/stock.pdf"_s;
        // Only the stock's size is given, with no printer name.
        page::writePdf(page, pdf, page::labelPaperFor(QString(), mm.width(), mm.height()));
        const auto m = size.match(test::runTool(u"pdfinfo"_s, {pdf}));
        ASSERT_TRUE(m.hasMatch());
        // pdfinfo reports points. Points times 25.4 over 72 gives mm, so 288 points is 101.6 mm,
        // and the check allows 0.5 mm either way.
        EXPECT_NEAR(m.captured(1).toDouble() * 25.4 / 72, mm.width(), 0.5) << int(stock);
        EXPECT_NEAR(m.captured(2).toDouble() * 25.4 / 72, mm.height(), 0.5) << int(stock);
        // Each stock holds the layout 1 label on exactly one page.
        EXPECT_EQ(test::pdfPages(pdf), 1);
    }
    // 4 by 8 inches counts as a label size.
    EXPECT_TRUE(page::isLabelSize(101.6, 203.2));
    EXPECT_FALSE(page::isLabelSize(210, 297)) << "A4 is no label stock";
}

namespace {

// A sheet drawn at 203 dpi on 4x6 stock, as the PDF draws it.
QImage drawnAt203(page::PageDocument &doc)
{
    constexpr double Dpi = 203;
    // 812 by 1218 pixels is 4 by 6 inches at 203 dpi.
    QImage image(812, 1218, QImage::Format_Grayscale8);
    // 203 dpi is about 7992 dots per metre, so the image carries its resolution.
    image.setDotsPerMeterX(int(Dpi / 0.0254));
    image.setDotsPerMeterY(int(Dpi / 0.0254));
    image.fill(Qt::white);
    QPainter p(&image);
    // Moves by the sheet margin, converted from mm to device pixels.
    p.translate(page::marginMm(page::Layout::Sheets) / 25.4 * Dpi, page::marginMm(page::Layout::Sheets) / 25.4 * Dpi);
    // The sheet is laid out in logical pixels at 96 per inch, so 203 over 96 maps them to device
    // dots.
    p.scale(Dpi / 96, Dpi / 96);
    // The usable height is 152.4 mm less 6 mm of margins.
    page::drawSheet(p, doc, page::logicalPixels(152.4 - 6));
    return image;
}

} // namespace

TEST_F(Page, LabelsLaidOutOnceDrawAsEachLaidOutAfresh)
{
    fullDoc(601, {{"Packs", 100}, {"CustName", u"דני \"כהן\" & בנו'"_s}, {"UPSNum", 999999999999999.0},
                  {"UPSCode", u"999999999999999-01"_s}});
    fullDoc(602, {{"Packs", 2}, {"Plates", false}});
    fullDoc(602, {{"WizFileID", 13}, {"UPSNum", 6000.0}, {"UPSCode", u"6000-01"_s}, {"Plates", true}});
    panel.sender = sender({{0, "נורבק \"בע\"מ\""}, {7, "03-1234567"}});
    const double width = page::logicalPixels(101.6 - 6);
    // Bars are snapped to a 203 dpi grid 812 dots wide, matching drawnAt203.
    const page::DotGrid grid{203, {}, 812};
    // Each layout: a hundred labels of one document, then two documents on
    // one page, back and forth between labels already drawn.
    for (auto [ref, type, sheets] : {std::tuple{"601", 8, std::vector{0, 1, 9, 99, 0}}, {"602", 0, {0, 1, 2, 1, 0}}})
        for (qint16 format : {0, 1}) {
            SCOPED_TRACE(testing::Message() << ref << " layout " << format);
            run(ref, format, true, true, true, qint16(type));
            const QString html = fromWindows1255(test::readBytes(fs::nativePath(page)));
            // Lays out the whole page once, so its sheets can be drawn in any order.
            page::SheetRun once(page, html, width, grid);
            for (int i : sheets) {
                // Builds a fresh document for one sheet alone and places its bars on the same
                // grid.
                const auto afresh = page::sheetDocument(page, page::pageSheets(html)[i], width);
                afresh->drawBarsOn(grid);
                // Pixel equality shows that a sheet from the shared layout draws the same as one
                // laid out on its own.
                EXPECT_TRUE(drawnAt203(once.sheet(i)) == drawnAt203(*afresh)) << "label " << i + 1;
            }
        }
}
