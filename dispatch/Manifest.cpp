/*
 * Builds a carrier's manifest in two forms, an HTML page and a CSV file, as two FileBuilder
 * classes handed to BuildFile. Each supplies a header, one line per row (returning false skips the
 * row), and a footer that receives the row count. Every cell writer comes in two overloads. The
 * Field overload tries the typed readers first (whole, number, day, flag, text as UTF-8). Anything
 * they cannot read falls back to the QVariant overload on the field's value, which must write the
 * same bytes. CSV cells that a spreadsheet would evaluate get a leading apostrophe.
 */
#include "dispatch/Manifest.h"

#include "common/FieldHelpers.h"
#include "platform/TextFile.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <climits>

namespace nv::dispatch {

namespace {

// Line end used throughout the HTML page text.
const QString Eol = QStringLiteral("\r\n");

// Hebrew written on every row, in windows-1255 once.
const QByteArray &yes()
{
    // A function-local static, so the encoding runs once, on the first call.
    static const QByteArray b = toWindows1255(QStringLiteral("כן"));
    return b;
}
const QByteArray &no()
{
    static const QByteArray b = toWindows1255(QStringLiteral("לא"));
    return b;
}

// Null, or a value whose toBool is false, writes the second word. For example, an int 0 writes
// no().
void plates(RowBytes &out, const QVariant &v) { out.raw(!IsNull(v) && v.toBool() ? yes() : no()); }

// Order: Null writes no(); then a flag the field reads directly; anything else takes the QVariant
// road through the value's toBool.
void plates(RowBytes &out, const Field &f)
{
    bool b = false;
    if (f.isNull())
        out.raw(no());
    else if (f.flag(b))
        out.raw(b ? yes() : no());
    else
        plates(out, f.value());
}

// "0.00"; Null gives nothing.
void amount(RowBytes &out, const QVariant &v)
{
    // The value goes through Field2Num and is always printed with two decimals, so 12.5 becomes
    // "12.50".
    if (!IsNull(v))
        out.text(QString::number(Field2Num(v), 'f', 2));
}

// A number the field reads directly is printed at once. Null writes nothing, and any other field
// is printed from its value.
void amount(RowBytes &out, const Field &f)
{
    double x = 0;
    if (f.number(x))
        out.text(QString::number(x, 'f', 2));
    else if (!f.isNull())
        amount(out, f.value());
}

// Expects n in 0..99 and always writes two characters, so 7 gives "07" and year 2024 % 100 gives
// "24".
void twoDigits(RowBytes &out, int n)
{
    out.raw(char('0' + n / 10));
    out.raw(char('0' + n % 10));
}

// "dd/mm/yy"; Null gives nothing.
void shortDate(RowBytes &out, const QVariant &v)
{
    if (IsNull(v))
        return;
    const QDate d = v.toDateTime().date();
    // Only a QDateTime whose year is in 0..9999 takes the byte path, which keeps year % 100 within
    // twoDigits' range. Every other type or year is formatted by Qt with the same dd/MM/yy
    // pattern.
    if (v.typeId() != QMetaType::QDateTime || d.year() < 0 || d.year() > 9999) {
        out.text(v.toDateTime().toString(QStringLiteral("dd/MM/yy")));
        return;
    }
    twoDigits(out, d.day());
    out.raw('/');
    twoDigits(out, d.month());
    out.raw('/');
    twoDigits(out, d.year() % 100);
}

// A date the field reads directly is written byte by byte; a non-Null field that is not one goes
// through its value, and Null writes nothing.
void shortDate(RowBytes &out, const Field &f)
{
    QDate d;
    if (!f.day(d)) {
        if (!f.isNull())
            shortDate(out, f.value());
        return;
    }
    twoDigits(out, d.day());
    out.raw('/');
    twoDigits(out, d.month());
    out.raw('/');
    twoDigits(out, d.year() % 100);
}

bool isPlaceholder(Utf8 t) { return t.bytes.size() == 1 && t.bytes[0] == '?'; }

// The import writes "?" into free-text fields the ERP left empty; like every
// other reader, the page shows such a field as empty rather than as a "?".
void htmlCell(RowBytes &out, const QVariant &v)
{
    if (IsNull(v)) {
        // A Null cell still gets a non-breaking space rather than being left empty.
        out.raw("&nbsp;");
        return;
    }
    // Integer types are written as bare digits and need no escaping.
    if (WriteInteger(out, v))
        return;
    const QString t = TextOf(v);
    // Only a QString holding exactly "?" is suppressed; another type whose text is "?" is still
    // written.
    if (v.typeId() != QMetaType::QString || t != QLatin1String("?"))
        out.html(t);
}

// Same order as the QVariant overload: Null, whole number, text with the placeholder dropped, and
// the value for anything else.
void htmlCell(RowBytes &out, const Field &f)
{
    qint64 n = 0;
    Utf8 t;
    if (f.isNull())
        out.raw("&nbsp;");
    else if (f.whole(n))
        out.number(n);
    else if (f.text(t)) {
        if (!isPlaceholder(t))
            out.html(t);
    } else
        htmlCell(out, f.value());
}

// A cell that a spreadsheet would run as a formula when the file is opened
// (=HYPERLINK(...), @SUM(..), +1+1) starts with an apostrophe, which shows
// the text as it is. A sign in front of a number or a phone number
// ("+972-3-5551234", "-12.50") is no formula and stays. `flatText` gives the
// cell's text when a sign makes it needed.
template <class FlatText>
bool runsAsFormula(QChar first, FlatText flatText)
{
    // flatText is called only for a leading sign, so the cell text is built only when the pattern
    // must decide.
    if (first == u'=' || first == u'@' || first == u'\t')
        return true;
    if (first != u'+' && first != u'-')
        return false;
    // Matches a sign, an optional "(", a digit, then only digits, spaces and . , ( ) / -. "-(03)
    // 555" matches and is no formula; "+1+1" matches too, but "+A1" or a lone "+" fail and get the
    // apostrophe.
    static const QRegularExpression numberOrPhone(QStringLiteral("^[+-]\\(?\\d[\\d .,()/-]*$"));
    return !numberOrPhone.match(flatText()).hasMatch();
}

// The same test on plain ASCII text on one line, where the pattern's
// classes and its end are beyond doubt; anything else is left undecided.
enum class Formula { No, Yes, Undecided };
// Callers pass non-empty text, since t[0] is read unchecked. The checks mirror the regular
// expression by hand: "-12.50" gives No, "-x" gives Yes.
Formula asciiFormula(QByteArrayView t)
{
    const char first = t[0];
    if (first == '=' || first == '@' || first == '\t')
        return Formula::Yes;
    if (first != '+' && first != '-')
        return Formula::No;
    // Non-ASCII bytes and line breaks could be read differently by the pattern's \d and $, so the
    // regular expression decides those.
    for (char c : t)
        if (uchar(c) >= 0x80 || c == '\r' || c == '\n')
            return Formula::Undecided;
    auto digit = [&](qsizetype i) { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
    qsizetype i = 1;
    if (!digit(i) && i < t.size() && t[i] == '(')
        ++i;
    if (!digit(i))
        return Formula::Yes;
    for (++i; i < t.size(); ++i)
        if (!(t[i] >= '0' && t[i] <= '9') && !QByteArrayView(" .,()/-").contains(t[i]))
            return Formula::Yes;
    return Formula::No;
}

// A field written as it is (NullToStr): a comma, quote or line break in it
// would start a new column or row for any CSV reader, so such a field is
// quoted the standard way. Fields without them stay exactly as they are.
void csvCell(RowBytes &out, const QVariant &v)
{
    // Integers go out bare. Any other value's text is read once and handed to the formula test as
    // it stands.
    if (WriteInteger(out, v))
        return;
    const QString t = NullToStr(v);
    out.csv(t, !t.isEmpty() && runsAsFormula(t[0], [&] { return t; }));
}

// whole() is tried before the Null check. Empty and placeholder text write nothing, leaving the
// column empty between its commas.
void csvCell(RowBytes &out, const Field &f)
{
    qint64 n = 0;
    Utf8 t;
    if (f.whole(n)) {
        out.number(n);
        return;
    }
    if (f.isNull())
        return;
    if (!f.text(t)) {
        csvCell(out, f.value());
        return;
    }
    if (t.bytes.isEmpty() || isPlaceholder(t))
        return;
    const Formula formula = asciiFormula(t.bytes);
    // Undecided text goes back through the value, so the regular expression settles it exactly as
    // the QVariant overload would.
    if (formula == Formula::Undecided)
        csvCell(out, f.value());
    else
        out.csv(t, formula == Formula::Yes);
}

// Field2CSV's quoted form, with the apostrophe inside the quotes.
void quotedCell(RowBytes &out, const QVariant &v)
{
    // Empty text or the placeholder writes nothing at all, not even the quotes.
    const QString t = TextOf(v);
    if (t.isEmpty() || t == QLatin1String("?"))
        return;
    // The first character is taken as flat() will write it, so the test sees the same character
    // that opens the cell.
    const QChar first = t[0] == u'\r' || t[0] == u'\n' ? QChar(u',') : t[0] == u'"' ? QChar(u'\'') : t[0];
    out.raw('"');
    if (runsAsFormula(first, [&] { return Field2CSV(v, false); }))
        out.raw('\'');
    // flat() turns line breaks into commas and double quotes into apostrophes. No inner quote can
    // therefore close the field, and no doubling is needed.
    out.flat(t);
    out.raw('"');
}

// The same cell from the field's UTF-8 bytes. A flattened copy is made only when the first byte is
// a sign.
void quotedCell(RowBytes &out, const Field &f)
{
    Utf8 t;
    if (f.isNull())
        return;
    if (!f.text(t)) {
        quotedCell(out, f.value());
        return;
    }
    if (t.bytes.isEmpty() || isPlaceholder(t))
        return;
    // The test reads the text on one line: a line break is a comma there,
    // a double quote an apostrophe; both are no formula's first character.
    const char first = t.bytes[0];
    Formula formula = Formula::No;
    if (first == '=' || first == '@' || first == '\t') {
        formula = Formula::Yes;
    } else if (first == '+' || first == '-') {
        QByteArray flat = t.bytes.toByteArray();
        for (char &c : flat)
            c = c == '\r' || c == '\n' ? ',' : c == '"' ? '\'' : c;
        formula = asciiFormula(flat);
    }
    // Non-ASCII or undecided text falls back to the value so the result matches the QVariant
    // overload.
    if (formula == Formula::Undecided) {
        quotedCell(out, f.value());
        return;
    }
    out.raw('"');
    if (formula == Formula::Yes)
        out.raw('\'');
    out.flat(t);
    out.raw('"');
}

// f is the body and cell size, f1 the title size. The twelve captions follow the order of
// HtmlManifest's cells. trnspName is inserted unescaped, so the caller escapes it.
QString pageHead(const QString &f, const QString &f1, const QDate &today, const QString &trnspName)
{
    QString s;
    s += QStringLiteral("<HTML>") + Eol;
    s += QStringLiteral("<HEAD>") + Eol;
    s += QStringLiteral("<TITLE>נורבק מערכות מידע מציגה</TITLE>") + Eol;
    s += QStringLiteral("<meta http-equiv='Content-Type' content='text/html; charset=windows-1255'>") + Eol;
    s += QStringLiteral("<style>.MyClass1{font-size : ") + f + QStringLiteral("pt; color: blue; font-family : Arial}") + Eol;
    s += QStringLiteral("       .Title1 {font-size : ") + f1
         + QStringLiteral("pt; color: blue; font-weight : bold; font-family : Arial}") + Eol;
    s += QStringLiteral("       TD {font-size : ") + f + QStringLiteral("pt; color: black; font-family : Arial}") + Eol;
    s += QStringLiteral("       .Caption {font-size : ") + f
         + QStringLiteral("pt; color: black; font-family : Arial; font-weight : bold}") + Eol;
    s += QStringLiteral("</style>") + Eol;
    s += QStringLiteral("</HEAD>") + Eol;
    s += QStringLiteral("<BODY dir='rtl' class=MyClass1 BGCOLOR='#FFFFFF' TEXT='#000000' LINK='#0000FF' VLINK='#800080'>") + Eol;
    s += QStringLiteral("<p class='Title1' align='center'>יומן תנועות של העברת מסמכים ליום ")
         + today.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("</p>") + Eol;
    s += QStringLiteral("<p class='Title1' align='center'>") + trnspName + QStringLiteral("</p>") + Eol;
    s += QStringLiteral("<table frame=none rules=lines width='100%' border='1' cellpadding='0' cellspacing='0'>") + Eol;
    s += QStringLiteral("  <tr valign='middle' bgcolor='white' align='right'>") + Eol;
    static const char *const captions[] = {"אסמכתא", "שטר מטען", "חבילות", "משטח?", "שם לקוח", "סכום גוביינא",
                                           "תאריך גוביינא", "כתובת", "טלפון", "נייד", "הערות למשלוח", "עיר"};
    for (const char *c : captions)
        s += QStringLiteral("    <td class=Caption>") + QString::fromUtf8(c) + QStringLiteral("</td>") + Eol;
    s += QStringLiteral("  </tr>") + Eol;
    return s;
}

QString totalRow(const QString &label, qint64 value)
{
    return QStringLiteral("  <tr bgcolor='#FFFFFF' align='right'>") + Eol + QStringLiteral("    <td colspan=10>") + label
           + QStringLiteral(" : ") + QString::number(value) + QStringLiteral("</td>") + Eol + QStringLiteral("  </tr>") + Eol;
}

// Closes the data table with two total rows. The driver's signature table comes only when
// withDriverTitle is set, then the closing lines.
QString pageFoot(qint32 rows, qint64 packs, bool withDriverTitle)
{
    QString s = totalRow(QStringLiteral("מספר המשלוחים בדוח"), rows);
    s += totalRow(QStringLiteral("סך הכל חבילות בדוח"), packs);
    s += QStringLiteral("</table>") + Eol;
    if (withDriverTitle) {
        s += QStringLiteral("<table width='100%' border='0' cellpadding='1' cellspacing='1'>") + Eol;
        s += QStringLiteral(" <tr bgcolor='#FFFFFF' align='right'>") + Eol;
        s += QStringLiteral("  <td>שם הנהג: ..............</td>") + Eol;
        s += QStringLiteral("  <td>תעודת זהות: ..............</td>") + Eol;
        s += QStringLiteral("  <td>חתימה: ...........</td>") + Eol;
        s += QStringLiteral("  <td>מספר רכב: ..............</td>") + Eol;
        s += QStringLiteral(" </tr>") + Eol;
        s += QStringLiteral("</table>") + Eol;
    }
    s += QStringLiteral("<p align='center'>נורבק מערכות מידע</p>") + Eol;
    s += QStringLiteral("</BODY>") + Eol;
    s += QStringLiteral("</HTML>") + Eol;
    return s;
}

// Keeps a reference to the options, so they must outlive the builder; CreateLogHTML keeps both on
// its stack for the whole BuildFile call. packs_ sums Packs over every row for the footer.
class HtmlManifest : public FileBuilder {
public:
    QStringList columns() const override { return ManifestFields(); }
    HtmlManifest(const HtmlManifestOptions &o, const QString &trnspName) : o_(o), name_(trnspName) {}

    void header(RowBytes &out) override
    {
        // A font size that is not numeric becomes "9". The title is one point larger, so "9" gives
        // a title size of 10 through NumText.
        const QString f = IsNumeric(o_.fontSize) ? o_.fontSize : QStringLiteral("9");
        const QString f1 = NumText(f.trimmed().toDouble() + 1);
        const QDate today = o_.today.isValid() ? o_.today : QDate::currentDate();
        out.text(pageHead(f, f1, today, name_));
    }

    bool row(RowBytes &out, const Row &r) override
    {
        using Cell = void (*)(RowBytes &, const Field &);
        // The same twelve fields as ManifestFields and the captions, in the same order, each
        // paired with its cell writer.
        static const std::pair<const char *, Cell> cells[] = {
            {"Reference1", htmlCell}, {"UPSCode", htmlCell},  {"Packs", htmlCell},  {"Plates", plates},
            {"CustName", htmlCell},   {"CODValue", amount},   {"CODDate", shortDate}, {"Address1", htmlCell},
            {"Phone", htmlCell},      {"Mobile", htmlCell},   {"CargoDetails", htmlCell}, {"City", htmlCell},
        };
        out.raw("  <tr bgcolor='#FFFFFF' align='right'>\r\n");
        for (const auto &[name, cell] : cells) {
            out.raw("    <td>");
            cell(out, r.field(name));
            out.raw("</td>\r\n");
        }
        out.raw("  </tr>\r\n");
        const Field p = r.field("Packs");
        qint64 n = 0;
        // A whole number within int range is added directly. Otherwise a non-Null value is added
        // through QVariant toInt, which gives 0 for text that is not a number.
        if (p.whole(n) && n >= INT_MIN && n <= INT_MAX)
            packs_ += n;
        else if (!p.isNull())
            packs_ += p.value().toInt();
        // Every document gets a line on the page, even one without a reference.
        return true;
    }

    void footer(RowBytes &out, qint32 rows) override { out.text(pageFoot(rows, packs_, o_.withDriverTitle)); }

private:
    const HtmlManifestOptions &o_;
    QString name_;
    qint64 packs_ = 0;
};

class CsvManifest : public FileBuilder {
public:
    QStringList columns() const override { return ManifestFields(); }
    void header(RowBytes &out) override
    {
        // One caption line, followed by the line end eol() writes. The CSV form has no footer.
        out.text(QStringLiteral("אסמכתא,שטר מטען,חבילות,משטח,שם לקוח, סכום גוביינא, תאריך גוביינא,"
                                " כתובת, טלפון, נייד, הערות למשלוח, עיר"));
        out.eol();
    }

    // A document without a reference gets no line.
    bool row(RowBytes &out, const Row &r) override
    {
        const Field ref = r.field("Reference1");
        qint64 n = 0;
        // Returning false writes nothing for this document and keeps it out of the result's
        // documents.
        if (ref.isNull())
            return false;
        // The reference is written as digits when it is an integer; otherwise it is quoted as
        // needed, without the formula test.
        if (ref.whole(n))
            out.number(n);
        else if (!WriteInteger(out, ref.value()))
            out.csv(FieldText(ref.value()));
        using Cell = void (*)(RowBytes &, const Field &);
        // Address1 and CargoDetails are always quoted, with line breaks and quotes flattened. The
        // other text cells are quoted only when they contain a comma, quote or line break.
        static const std::pair<const char *, Cell> cells[] = {
            {"UPSCode", csvCell},  {"Packs", csvCell},   {"Plates", plates},     {"CustName", csvCell},
            {"CODValue", amount},  {"CODDate", shortDate}, {"Address1", quotedCell}, {"Phone", csvCell},
            {"Mobile", csvCell},   {"CargoDetails", quotedCell}, {"City", csvCell},
        };
        for (const auto &[name, cell] : cells) {
            out.raw(',');
            cell(out, r.field(name));
        }
        out.eol();
        return true;
    }

    void footer(RowBytes &, qint32) override {}
};

} // namespace

// The tDocs fields both builders read, in the order the cells are written.
QStringList ManifestFields()
{
    return {QStringLiteral("Reference1"), QStringLiteral("UPSCode"),  QStringLiteral("Packs"),        QStringLiteral("Plates"),
            QStringLiteral("CustName"),   QStringLiteral("CODValue"), QStringLiteral("CODDate"),      QStringLiteral("Address1"),
            QStringLiteral("Phone"),      QStringLiteral("Mobile"),   QStringLiteral("CargoDetails"), QStringLiteral("City")};
}

BuildResult CreateLogHTML(const QString &fileName, const QString &dbFile, const HtmlManifestOptions &options,
                          qint16 trnspCode, const QString &trnspName)
{
    // options.filter chooses which of the carrier's documents BuildFile reads.
    HtmlManifest page(options, trnspName);
    return BuildFile(fileName, dbFile, trnspCode, options.filter, page);
}

BuildResult CreateLogCSV(const QString &csvFile, const QString &dbFile, qint16 trnspCode,
                         const localdb::FileFilter &filter, const Progress &progress)
{
    CsvManifest csv;
    // Only the progress step is given; the other two BuildSteps members stay empty.
    return BuildFile(csvFile, dbFile, trnspCode, filter, csv, BuildSteps{progress, {}, {}});
}

} // namespace nv::dispatch
