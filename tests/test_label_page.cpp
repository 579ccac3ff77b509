// The label page on real log files: every line of both layouts as the
// printer's browser gets it, the page head, parcel codes and their barcode
// pictures, and what a failed build leaves behind (nothing).

#include "Caught.h"
#include "LabelDesk.h"
#include "TestSupport.h"
#include "ToolRun.h"
#include "labels/LabelPage.h"
#include "localdb/LogFile.h"
#include "localdb/Numbering.h"
#include "localdb/Queries.h"
#include "platform/FileSystem.h"

#include <QDateTime>

using namespace nv;
using namespace nv::labels;

namespace {

const QDateTime Printed(QDate(2006, 3, 4), QTime(10, 20));
const QString Bitmap = QStringLiteral("C:\\Temp\\nvbar02.bmp");

// The lines of a literal block; the first line break only opens the block.
QStringList block(const char *text)
{
    QString t = QString::fromUtf8(text);
    if (t.startsWith(QLatin1Char('\n')))
        t.remove(0, 1);
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t.split(QLatin1Char('\n'));
}

// Lines of a written file split at CR LF only; a bare LF stays inside.
QStringList linesOf(const QByteArray &bytes)
{
    QString t = fromWindows1255(bytes);
    EXPECT_TRUE(t.endsWith(QStringLiteral("\r\n"))) << "the last line is ended too";
    t.chop(2);
    return t.split(QStringLiteral("\r\n"));
}

bool containsRun(const QStringList &all, const QStringList &run)
{
    for (int i = 0; i + run.size() <= all.size(); ++i)
        if (all.mid(i, run.size()) == run)
            return true;
    return false;
}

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
        carrier(3, QStringLiteral("שליח מהיר"), 5000);
    }

    void carrier(int code, const QString &name, double from)
    {
        test::addRow(log, QStringLiteral("tCarrier"),
                     {{QStringLiteral("TrnspCode"), code},
                      {QStringLiteral("TrnspName"), name},
                      {QStringLiteral("FromShipNum"), from},
                      {QStringLiteral("ToShipNum"), from + 1000},
                      {QStringLiteral("FromFileNum"), 1}});
    }

    // A numbered document of type 8; `fields` overrides the defaults, an
    // invalid QVariant stores Null.
    void doc(int ref, const QVariantMap &fields = {})
    {
        QVariantMap v{{QStringLiteral("WizFileID"), 8},
                      {QStringLiteral("Reference1"), ref},
                      {QStringLiteral("TrnspCode"), 3},
                      {QStringLiteral("UPSNum"), 5000.0},
                      {QStringLiteral("UPSCode"), QStringLiteral("5000-01")},
                      {QStringLiteral("ToUPSNum"), 5000.0},
                      {QStringLiteral("PrintDate"), Printed},
                      {QStringLiteral("Packs"), 1},
                      {QStringLiteral("Plates"), false},
                      {QStringLiteral("CODType"), false}};
        for (auto it = fields.begin(); it != fields.end(); ++it)
            v[it.key()] = it.value();
        test::addRow(log, QStringLiteral("tDocs"), v);
    }

    // The fully filled document most labels are made of.
    void fullDoc(int ref, const QVariantMap &more = {})
    {
        QVariantMap v{{QStringLiteral("CustName"), QStringLiteral("דני כהן")},
                      {QStringLiteral("Address1"), QStringLiteral("הרצל 5")},
                      {QStringLiteral("Zip"), QStringLiteral("12345")},
                      {QStringLiteral("Phone"), QStringLiteral("03-5551234")},
                      {QStringLiteral("Mobile"), QStringLiteral("050-1234567")},
                      {QStringLiteral("Contact"), QStringLiteral("רות")},
                      {QStringLiteral("Remarks"), QStringLiteral("להשאיר ליד הדלת")},
                      {QStringLiteral("NumAtCard"), QStringLiteral("PO-77")},
                      {QStringLiteral("Packs"), 3},
                      {QStringLiteral("CargoDetails"), QStringLiteral("2 קרטונים")},
                      {QStringLiteral("CODType"), true},
                      {QStringLiteral("CODValue"), 1500.0},
                      {QStringLiteral("CODDate"), QDateTime(QDate(2006, 3, 4), QTime(0, 0))},
                      {QStringLiteral("CODRemark"), QStringLiteral("צ'ק בלבד")}};
        for (auto it = more.begin(); it != more.end(); ++it)
            v[it.key()] = it.value();
        doc(ref, v);
    }

    QByteArray layoutBytes(bool compact, int ref, int packNum, const QString &logo, bool showSender, bool showBarcode,
                           const SenderDetails &s, const QString &code = QStringLiteral("5000-02"))
    {
        db::Database d = db::Database::open(log);
        db::Recordset r = d.openRecordset(localdb::BuildSQL(QString::number(ref), 8), db::RecordsetType::Snapshot);
        EXPECT_FALSE(r.eof());
        const QString out = dir.path() + QStringLiteral("/label.htm");
        TextWriter w(out);
        (compact ? CreateHTMLLabelPage1 : CreateHTMLLabelPage)(w, r, code, Bitmap, packNum, logo, showSender,
                                                                showBarcode, s);
        w.close();
        return test::readBytes(out);
    }
    QStringList classic(int ref, int packNum, const QString &logo, bool showSender, bool showBarcode,
                        const SenderDetails &s = {})
    {
        return linesOf(layoutBytes(false, ref, packNum, logo, showSender, showBarcode, s));
    }
    QStringList compact(int ref, int packNum, const QString &logo, bool showSender, bool showBarcode,
                        const SenderDetails &s = {})
    {
        return linesOf(layoutBytes(true, ref, packNum, logo, showSender, showBarcode, s));
    }
};

} // namespace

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
    <tr>
     <td class=Ttl1>שם השולח:</td>
     <td class=Ttl1>נורבק בע"מ</td>
    </tr>
    <tr>
     <td class=Ttl1>עיר:</td>
     <td class=Ttl1>תל אביב</td>
    </tr>
    <tr>
     <td class=Ttl1>רחוב:</td>
     <td class=Ttl1>הברזל</td>
    </tr>
    <tr>
     <td class=Ttl1>טלפון:</td>
     <td class=Ttl1>03-1234567</td>
    </tr>
 <tr><td colspan=2><hr noshade color='black' size='2'></td></tr>
    <tr>
     <td>שם נמען:</td>
     <td class=Ttl3>דני כהן</td>
    </tr>
    <tr>
     <td>רחוב:</td>
     <td class=Ttl3>הרצל 5</td>
    </tr>
    <tr>
     <td>מיקוד:</td>
     <td class=Ttl3>12345</td>
    </tr>
    <tr>
     <td>טלפון:</td>
     <td class=Ttl3>03-5551234</td>
    </tr>
    <tr>
     <td>טלפון נייד:</td>
     <td class=Ttl3>050-1234567</td>
    </tr>
    <tr>
     <td>איש קשר:</td>
     <td class=Ttl3>רות</td>
    </tr>
    <tr>
     <td>הערות:</td>
     <td class=Ttl3>להשאיר ליד הדלת</td>
    </tr>
   </table>
  </td>
 </tr>
 <tr><td colspan=2><hr noshade color='black' size='2'></td></tr>
 <tr>
  <td colspan=2>
   <table width='100%' border='0' cellpadding='1' cellspacing='1' dir='rtl'>
    <tr>
     <td width='30%' class=Ttl3>מס חבילה:</td>
     <td width='20%' class=Ttl3>2</td>
     <td width='30%' class=Ttl3>מתוך:</td>
     <td width='20%' class=Ttl3>3</td>
    </tr>
    <tr>
     <td>פרטי משלוח:</td>
     <td colspan=3>2 קרטונים</td>
    </tr>
    <tr>
     <td>צורת תשלום:</td>
     <td colspan=3>גוביינא</td>
    </tr>
    <tr>
     <td>סכום:</td>
     <td>1500.00</td>
     <td colspan=2>שח</td>
    </tr>
    <tr>
     <td>תאריך לתשלום:</td>
     <td colspan=3>04/03/2006</td>
    </tr>
    <tr>
     <td>הערות:</td>
     <td colspan=3>צ'ק בלבד</td>
    </tr>
    <tr>
     <td>מספר מסמך:</td>
     <td>101</td>
     <td>מס אצל הלקוח:</td>
     <td>PO-77</td>
    </tr>
    <tr>
     <td>משלח:</td>
     <td>שליח מהיר</td>
     <td>תאריך:</td>
     <td>04/03/2006</td>
    </tr>
   </table>
  </td>
 </tr>
</table>
)");
    EXPECT_EQ(classic(101, 2, {}, true, true, sender({{0, "נורבק בע\"מ"}, {1, "תל אביב"}, {2, "הברזל"}, {7, "03-1234567"}})),
              expected);
}

TEST_F(Log, ClassicPalletWithNullAndBlankFieldsNoSenderNoBarcode)
{
    doc(102, {{QStringLiteral("Plates"), true},
              {QStringLiteral("Packs"), 12},
              {QStringLiteral("Zip"), QStringLiteral("5")},
              {QStringLiteral("Mobile"), QString()},
              {QStringLiteral("Contact"), QStringLiteral("?")},
              {QStringLiteral("Remarks"), QStringLiteral("?")},
              {QStringLiteral("CargoDetails"), QStringLiteral("?")},
              {QStringLiteral("TrnspCode"), 9},
              {QStringLiteral("PrintDate"), QVariant()}});
    const QStringList expected = block(R"(
<table width='100%' height='100%' border='0' cellpadding='0' cellspacing='0' dir='rtl'>
 <tr>
  <td colspan=2>
   <table width='100%' border='0' cellpadding='1' cellspacing='0' dir='rtl'>
    <tr>
     <td>שם נמען:</td>
     <td class=Ttl3>&nbsp;</td>
    </tr>
    <tr>
     <td>רחוב:</td>
     <td class=Ttl3>&nbsp;</td>
    </tr>
   </table>
  </td>
 </tr>
 <tr><td colspan=2><hr noshade color='black' size='2'></td></tr>
 <tr>
  <td colspan=2>
   <table width='100%' border='0' cellpadding='1' cellspacing='1' dir='rtl'>
    <tr>
     <td width='30%' class=Ttl3>משטח:</td>
     <td width='20%' class=Ttl3>1</td>
     <td width='30%' class=Ttl3>חבילות במשטח:</td>
     <td width='20%' class=Ttl3>12</td>
    </tr>
    <tr>
     <td>מספר מסמך:</td>
     <td>102</td>
     <td>מס אצל הלקוח:</td>
     <td>&nbsp;</td>
    </tr>
    <tr>
     <td>משלח:</td>
     <td>&nbsp;</td>
     <td>תאריך:</td>
     <td></td>
    </tr>
   </table>
  </td>
 </tr>
</table>
)");
    EXPECT_EQ(classic(102, 1, {}, false, false), expected);
}

TEST_F(Log, ClassicSenderBlockLogoStandsForTheNameAndAbsentDetailsAreLeftOut)
{
    fullDoc(103);
    const SenderDetails s = sender({{0, "נורבק"}, {8, "דחוף"}});
    const QStringList withLogo = classic(103, 1, QStringLiteral("/srv/O'Brien/logo.jpg"), true, false, s);
    EXPECT_TRUE(containsRun(withLogo, block(R"(
   <table width='100%' border='0' cellpadding='1' cellspacing='0' dir='rtl'>
    <tr>
     <td>שם השולח:</td>
     <td><img src='/srv/O&#39;Brien/logo.jpg' border='0'></td>
    </tr>
    <tr>
     <td class=Ttl1>הערות:</td>
     <td class=Ttl1>דחוף</td>
    </tr>
 <tr><td colspan=2><hr noshade color='black' size='2'></td></tr>
    <tr>
     <td>שם נמען:</td>)")));
    EXPECT_FALSE(withLogo.join(QLatin1Char('\n')).contains(QStringLiteral("נורבק"))) << "the logo replaces the name";

    // Without a logo and without a name the block holds only what is there.
    const QStringList noName = classic(103, 1, {}, true, false, sender({{8, "דחוף"}}));
    EXPECT_TRUE(containsRun(noName, block(R"(
   <table width='100%' border='0' cellpadding='1' cellspacing='0' dir='rtl'>
    <tr>
     <td class=Ttl1>הערות:</td>)")));
}

TEST_F(Log, CashOnDeliveryWithoutAmountOrDateShowsOnlyThePaymentMethod)
{
    fullDoc(104, {{QStringLiteral("CODValue"), 0.0}, {QStringLiteral("CODDate"), QVariant()},
                  {QStringLiteral("CODRemark"), QVariant()}});
    EXPECT_TRUE(containsRun(classic(104, 1, {}, false, false), block(R"(
    <tr>
     <td>צורת תשלום:</td>
     <td colspan=3>גוביינא</td>
    </tr>
    <tr>
     <td>מספר מסמך:</td>)")));
    EXPECT_TRUE(containsRun(compact(104, 1, {}, false, false), block(R"(
    <tr>
     <td colspan='2'>צורת תשלום: גוביינא</td>
    </tr>
    <tr>
     <td>מספר מסמך: 104</td>)")));
}

TEST_F(Log, ValuesNeverBecomeMarkupAndLinesOfFreeTextStayApart)
{
    fullDoc(105, {{QStringLiteral("CustName"), QStringLiteral("Cohen <Ltd> & Sons")},
                  {QStringLiteral("Address1"), QStringLiteral("הרצל 5\r\nדירה 3")},
                  {QStringLiteral("Remarks"), QStringLiteral("שורה 1\r\nשורה 2")},
                  {QStringLiteral("CargoDetails"), QStringLiteral("a<b\rc")},
                  {QStringLiteral("CODRemark"), QStringLiteral("x&y")}});
    const SenderDetails s = sender({{0, "A&B <Co>"}, {3, "5<6"}});
    for (const QStringList &label : {classic(105, 1, {}, true, false, s), compact(105, 1, {}, true, false, s)}) {
        const QString all = label.join(QLatin1Char('\n'));
        EXPECT_TRUE(all.contains(QStringLiteral(">Cohen &lt;Ltd&gt; &amp; Sons</td>")));
        EXPECT_TRUE(all.contains(QStringLiteral(">הרצל 5<br>\nדירה 3</td>"))) << "CR becomes <br>, LF stays";
        EXPECT_TRUE(all.contains(QStringLiteral(">שורה 1<br>\nשורה 2</td>")));
        EXPECT_TRUE(all.contains(QStringLiteral(">a&lt;b<br>c</td>")));
        EXPECT_TRUE(all.contains(QStringLiteral("x&amp;y</td>")));
        EXPECT_TRUE(all.contains(QStringLiteral("A&amp;B &lt;Co&gt;</td>")));
        EXPECT_FALSE(all.contains(QStringLiteral("<Co>")));
        EXPECT_FALSE(all.contains(QStringLiteral("5<6")));
    }
}

TEST_F(Log, LabelFileIsWindows1255WithCarriageReturnLineFeed)
{
    fullDoc(106, {{QStringLiteral("Address1"), QStringLiteral("א\r\nב")}});
    const QByteArray bytes = layoutBytes(false, 106, 1, {}, false, false, {});
    // "רחוב:" in windows-1255, then the address: א, <br>, the kept LF, ב.
    EXPECT_TRUE(bytes.contains(QByteArray("    <tr>\r\n     <td>\xF8\xE7\xE5\xE1:</td>\r\n")));
    EXPECT_TRUE(bytes.contains(QByteArray("     <td class=Ttl3>\xE0<br>\n\xE1</td>\r\n")));
    EXPECT_TRUE(bytes.endsWith("</table>\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), bytes.count("\n") - 1) << "the one bare LF is the address's";
}

// ---- compact layout -------------------------------------------------------

TEST_F(Log, CompactLabelLineByLine)
{
    fullDoc(107, {{QStringLiteral("Phone"), QVariant()},
                  {QStringLiteral("Mobile"), QStringLiteral("0501234567")},
                  {QStringLiteral("Remarks"), QVariant()},
                  {QStringLiteral("CargoDetails"), QVariant()},
                  {QStringLiteral("CODValue"), 250.5},
                  {QStringLiteral("CODDate"), QVariant()},
                  {QStringLiteral("CODRemark"), QString()}});
    const SenderDetails s = sender({{0, "נורבק"}, {1, "תל אביב"}, {2, "הברזל"}, {7, "03-1234567"}, {8, "סניף ראשי"}});
    const QStringList expected = block(R"(
<table width='100%' height='100%' border='0' cellpadding='0' cellspacing='0' dir='rtl'>
 <tr><td class=BMPBar><img src='C:\Temp\nvbar02.bmp' width=166 height=60 border='0'>
</td></tr>
 <tr>
  <td>
   <table border='0'>
    <tr>
     <td>שם השולח:</td>
     <td class=Ttl1>נורבק</td>
    </tr>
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
    <tr>
     <td>שם נמען:</td>
     <td class=Ttl3>דני כהן</td>
    </tr>
    <tr>
     <td>רחוב:</td>
     <td class=Ttl2>הרצל 5</td>
    </tr>
    <tr>
     <td>מיקוד:</td>
     <td class=Ttl2>12345</td>
    </tr>
    <tr>
     <td>טלפונים:</td>
     <td class=Ttl2>0501234567</td>
    </tr>
    <tr>
     <td>איש קשר:</td>
     <td class=Ttl2>רות</td>
    </tr>
   </table>
  </td>
 </tr>
 <tr><td colspan=2><hr noshade color='black' size='2'></td></tr>
 <tr>
  <td colspan=2>
   <table width='100%' border='0' cellpadding='1' cellspacing='1' dir='rtl'>
    <tr>
     <td colspan='2' class=Ttl2>מס חבילה: 1 מתוך 3</td>
    </tr>
    <tr>
     <td colspan='2'>צורת תשלום: גוביינא</td>
    </tr>
    <tr>
     <td>סכום: 250.50 שח</td>
     <td></td>
    </tr>
    <tr>
     <td>מספר מסמך: 107</td>
     <td>מס אצל הלקוח: PO-77</td>
    </tr>
   </table>
  </td>
 </tr>
</table>
)");
    EXPECT_EQ(compact(107, 1, QStringLiteral("/tmp/logo.gif"), true, true, s), expected);
}

TEST_F(Log, CompactWithoutSenderHasNoDateAndJoinsBothPhones)
{
    fullDoc(108, {{QStringLiteral("Plates"), true}, {QStringLiteral("Packs"), 12},
                  {QStringLiteral("CODDate"), QDateTime(QDate(2006, 4, 1), QTime(0, 0))},
                  {QStringLiteral("CODValue"), QVariant()}});
    const QStringList label = compact(108, 1, QStringLiteral("/tmp/logo.gif"), false, false);
    const QString all = label.join(QLatin1Char('\n'));
    EXPECT_FALSE(all.contains(QStringLiteral("04/03/2006"))) << "the date belongs to the sender block";
    EXPECT_FALSE(all.contains(QStringLiteral("logo.gif")));
    EXPECT_EQ(label.mid(0, 3), block(R"(
<table width='100%' height='100%' border='0' cellpadding='0' cellspacing='0' dir='rtl'>
 <tr><td colspan=2>
   <table width='100%' border='0' cellpadding='1' cellspacing='0' dir='rtl'>)"));
    EXPECT_TRUE(label.contains(QStringLiteral("     <td class=Ttl2>03-5551234, 050-1234567</td>")));
    EXPECT_TRUE(label.contains(QStringLiteral("     <td colspan='2' class=Ttl2>משטח: 1 חבילות במשטח: 12</td>")));
    EXPECT_TRUE(containsRun(label, block(R"(
    <tr>
     <td></td>
     <td>תאריך לתשלום: 01/04/2006</td>
    </tr>)")));
}

TEST_F(Log, CompactOneCharacterPhoneIsNotGluedToTheMobile)
{
    fullDoc(109, {{QStringLiteral("Phone"), QStringLiteral("-")}, {QStringLiteral("Mobile"), QStringLiteral("0501234567")}});
    EXPECT_TRUE(compact(109, 1, {}, false, false).contains(QStringLiteral("     <td class=Ttl2>0501234567</td>")));
    fullDoc(110, {{QStringLiteral("Phone"), QStringLiteral("-")}, {QStringLiteral("Mobile"), QVariant()}});
    EXPECT_FALSE(compact(110, 1, {}, false, false).join(QLatin1Char('\n')).contains(QStringLiteral("טלפונים")));
}

TEST_F(Log, CompactSenderWithoutDetailsKeepsItsFrame)
{
    fullDoc(111);
    const QStringList label = compact(111, 1, {}, true, false, sender({}));
    EXPECT_TRUE(containsRun(label, block(R"(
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

namespace {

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
    h.replaceInStrings(QStringLiteral("%1pt"), QString::fromLatin1(s1) + QStringLiteral("pt"));
    h.replaceInStrings(QStringLiteral("%2pt"), QString::fromLatin1(s3) + QStringLiteral("pt"));
    if (onload)
        h.insert(h.size() - 1, QStringLiteral(" onload='window.print()'"));
    return h;
}

struct Page : Log {
    QString page, temp;
    LabelPanel panel;
    QStringList said;

    void SetUp() override
    {
        Log::SetUp();
        temp = dir.path() + QStringLiteral("/tmp");
        ASSERT_TRUE(QDir().mkpath(temp));
        page = temp + QStringLiteral("\\") + LabelPageName;
        panel.fontSize1 = QStringLiteral("11");
        panel.fontSize3 = QStringLiteral("14");
        panel.sender = sender({{0, "נורבק"}});
    }
    void run(const QString &ref, qint16 format, bool showBarcode, bool showSender = false, bool autoPrint = true,
             qint16 docType = 8)
    {
        CreateHTMLLabels(page, log, ref, docType, temp, format, showSender, showBarcode, autoPrint, panel,
                         [this](const QString &t) { said << t; });
    }
    QStringList pageLines() { return linesOf(test::readBytes(fs::nativePath(page))); }
    QString bmp(int i) { return temp + QStringLiteral("/nvbar%1.bmp").arg(i, 2, 10, QLatin1Char('0')); }
    QStringList filesInTemp() { return QDir(temp).entryList(QDir::Files, QDir::Name); }
};

const QString SayBarcode = QStringLiteral("מכין תמונת ברקוד");
const QString SayPage = QStringLiteral("מכין דף מדבקות");

} // namespace

TEST_F(Page, HeadOnlyWhenTheDocumentIsNotInTheLog)
{
    panel.fontSize1 = QStringLiteral(" 12 ");
    panel.fontSize3 = QStringLiteral("16");
    run(QStringLiteral("999"), 0, true);
    EXPECT_EQ(pageLines(), head("12", "16", false)) << "no label, no closing tags";
    EXPECT_TRUE(said.isEmpty());
    EXPECT_EQ(filesInTemp(), QStringList{LabelPageName});
}

TEST_F(Page, FontSizesThatAreNoNumberFallBackAndOnlyAPageNobodyPrintsPrintsItself)
{
    for (const auto &[s1, s3] : {std::pair{"abc", ""}, std::pair{"0", "-3"}}) {
        panel.fontSize1 = QString::fromLatin1(s1);
        panel.fontSize3 = QString::fromLatin1(s3);
        run(QStringLiteral("999"), 0, false, false, false);
        EXPECT_EQ(pageLines(), head("11", "14", true)) << s1 << "/" << s3;
    }
}

TEST_F(Page, EachParcelGetsItsCodeAndPicture)
{
    doc(201, {{QStringLiteral("Packs"), 2}});
    localdb::UpdateShipNum(log, QStringLiteral("201"), 8, ui); // already numbered: left as it is
    run(QStringLiteral("201"), 0, true);
    const QStringList lines = pageLines();
    EXPECT_TRUE(lines.contains(QStringLiteral(" <tr><td class=BMPBar colspan=2><img src='") + temp +
                               QStringLiteral("\\nvbar01.bmp' width=166 height=60 border='0'>")));
    EXPECT_TRUE(lines.contains(QStringLiteral(" <tr><td class=UPSCode colspan=2>5000-01</td></tr>")));
    EXPECT_TRUE(lines.contains(QStringLiteral(" <tr><td class=UPSCode colspan=2>5000-02</td></tr>")));
    EXPECT_EQ(lines.mid(lines.size() - 3), QStringList({QStringLiteral("</table>"), QStringLiteral("</BODY>"),
                                                        QStringLiteral("</HTML>")}));
    EXPECT_EQ(lines.mid(0, head("11", "14", false).size()), head("11", "14", false));
    EXPECT_EQ(said, QStringList({SayBarcode, SayPage, SayBarcode, SayPage}));
    EXPECT_EQ(scan({bmp(1), bmp(2)}), QStringList({QStringLiteral("5000-01"), QStringLiteral("5000-02")}));
}

TEST_F(Page, BarcodeOffMakesNoPictures)
{
    doc(202, {{QStringLiteral("Packs"), 2}});
    run(QStringLiteral("202"), 0, false);
    EXPECT_EQ(said, QStringList({SayPage, SayPage}));
    EXPECT_EQ(filesInTemp(), QStringList{LabelPageName});
    EXPECT_FALSE(pageLines().join(QLatin1Char('\n')).contains(QStringLiteral("BMPBar colspan")));
}

TEST_F(Page, HundredParcelsOfTheLongestNumberScanBackWithTwoAndThreeDigitSuffixes)
{
    doc(203, {{QStringLiteral("Packs"), 100},
              {QStringLiteral("UPSNum"), 999999999999999.0},
              {QStringLiteral("UPSCode"), QStringLiteral("999999999999999-01")}});
    run(QStringLiteral("203"), 0, true);
    QStringList codes, files;
    for (int i = 1; i <= 100; ++i) {
        codes << QStringLiteral("999999999999999-%1").arg(i, 2, 10, QLatin1Char('0'));
        files << bmp(i);
    }
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("/nvbar100.bmp")));
    EXPECT_EQ(scan(files), codes);
    EXPECT_TRUE(pageLines().contains(QStringLiteral(" <tr><td class=UPSCode colspan=2>999999999999999-100</td></tr>")));
}

TEST_F(Page, PalletGetsOneLabel)
{
    doc(204, {{QStringLiteral("Plates"), true}, {QStringLiteral("Packs"), 12}});
    run(QStringLiteral("204"), -1, true);
    const QStringList lines = pageLines();
    EXPECT_EQ(lines.count(QStringLiteral("</table>")), 1);
    EXPECT_TRUE(lines.contains(QStringLiteral(" <tr><td class=UPSCode colspan=2>5000-01</td></tr>")))
        << "nothing chosen is the classic layout";
    EXPECT_TRUE(lines.contains(QStringLiteral("     <td width='20%' class=Ttl3>12</td>")));
    EXPECT_EQ(scan({bmp(1)}), QStringList{QStringLiteral("5000-01")});
    EXPECT_FALSE(QFile::exists(bmp(2)));
}

TEST_F(Page, LayoutIndexChoosesTheWriterAndAnUnknownOneWritesNoLabel)
{
    doc(205, {{QStringLiteral("Packs"), 2}});
    run(QStringLiteral("205"), 1, false);
    QStringList lines = pageLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("     <td colspan='2' class=Ttl2>מס חבילה: 2 מתוך 2</td>")));
    EXPECT_EQ(lines.count(QStringLiteral("</table>")), 2);

    said.clear();
    run(QStringLiteral("205"), 2, true);
    EXPECT_EQ(pageLines(), head("11", "14", false) + QStringList({QStringLiteral("</BODY>"), QStringLiteral("</HTML>")}));
    EXPECT_EQ(said, QStringList({SayPage, SayPage}));
    EXPECT_EQ(filesInTemp(), QStringList{LabelPageName});
}

TEST_F(Page, LogoIsUsedOnlyWhenItsFileExists)
{
    doc(206);
    panel.logo = dir.path() + QStringLiteral("/missing.jpg");
    run(QStringLiteral("206"), 0, false, true);
    EXPECT_TRUE(pageLines().contains(QStringLiteral("     <td class=Ttl1>נורבק</td>")));

    panel.logo = dir.path() + QStringLiteral("/logo.jpg");
    test::writeBytes(panel.logo, "jpeg");
    run(QStringLiteral("206"), 0, false, true);
    EXPECT_TRUE(pageLines().contains(QStringLiteral("     <td><img src='") + panel.logo + QStringLiteral("' border='0'></td>")));
}

TEST_F(Page, SecondDocumentOnThePageNeverOverwritesTheFirstsPictures)
{
    doc(207, {{QStringLiteral("Packs"), 2}});
    doc(207, {{QStringLiteral("WizFileID"), 13}, {QStringLiteral("UPSNum"), 6000.0},
              {QStringLiteral("UPSCode"), QStringLiteral("6000-01")}});
    run(QStringLiteral("207"), 0, true, false, true, 0);
    const QStringList codes = scan({bmp(1), bmp(2), bmp(3)});
    EXPECT_EQ(codes.size(), 3);
    EXPECT_TRUE(codes.contains(QStringLiteral("6000-01")));
    EXPECT_TRUE(codes.contains(QStringLiteral("5000-02")));
    EXPECT_TRUE(codes.contains(QStringLiteral("5000-01")));
}

TEST_F(Page, PackageCodesRefuseUnnumberedAndOddNumbers)
{
    EXPECT_EQ(test::caught([] { PackageCode(QVariant(), QVariant(), 1, QStringLiteral("9")); }).number(),
              err::InvalidPropertyValue);
    EXPECT_NE(test::caught([] { PackageCode(1e15, QStringLiteral("1e15-01"), 2, {}); }).number(), 0)
        << "more than 15 digits";
    EXPECT_NE(test::caught([] { PackageCode(50.5, QStringLiteral("50.5-01"), 2, {}); }).number(), 0);
}

TEST_F(Page, FailedBuildLeavesNoPageThatLooksWhole)
{
    doc(301, {{QStringLiteral("UPSNum"), QVariant()}, {QStringLiteral("UPSCode"), QVariant()}});
    test::writeBytes(fs::nativePath(page), "<HTML>an earlier run's labels</HTML>");
    const Error e = test::caught([&] { run(QStringLiteral("301"), 0, true); });
    EXPECT_EQ(e.number(), err::InvalidPropertyValue);
    EXPECT_TRUE(e.description().contains(QStringLiteral("301"))) << e.what();
    EXPECT_TRUE(filesInTemp().isEmpty()) << filesInTemp().join(QLatin1Char(' ')).toStdString();

    // A picture that cannot be written: the run stops at once, nothing stays.
    doc(302, {{QStringLiteral("Packs"), 3}});
    said.clear();
    const QString good = temp;
    temp = dir.path() + QStringLiteral("/no such folder");
    const Error pic = test::caught([&] { run(QStringLiteral("302"), 0, true); });
    temp = good;
    EXPECT_EQ(pic.number(), 75) << pic.what();
    EXPECT_EQ(said, QStringList{SayBarcode}) << "no retry";
    EXPECT_TRUE(filesInTemp().isEmpty());

    const Error ref = test::caught([&] { run(QStringLiteral("302 Or 1=1"), 0, false); });
    EXPECT_EQ(ref.number(), err::TypeMismatch);
    EXPECT_TRUE(filesInTemp().isEmpty());
}
