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
#include <tuple>
#include <vector>

using namespace nv;
using namespace nv::labels;
using namespace Qt::StringLiterals;

namespace {

const QDateTime Printed(QDate(2006, 3, 4), QTime(10, 20));
const QString Bitmap = u"C:\\Temp\\nvbar02.bmp"_s;

// The lines of a literal block; the first line break only opens the block.
// A row of an inner table, which the label writes one cell a line, is given
// on one line of its own: "    <tr><td>a</td><td class=Ttl3>b</td></tr>".
QStringList block(const char *text)
{
    QString t = QString::fromUtf8(text);
    if (t.startsWith(u'\n'))
        t.remove(0, 1);
    if (t.endsWith(u'\n'))
        t.chop(1);
    static const QRegularExpression row(u"^    <tr>(<td.*</td>)</tr>$"_s), cell(u"<td.*?</td>"_s);
    QStringList lines;
    for (const QString &line : t.split(u'\n')) {
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch()) {
            lines << line;
            continue;
        }
        lines << u"    <tr>"_s;
        for (const QRegularExpressionMatch &c : cell.globalMatch(m.captured(1)))
            lines << u"     "_s + c.captured();
        lines << u"    </tr>"_s;
    }
    return lines;
}

// Lines of a written file split at CR LF only; a bare LF stays inside.
QStringList linesOf(const QByteArray &bytes)
{
    QString t = fromWindows1255(bytes);
    EXPECT_TRUE(t.endsWith(u"\r\n"_s)) << "the last line is ended too";
    t.chop(2);
    return t.split(u"\r\n"_s);
}

bool containsRun(const QStringList &all, const QStringList &run)
{
    for (int i = 0; i + run.size() <= all.size(); ++i)
        if (all.mid(i, run.size()) == run)
            return true;
    return false;
}

QString joined(const QStringList &lines) { return lines.join(u'\n'); }

QStringList scan(const QStringList &files) { return test::scanBarcodes(files); }

SenderDetails sender(std::initializer_list<std::pair<int, const char *>> values)
{
    SenderDetails s;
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
        log = localdb::UpgradeDB(localdb::CheckCreateDB(dir.path(), ui), ui);
        ASSERT_FALSE(log.isEmpty());
        test::addRow(log, u"tCarrier"_s,
                     {{"TrnspCode", 3}, {"TrnspName", u"שליח מהיר"_s}, {"FromShipNum", 5000.0},
                      {"ToShipNum", 6000.0}, {"FromFileNum", 1}});
    }

    // A numbered document of type 8; `fields` overrides the defaults, an
    // invalid QVariant stores Null.
    void doc(int ref, const QVariantMap &fields = {})
    {
        QVariantMap v{{"WizFileID", 8},   {"Reference1", ref},      {"TrnspCode", 3},    {"UPSNum", 5000.0},
                      {"UPSCode", u"5000-01"_s}, {"ToUPSNum", 5000.0}, {"PrintDate", Printed}, {"Packs", 1},
                      {"Plates", false},  {"CODType", false}};
        v.insert(fields);
        test::addRow(log, u"tDocs"_s, v);
    }

    // The fully filled document most labels are made of.
    void fullDoc(int ref, const QVariantMap &more = {})
    {
        QVariantMap v{{"CustName", u"דני כהן"_s}, {"Address1", u"הרצל 5"_s}, {"Zip", u"12345"_s},
                      {"Phone", u"03-5551234"_s}, {"Mobile", u"050-1234567"_s}, {"Contact", u"רות"_s},
                      {"Remarks", u"להשאיר ליד הדלת"_s}, {"NumAtCard", u"PO-77"_s}, {"Packs", 3},
                      {"CargoDetails", u"2 קרטונים"_s}, {"CODType", true}, {"CODValue", 1500.0},
                      {"CODDate", QDateTime(QDate(2006, 3, 4), QTime(0, 0))}, {"CODRemark", u"צ'ק בלבד"_s}};
        v.insert(more);
        doc(ref, v);
    }

    enum Layout { Classic, Compact };
    // The label of parcel `packNum` of document `ref`, coded 5000-02, as `layout` writes it.
    QByteArray layoutBytes(Layout layout, int ref, int packNum, const QString &logo, bool showSender, bool showBarcode,
                           const SenderDetails &s = {})
    {
        db::Database d = db::Database::open(log);
        db::Recordset r = d.openRecordset(localdb::BuildSQL(QString::number(ref), 8), db::RecordsetType::Snapshot);
        EXPECT_FALSE(r.eof());
        const QString out = dir.path() + u"/label.htm"_s;
        TextWriter w(out);
        (layout == Compact ? WriteCompactLabel : WriteFullLabel)(w, r, u"5000-02"_s, Bitmap, packNum, logo, showSender, showBarcode, s);
        w.close();
        return test::readBytes(out);
    }
    QStringList label(Layout layout, int ref, int packNum, const QString &logo, bool showSender, bool showBarcode,
                      const SenderDetails &s = {})
    {
        return linesOf(layoutBytes(layout, ref, packNum, logo, showSender, showBarcode, s));
    }
};

// ---- classic layout -------------------------------------------------------

TEST_F(Log, ClassicLabelLineByLine)
{
    fullDoc(101);
    const QStringList expected = block(R"(
<table width='100%' height='100%' border='0' cellpadding='0' cellspacing='0' dir='rtl'>
 <tr><td class=BMPBar colspan=2><img src='C:\Temp\nvbar02.bmp' width=166 height=60 border='0'>
</td></tr>
 <tr><td class=UPSCode colspan=2>5000-02</td></tr>
 <tr><td colspan=2><hr noshade color='black' size='2'></td></tr>
 <tr>
  <td colspan=2>
   <table width='100%' border='0' cellpadding='1' cellspacing='0' dir='rtl'>
    <tr><td class=Ttl1>שם השולח:</td><td class=Ttl1>נורבק בע"מ</td></tr>
    <tr><td class=Ttl1>עיר:</td><td class=Ttl1>תל אביב</td></tr>
    <tr><td class=Ttl1>רחוב:</td><td class=Ttl1>הברזל</td></tr>
    <tr><td class=Ttl1>טלפון:</td><td class=Ttl1>03-1234567</td></tr>
 <tr><td colspan=2><hr noshade color='black' size='2'></td></tr>
    <tr><td>שם נמען:</td><td class=Ttl3>דני כהן</td></tr>
    <tr><td>רחוב:</td><td class=Ttl3>הרצל 5</td></tr>
    <tr><td>מיקוד:</td><td class=Ttl3>12345</td></tr>
    <tr><td>טלפון:</td><td class=Ttl3>03-5551234</td></tr>
    <tr><td>טלפון נייד:</td><td class=Ttl3>050-1234567</td></tr>
    <tr><td>איש קשר:</td><td class=Ttl3>רות</td></tr>
    <tr><td>הערות:</td><td class=Ttl3>להשאיר ליד הדלת</td></tr>
   </table>
  </td>
 </tr>
 <tr><td colspan=2><hr noshade color='black' size='2'></td></tr>
 <tr>
  <td colspan=2>
   <table width='100%' border='0' cellpadding='1' cellspacing='1' dir='rtl'>
    <tr><td width='30%' class=Ttl3>מס חבילה:</td><td width='20%' class=Ttl3>2</td><td width='30%' class=Ttl3>מתוך:</td><td width='20%' class=Ttl3>3</td></tr>
    <tr><td>פרטי משלוח:</td><td colspan=3>2 קרטונים</td></tr>
    <tr><td>צורת תשלום:</td><td colspan=3>גוביינא</td></tr>
    <tr><td>סכום:</td><td>1500.00</td><td colspan=2>שח</td></tr>
    <tr><td>תאריך לתשלום:</td><td colspan=3>04/03/2006</td></tr>
    <tr><td>הערות:</td><td colspan=3>צ'ק בלבד</td></tr>
    <tr><td>מספר מסמך:</td><td>101</td><td>מס אצל הלקוח:</td><td>PO-77</td></tr>
    <tr><td>משלח:</td><td>שליח מהיר</td><td>תאריך:</td><td>04/03/2006</td></tr>
   </table>
  </td>
 </tr>
</table>
)");
    EXPECT_EQ(label(Classic, 101, 2, {}, true, true, sender({{0, "נורבק בע\"מ"}, {1, "תל אביב"}, {2, "הברזל"}, {7, "03-1234567"}})),
              expected);
}

TEST_F(Log, ClassicPalletWithNullAndBlankFieldsNoSenderNoBarcode)
{
    doc(102, {{"Plates", true}, {"Packs", 12}, {"Zip", u"5"_s}, {"Mobile", QString()}, {"Contact", u"?"_s},
              {"Remarks", u"?"_s}, {"CargoDetails", u"?"_s}, {"TrnspCode", 9}, {"PrintDate", QVariant()}});
    const QStringList expected = block(R"(
<table width='100%' height='100%' border='0' cellpadding='0' cellspacing='0' dir='rtl'>
 <tr>
  <td colspan=2>
   <table width='100%' border='0' cellpadding='1' cellspacing='0' dir='rtl'>
    <tr><td>שם נמען:</td><td class=Ttl3>&nbsp;</td></tr>
    <tr><td>רחוב:</td><td class=Ttl3>&nbsp;</td></tr>
   </table>
  </td>
 </tr>
 <tr><td colspan=2><hr noshade color='black' size='2'></td></tr>
 <tr>
  <td colspan=2>
   <table width='100%' border='0' cellpadding='1' cellspacing='1' dir='rtl'>
    <tr><td width='30%' class=Ttl3>משטח:</td><td width='20%' class=Ttl3>1</td><td width='30%' class=Ttl3>חבילות במשטח:</td><td width='20%' class=Ttl3>12</td></tr>
    <tr><td>מספר מסמך:</td><td>102</td><td>מס אצל הלקוח:</td><td>&nbsp;</td></tr>
    <tr><td>משלח:</td><td>&nbsp;</td><td>תאריך:</td><td></td></tr>
   </table>
  </td>
 </tr>
</table>
)");
    EXPECT_EQ(label(Classic, 102, 1, {}, false, false), expected);
}

TEST_F(Log, ClassicSenderBlockLogoStandsForTheNameAndAbsentDetailsAreLeftOut)
{
    fullDoc(103);
    const QStringList withLogo = label(Classic, 103, 1, u"/srv/O'Brien/logo.jpg"_s, true, false, sender({{0, "נורבק"}, {8, "דחוף"}}));
    EXPECT_TRUE(containsRun(withLogo, block(R"(
   <table width='100%' border='0' cellpadding='1' cellspacing='0' dir='rtl'>
    <tr><td>שם השולח:</td><td><img src='/srv/O&#39;Brien/logo.jpg' border='0'></td></tr>
    <tr><td class=Ttl1>הערות:</td><td class=Ttl1>דחוף</td></tr>
 <tr><td colspan=2><hr noshade color='black' size='2'></td></tr>
    <tr>
     <td>שם נמען:</td>)")));
    EXPECT_FALSE(joined(withLogo).contains(u"נורבק"_s)) << "the logo replaces the name";

    // Without a logo and without a name the block holds only what is there.
    EXPECT_TRUE(containsRun(label(Classic, 103, 1, {}, true, false, sender({{8, "דחוף"}})), block(R"(
   <table width='100%' border='0' cellpadding='1' cellspacing='0' dir='rtl'>
    <tr>
     <td class=Ttl1>הערות:</td>)")));
}

TEST_F(Log, CashOnDeliveryWithoutAmountOrDateShowsOnlyThePaymentMethod)
{
    fullDoc(104, {{"CODValue", 0.0}, {"CODDate", QVariant()}, {"CODRemark", QVariant()}});
    EXPECT_TRUE(containsRun(label(Classic, 104, 1, {}, false, false), block(R"(
    <tr><td>צורת תשלום:</td><td colspan=3>גוביינא</td></tr>
    <tr>
     <td>מספר מסמך:</td>)")));
    EXPECT_TRUE(containsRun(label(Compact, 104, 1, {}, false, false), block(R"(
    <tr><td colspan='2'>צורת תשלום: גוביינא</td></tr>
    <tr>
     <td>מספר מסמך: 104</td>)")));
}

TEST_F(Log, ValuesNeverBecomeMarkupAndLinesOfFreeTextStayApart)
{
    fullDoc(105, {{"CustName", u"Cohen <Ltd> & Sons"_s}, {"Address1", u"הרצל 5\r\nדירה 3"_s},
                  {"Remarks", u"שורה 1\r\nשורה 2"_s}, {"CargoDetails", u"a<b\rc"_s}, {"CODRemark", u"x&y"_s}});
    const SenderDetails s = sender({{0, "A&B <Co>"}, {3, "5<6"}});
    for (Layout layout : {Classic, Compact}) {
        const QString all = joined(label(layout, 105, 1, {}, true, false, s));
        // CR becomes <br>, LF stays.
        for (const char *shown : {">Cohen &lt;Ltd&gt; &amp; Sons</td>", ">הרצל 5<br>\nדירה 3</td>",
                                  ">שורה 1<br>\nשורה 2</td>", ">a&lt;b<br>c</td>", "x&amp;y</td>", "A&amp;B &lt;Co&gt;</td>"})
            EXPECT_TRUE(all.contains(QString::fromUtf8(shown))) << shown;
        EXPECT_FALSE(all.contains(u"<Co>"_s));
        EXPECT_FALSE(all.contains(u"5<6"_s));
    }
}

TEST_F(Log, LabelFileIsWindows1255WithCarriageReturnLineFeed)
{
    fullDoc(106, {{"Address1", u"א\r\nב"_s}});
    const QByteArray bytes = layoutBytes(Classic, 106, 1, {}, false, false);
    // "רחוב:" in windows-1255, then the address: א, <br>, the kept LF, ב.
    EXPECT_TRUE(bytes.contains(QByteArray("    <tr>\r\n     <td>\xF8\xE7\xE5\xE1:</td>\r\n")));
    EXPECT_TRUE(bytes.contains(QByteArray("     <td class=Ttl3>\xE0<br>\n\xE1</td>\r\n")));
    EXPECT_TRUE(bytes.endsWith("</table>\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), bytes.count("\n") - 1) << "the one bare LF is the address's";
}

// ---- compact layout -------------------------------------------------------

TEST_F(Log, CompactLabelLineByLine)
{
    fullDoc(107, {{"Phone", QVariant()}, {"Mobile", u"0501234567"_s}, {"Remarks", QVariant()},
                  {"CargoDetails", QVariant()}, {"CODValue", 250.5}, {"CODDate", QVariant()}, {"CODRemark", QString()}});
    const SenderDetails s = sender({{0, "נורבק"}, {1, "תל אביב"}, {2, "הברזל"}, {7, "03-1234567"}, {8, "סניף ראשי"}});
    const QStringList expected = block(R"(
<table width='100%' height='100%' border='0' cellpadding='0' cellspacing='0' dir='rtl'>
 <tr><td class=BMPBar><img src='C:\Temp\nvbar02.bmp' width=166 height=60 border='0'>
</td></tr>
 <tr>
  <td>
   <table border='0'>
    <tr><td>שם השולח:</td><td class=Ttl1>נורבק</td></tr>
   </table>
  </td>
  <td align='left'>04/03/2006</td>
 </tr>
 <tr>
  <td colspan=1>
   <table border='0' cellpadding='1' cellspacing='0' dir='rtl'>
    <tr>
     <td class=Ttl1>
עיר:תל אביב | רחוב:הברזל |      </td>
    </tr>
    <tr>
     <td class=Ttl1>
טלפון:03-1234567 |      </td>
    </tr>
    <tr>
     <td class=Ttl1>
הערות:סניף ראשי
     </td>
    </tr>
   </table>
  </td>
  <td valign='middle'>
     <img src='/tmp/logo.gif' border='0'>
  </td>
 </tr>
 <tr><td colspan=2><hr noshade color='black' size='2'></td></tr>
 <tr><td colspan=2>
   <table width='100%' border='0' cellpadding='1' cellspacing='0' dir='rtl'>
    <tr><td>שם נמען:</td><td class=Ttl3>דני כהן</td></tr>
    <tr><td>רחוב:</td><td class=Ttl2>הרצל 5</td></tr>
    <tr><td>מיקוד:</td><td class=Ttl2>12345</td></tr>
    <tr><td>טלפונים:</td><td class=Ttl2>0501234567</td></tr>
    <tr><td>איש קשר:</td><td class=Ttl2>רות</td></tr>
   </table>
  </td>
 </tr>
 <tr><td colspan=2><hr noshade color='black' size='2'></td></tr>
 <tr>
  <td colspan=2>
   <table width='100%' border='0' cellpadding='1' cellspacing='1' dir='rtl'>
    <tr><td colspan='2' class=Ttl2>מס חבילה: 1 מתוך 3</td></tr>
    <tr><td colspan='2'>צורת תשלום: גוביינא</td></tr>
    <tr><td>סכום: 250.50 שח</td><td></td></tr>
    <tr><td>מספר מסמך: 107</td><td>מס אצל הלקוח: PO-77</td></tr>
   </table>
  </td>
 </tr>
</table>
)");
    EXPECT_EQ(label(Compact, 107, 1, u"/tmp/logo.gif"_s, true, true, s), expected);
}

TEST_F(Log, CompactWithoutSenderHasNoDateAndJoinsBothPhones)
{
    fullDoc(108, {{"Plates", true}, {"Packs", 12}, {"CODDate", QDateTime(QDate(2006, 4, 1), QTime(0, 0))}, {"CODValue", QVariant()}});
    const QStringList lines = label(Compact, 108, 1, u"/tmp/logo.gif"_s, false, false);
    EXPECT_FALSE(joined(lines).contains(u"04/03/2006"_s)) << "the date belongs to the sender block";
    EXPECT_FALSE(joined(lines).contains(u"logo.gif"_s));
    EXPECT_EQ(lines.mid(0, 3), block(R"(
<table width='100%' height='100%' border='0' cellpadding='0' cellspacing='0' dir='rtl'>
 <tr><td colspan=2>
   <table width='100%' border='0' cellpadding='1' cellspacing='0' dir='rtl'>)"));
    EXPECT_TRUE(lines.contains(u"     <td class=Ttl2>03-5551234, 050-1234567</td>"_s));
    EXPECT_TRUE(lines.contains(u"     <td colspan='2' class=Ttl2>משטח: 1 חבילות במשטח: 12</td>"_s));
    EXPECT_TRUE(containsRun(lines, block("    <tr><td></td><td>תאריך לתשלום: 01/04/2006</td></tr>")));
}

TEST_F(Log, CompactOneCharacterPhoneIsNotGluedToTheMobile)
{
    fullDoc(109, {{"Phone", u"-"_s}, {"Mobile", u"0501234567"_s}});
    EXPECT_TRUE(label(Compact, 109, 1, {}, false, false).contains(u"     <td class=Ttl2>0501234567</td>"_s));
    fullDoc(110, {{"Phone", u"-"_s}, {"Mobile", QVariant()}});
    EXPECT_FALSE(joined(label(Compact, 110, 1, {}, false, false)).contains(u"טלפונים"_s));
}

TEST_F(Log, CompactSenderWithoutDetailsKeepsItsFrame)
{
    fullDoc(111);
    EXPECT_TRUE(containsRun(label(Compact, 111, 1, {}, true, false, sender({})), block(R"(
 <tr>
  <td>
  </td>
  <td align='left'>04/03/2006</td>
 </tr>
 <tr>
  <td colspan=1>
   <table border='0' cellpadding='1' cellspacing='0' dir='rtl'>
    <tr>
     <td class=Ttl1>
     </td>
    </tr>
    <tr>
     <td class=Ttl1>
     </td>
    </tr>
   </table>
  </td>
  <td valign='middle'>
  </td>
 </tr>)")));
}

// ---- the page ---------------------------------------------------------------

const char *const PageHead = R"(
<HTML>
<!-- saved from url=(0014)about:internet -->
<HEAD>
<TITLE>Norvak Information Systems</TITLE>
<meta http-equiv='Content-Type' content='text/html; charset=windows-1255'>
<style>
       .Ttl1 {font-family: Arial; font-size : %1pt; color: black; text-align: right; font-weight : bold}
       .Ttl2 {font-family: Arial; font-size : 12pt; color: black; text-align: right; font-weight : bold}
       .Ttl3 {font-family: Arial; font-size : %2pt; color: black; text-align: right; font-weight : bold}
       .Ttl4 {font-family: Arial; font-size : 12pt; color: black; text-align: center; font-weight : bold}
       .UPSCode {font-family: Arial; font-size : 12pt; font-weight : bold; color: black; text-align: center}
       .BMPBar {text-align: center}
       TD {font-family: Arial; font-size : 10pt; color: black; text-align: right; font-weight : 600}
       TR {vertical-align: top}
</style>
</HEAD>
<BODY
 BGCOLOR='#FFFFFF' TEXT='#000000' LINK='#0000FF' VLINK='#800080'>
)";

QStringList head(const char *s1, const char *s3, bool onload)
{
    QStringList h = block(PageHead);
    h.replaceInStrings(u"%1pt"_s, QString::fromLatin1(s1) + u"pt"_s);
    h.replaceInStrings(u"%2pt"_s, QString::fromLatin1(s3) + u"pt"_s);
    if (onload)
        h.insert(h.size() - 1, u" onload='window.print()'"_s);
    return h;
}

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
        page = temp + u"\\"_s + LabelPageName;
        panel.fontSize1 = u"11"_s;
        panel.fontSize3 = u"14"_s;
        panel.sender = sender({{0, "נורבק"}});
    }
    void run(const char *ref, qint16 format, bool showBarcode, bool showSender = false, bool autoPrint = true,
             qint16 docType = 8)
    {
        CreateHTMLLabels(page, log, QString::fromLatin1(ref), docType, temp, format, showSender, showBarcode, autoPrint,
                         panel, [this](const QString &t) { said << t; });
    }
    QStringList pageLines() { return linesOf(test::readBytes(fs::nativePath(page))); }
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
        run("999", 0, c.barcodeAndAutoPrint, false, c.barcodeAndAutoPrint);
        EXPECT_EQ(pageLines(), head(c.shown1, c.shown3, !c.barcodeAndAutoPrint)) << "no label, no closing tags";
        EXPECT_TRUE(said.isEmpty());
        EXPECT_EQ(filesInTemp(), QStringList{LabelPageName});
    }
}

TEST_F(Page, EachParcelGetsItsCodeAndPicture)
{
    doc(201, {{"Packs", 2}});
    localdb::UpdateShipNum(log, u"201"_s, 8, ui); // already numbered: left as it is
    run("201", 0, true);
    const QStringList lines = pageLines();
    EXPECT_TRUE(lines.contains(u" <tr><td class=BMPBar colspan=2><img src='"_s + temp +
                               u"\\nvbar01.bmp' width=166 height=60 border='0'>"_s));
    EXPECT_TRUE(lines.contains(codeLine(u"5000-01"_s)));
    EXPECT_TRUE(lines.contains(codeLine(u"5000-02"_s)));
    EXPECT_EQ(lines.mid(lines.size() - 3), QStringList({u"</table>"_s, u"</BODY>"_s, u"</HTML>"_s}));
    EXPECT_EQ(lines.mid(0, head("11", "14", false).size()), head("11", "14", false));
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

TEST_F(Page, HundredParcelsOfTheLongestNumberScanBackWithTwoAndThreeDigitSuffixes)
{
    doc(203, {{"Packs", 100}, {"UPSNum", 999999999999999.0}, {"UPSCode", u"999999999999999-01"_s}});
    run("203", 0, true);
    QStringList codes, files;
    for (int i = 1; i <= 100; ++i) {
        codes << u"999999999999999-%1"_s.arg(i, 2, 10, QChar(u'0'));
        files << bmp(i);
    }
    EXPECT_TRUE(QFile::exists(temp + u"/nvbar100.bmp"_s));
    EXPECT_EQ(scan(files), codes);
    EXPECT_TRUE(pageLines().contains(codeLine(u"999999999999999-100"_s)));
}

TEST_F(Page, PalletGetsOneLabel)
{
    doc(204, {{"Plates", true}, {"Packs", 12}});
    run("204", -1, true);
    const QStringList lines = pageLines();
    EXPECT_EQ(lines.count(u"</table>"_s), 1);
    EXPECT_TRUE(lines.contains(codeLine(u"5000-01"_s))) << "nothing chosen is the classic layout";
    EXPECT_TRUE(lines.contains(u"     <td width='20%' class=Ttl3>12</td>"_s));
    EXPECT_EQ(scan({bmp(1)}), QStringList{u"5000-01"_s});
    EXPECT_FALSE(QFile::exists(bmp(2)));
}

TEST_F(Page, LayoutIndexChoosesTheWriterAndAnUnknownOneWritesNoLabel)
{
    doc(205, {{"Packs", 2}});
    run("205", 1, false);
    const QStringList lines = pageLines();
    EXPECT_TRUE(lines.contains(u"     <td colspan='2' class=Ttl2>מס חבילה: 2 מתוך 2</td>"_s));
    EXPECT_EQ(lines.count(u"</table>"_s), 2);

    said.clear();
    run("205", 2, true);
    EXPECT_EQ(pageLines(), head("11", "14", false) + QStringList({u"</BODY>"_s, u"</HTML>"_s}));
    EXPECT_EQ(said, QStringList({SayPage, SayPage}));
    EXPECT_EQ(filesInTemp(), QStringList{LabelPageName});
}

TEST_F(Page, LogoIsUsedOnlyWhenItsFileExists)
{
    doc(206);
    panel.logo = dir.path() + u"/missing.jpg"_s;
    run("206", 0, false, true);
    EXPECT_TRUE(pageLines().contains(u"     <td class=Ttl1>נורבק</td>"_s));

    panel.logo = dir.path() + u"/logo.jpg"_s;
    test::writeBytes(panel.logo, "jpeg");
    run("206", 0, false, true);
    EXPECT_TRUE(pageLines().contains(u"     <td><img src='"_s + panel.logo + u"' border='0'></td>"_s));
}

TEST_F(Page, SecondDocumentOnThePageNeverOverwritesTheFirstsPictures)
{
    doc(207, {{"Packs", 2}});
    doc(207, {{"WizFileID", 13}, {"UPSNum", 6000.0}, {"UPSCode", u"6000-01"_s}});
    run("207", 0, true, false, true, 0);
    QStringList codes = scan({bmp(1), bmp(2), bmp(3)});
    codes.sort();
    EXPECT_EQ(codes, QStringList({u"5000-01"_s, u"5000-02"_s, u"6000-01"_s}));
}

TEST_F(Page, PackageCodesRefuseUnnumberedAndOddNumbers)
{
    EXPECT_EQ(test::caught([] { PackageCode(QVariant(), QVariant(), 1, u"9"_s); }).number(), err::InvalidPropertyValue);
    EXPECT_NE(test::caught([] { PackageCode(1e15, u"1e15-01"_s, 2, {}); }).number(), 0) << "more than 15 digits";
    EXPECT_NE(test::caught([] { PackageCode(50.5, u"50.5-01"_s, 2, {}); }).number(), 0);
}

TEST_F(Page, FailedBuildLeavesNoPageThatLooksWhole)
{
    doc(301, {{"UPSNum", QVariant()}, {"UPSCode", QVariant()}});
    test::writeBytes(fs::nativePath(page), "<HTML>an earlier run's labels</HTML>");
    const Error e = test::caught([&] { run("301", 0, true); });
    EXPECT_EQ(e.number(), err::InvalidPropertyValue);
    EXPECT_TRUE(e.description().contains(u"301"_s)) << e.what();
    EXPECT_TRUE(filesInTemp().isEmpty()) << joined(filesInTemp()).toStdString();

    // A picture that cannot be written: the run stops at once, nothing stays.
    doc(302, {{"Packs", 3}});
    said.clear();
    const QString good = temp;
    temp = dir.path() + u"/no such folder"_s;
    const Error pic = test::caught([&] { run("302", 0, true); });
    temp = good;
    EXPECT_EQ(pic.number(), 75) << pic.what();
    EXPECT_EQ(said, QStringList{SayBarcode}) << "no retry";
    EXPECT_TRUE(filesInTemp().isEmpty());

    EXPECT_EQ(test::caught([&] { run("302 Or 1=1", 0, false); }).number(), err::TypeMismatch);
    EXPECT_TRUE(filesInTemp().isEmpty());
}

// ---- byte for byte as written before the PDF learned vector bars -----------

// The page (its folder written as "T") and its pictures, hashed, for
// documents of every kind of content.
struct AsWritten {
    const char *name;
    QVariantMap fields;
    qint16 format;
    const char *pageSha1, *picturesSha1;
};

TEST_F(Page, PageAndPicturesStayByteForByteAsWritten)
{
    const AsWritten cases[] = {
        {"hebrew-quotes-crlf", {{"CustName", u"דני \"כהן\" & בנו'"_s}, {"Address1", u"הרצל 5\r\nדירה 3"_s},
                                {"Remarks", u"<b>שורה</b>\r\nשנייה"_s}, {"Packs", 2}}, 0,
         "7f6e268040166123187e8fd6dc4f3fd174d6fb52", "455b558c6bbfe49f875b45f0a9a21ada139861fd"},
        {"nulls-compact", {{"CustName", QVariant()}, {"Phone", QVariant()}, {"NumAtCard", QVariant()},
                           {"PrintDate", QVariant()}, {"Packs", 1}}, 1,
         "b863100c4e319959abc18a9a8ed844dafa332d8c", "ffa1884aa6f98d7138c6ea27fa8a7dc000b70b56"},
        {"hundred", {{"Packs", 100}, {"UPSNum", 999999999999999.0}, {"UPSCode", u"999999999999999-01"_s}}, 0,
         "8be45cfc0454a0859035246a6befd24a3fc9028b", "d035666179be11807f6e92fac579cd1888dca9bb"},
    };
    panel.sender = sender({{0, "נורבק \"בע\"מ\""}, {2, "הברזל 3\r\nב"}});
    int ref = 400;
    for (const AsWritten &c : cases) {
        SCOPED_TRACE(c.name);
        fullDoc(++ref, c.fields);
        run(QByteArray::number(ref).constData(), c.format, true, true);
        QByteArray pageBytes = test::readBytes(fs::nativePath(page));
        pageBytes.replace(temp.toLocal8Bit(), "T");
        QCryptographicHash pictures(QCryptographicHash::Sha1);
        for (const QString &f : filesInTemp())
            if (f.startsWith(u"nvbar"_s))
                pictures.addData(test::readBytes(temp + u'/' + f));
        EXPECT_EQ(QCryptographicHash::hash(pageBytes, QCryptographicHash::Sha1).toHex(), c.pageSha1);
        EXPECT_EQ(pictures.result().toHex(), c.picturesSha1);
        for (const QString &f : filesInTemp())
            QFile::remove(temp + u'/' + f);
    }
}

// ---- the PDF a label printer gets -------------------------------------------

TEST_F(Page, HundredLabelsScanFromThePdfAtEveryPrinterResolutionWithoutLossyPictures)
{
    doc(501, {{"Packs", 100}, {"UPSNum", 123456789012345.0}, {"UPSCode", u"123456789012345-01"_s}});
    run("501", 0, true);
    QStringList codes;
    for (int i = 1; i <= 100; ++i)
        codes << u"123456789012345-%1"_s.arg(i, 2, 10, QChar(u'0'));
    for (int dpi : {203, 300, 600}) {
        SCOPED_TRACE(dpi);
        const QString pdf = dir.path() + u"/labels%1.pdf"_s.arg(dpi);
        page::writePdf(page, pdf, page::Paper{101.6, 152.4, dpi});
        EXPECT_FALSE(test::runTool(u"pdfimages"_s, {u"-list"_s, pdf}).contains(u"jpeg"_s)) << "no DCT picture";
        const QString out = dir.path() + u"/r%1"_s.arg(dpi);
        ASSERT_TRUE(QDir().mkpath(out));
        test::runTool(u"pdftoppm"_s, {u"-mono"_s, u"-r"_s, QString::number(dpi), pdf, out + u"/p"_s}, 300000);
        QStringList sheets;
        for (const QString &f : QDir(out).entryList(QDir::Files, QDir::Name))
            sheets << out + u'/' + f;
        ASSERT_EQ(sheets.size(), 100);
        EXPECT_EQ(scan(sheets), codes);
    }
}

TEST_F(Page, EachStockIsThePageSizeOfThePdfWithoutAPrinterMedia)
{
    doc(502);
    run("502", 1, true);
    EXPECT_EQ(LabelStockNames().size(), 4);
    static const QRegularExpression size(u"Page size:\\s+([\\d.]+) x ([\\d.]+)"_s);
    for (LabelStock stock : {LabelStock::Inch4x6, LabelStock::Mm100x150, LabelStock::Mm100x100, LabelStock::A6}) {
        const QSizeF mm = LabelStockSizeMm(stock);
        const QString pdf = dir.path() + u"/stock.pdf"_s;
        page::writePdf(page, pdf, page::labelPaperFor(QString(), mm.width(), mm.height()));
        const auto m = size.match(test::runTool(u"pdfinfo"_s, {pdf}));
        ASSERT_TRUE(m.hasMatch());
        EXPECT_NEAR(m.captured(1).toDouble() * 25.4 / 72, mm.width(), 0.5) << int(stock);
        EXPECT_NEAR(m.captured(2).toDouble() * 25.4 / 72, mm.height(), 0.5) << int(stock);
        EXPECT_EQ(test::pdfPages(pdf), 1);
    }
    EXPECT_TRUE(page::isLabelSize(101.6, 203.2));
    EXPECT_FALSE(page::isLabelSize(210, 297)) << "A4 is no label stock";
}

namespace {

// A sheet drawn at 203 dpi on 4x6 stock, as the PDF draws it.
QImage drawnAt203(page::PageDocument &doc)
{
    constexpr double Dpi = 203;
    QImage image(812, 1218, QImage::Format_Grayscale8);
    image.setDotsPerMeterX(int(Dpi / 0.0254));
    image.setDotsPerMeterY(int(Dpi / 0.0254));
    image.fill(Qt::white);
    QPainter p(&image);
    p.translate(page::marginMm(page::Layout::Sheets) / 25.4 * Dpi, page::marginMm(page::Layout::Sheets) / 25.4 * Dpi);
    p.scale(Dpi / 96, Dpi / 96);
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
    const page::DotGrid grid{203, {}, 812};
    // Each layout: a hundred labels of one document, then two documents on
    // one page, back and forth between labels already drawn.
    for (auto [ref, type, sheets] : {std::tuple{"601", 8, std::vector{0, 1, 9, 99, 0}}, {"602", 0, {0, 1, 2, 1, 0}}})
        for (qint16 format : {0, 1}) {
            SCOPED_TRACE(testing::Message() << ref << " layout " << format);
            run(ref, format, true, true, true, qint16(type));
            const QString html = fromWindows1255(test::readBytes(fs::nativePath(page)));
            page::SheetRun once(page, html, width, grid);
            for (int i : sheets) {
                const auto afresh = page::sheetDocument(page, page::pageSheets(html)[i], width);
                afresh->drawBarsOn(grid);
                EXPECT_TRUE(drawnAt203(once.sheet(i)) == drawnAt203(*afresh)) << "label " << i + 1;
            }
        }
}
