#include "dispatch/Manifest.h"

#include "common/FieldHelpers.h"
#include "platform/LocalDb.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

namespace nv::dispatch {

namespace {

const QString Eol = QStringLiteral("\r\n");

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

QString platesText(const QVariant &v)
{
    return !isNull(v) && v.toBool() ? QStringLiteral("כן") : QStringLiteral("לא");
}

QString amountText(const QVariant &v)
{
    return isNull(v) ? QString() : QString::number(Field2Num(v), 'f', 2);
}

QString shortDateText(const QVariant &v)
{
    return isNull(v) ? QString() : v.toDateTime().toString(QStringLiteral("dd/MM/yy"));
}

// The import writes "?" into free-text fields the ERP left empty; like every
// other reader, the page shows such a field as empty rather than as a "?".
QString cellText(const QVariant &v)
{
    if (!isNull(v) && v.typeId() == QMetaType::QString && v.toString() == QLatin1String("?"))
        return QString();
    return Field2HTML(v);
}

// A comma, quote or line break in a field the manifest writes bare would
// start a new column or row for any CSV reader; such a field is quoted the
// standard way instead. Fields without them stay exactly as they were.
QString bareCsv(const QString &t)
{
    for (QChar c : t) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            QString q = t;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + q + QLatin1Char('"');
        }
    }
    return t;
}

// A cell that a spreadsheet would run as a formula when the file is opened
// (=HYPERLINK(...), @SUM(..), +1+1) starts with an apostrophe, which shows
// the text as it is. A sign in front of a number or a phone number
// ("+972-3-5551234", "-12.50") is no formula and stays.
QString noFormula(const QString &t)
{
    if (t.isEmpty())
        return t;
    const QChar first = t[0];
    if (first == QLatin1Char('=') || first == QLatin1Char('@') || first == QLatin1Char('\t'))
        return QLatin1Char('\'') + t;
    if (first == QLatin1Char('+') || first == QLatin1Char('-')) {
        static const QRegularExpression numberOrPhone(QStringLiteral("^[+-]\\(?\\d[\\d .,()/-]*$"));
        if (!numberOrPhone.match(t).hasMatch())
            return QLatin1Char('\'') + t;
    }
    return t;
}

QString textCell(const QVariant &v) { return bareCsv(noFormula(NullToStr(v))); }

// Field2CSV's quoted form, with the apostrophe inside the quotes.
QString quotedCell(const QVariant &v)
{
    const QString t = Field2CSV(v, false);
    return t.isEmpty() ? t : QLatin1Char('"') + noFormula(t) + QLatin1Char('"');
}

db::Recordset openSelection(db::Database &d, qint16 trnspCode, const localdb::FileFilter &filter)
{
    return d.openRecordset(FileSelectionSQL(trnspCode, filter), db::RecordsetType::Snapshot);
}

QVariant field(const Row &r, const char *name) { return r[name]; }

void pageHead(QString &s, const QString &f, const QString &f1, const QDate &today, const QString &trnspName)
{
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
}

void totalRow(QString &s, const QString &label, qint64 value)
{
    s += QStringLiteral("  <tr bgcolor='#FFFFFF' align='right'>") + Eol;
    s += QStringLiteral("    <td colspan=10>") + label + QStringLiteral(" : ") + QString::number(value)
         + QStringLiteral("</td>") + Eol;
    s += QStringLiteral("  </tr>") + Eol;
}

void pageFoot(QString &s, qint32 rows, qint64 packs, bool withDriverTitle)
{
    totalRow(s, QStringLiteral("מספר המשלוחים בדוח"), rows);
    totalRow(s, QStringLiteral("סך הכל חבילות בדוח"), packs);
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
}

void documentRow(QString &s, const Row &r)
{
    const QString cells[] = {
        cellText(field(r, "Reference1")),
        cellText(field(r, "UPSCode")),
        cellText(field(r, "Packs")),
        platesText(field(r, "Plates")),
        cellText(field(r, "CustName")),
        amountText(field(r, "CODValue")),
        shortDateText(field(r, "CODDate")),
        cellText(field(r, "Address1")),
        cellText(field(r, "Phone")),
        cellText(field(r, "Mobile")),
        cellText(field(r, "CargoDetails")),
        cellText(field(r, "City")),
    };
    s += QStringLiteral("  <tr bgcolor='#FFFFFF' align='right'>") + Eol;
    for (const QString &c : cells)
        s += QStringLiteral("    <td>") + c + QStringLiteral("</td>") + Eol;
    s += QStringLiteral("  </tr>") + Eol;
}

QString csvLine(const Row &r)
{
    const QStringList fields = {
        bareCsv(FieldText(field(r, "Reference1"))),
        textCell(field(r, "UPSCode")),
        textCell(field(r, "Packs")),
        platesText(field(r, "Plates")),
        textCell(field(r, "CustName")),
        amountText(field(r, "CODValue")),
        shortDateText(field(r, "CODDate")),
        quotedCell(field(r, "Address1")),
        textCell(field(r, "Phone")),
        textCell(field(r, "Mobile")),
        quotedCell(NullToStr(field(r, "CargoDetails"))),
        textCell(field(r, "City")),
    };
    return fields.join(QLatin1Char(','));
}

} // namespace

BuildResult CreateLogHTML(const QString &fileName, const QString &dbFile, const HtmlManifestOptions &options,
                          qint16 trnspCode, const QString &trnspName)
{
    return RunBuild(fileName, [&] {
        CheckFilter(options.filter);
        const QString f = IsNumeric(options.fontSize) ? options.fontSize : QStringLiteral("9");
        const QString f1 = NumText(f.trimmed().toDouble() + 1);
        const QDate today = options.today.isValid() ? options.today : QDate::currentDate();

        BuildResult res;
        db::Database d = db::Database::open(dbFile);
        db::Recordset set = openSelection(d, trnspCode, options.filter);
        const Row r(set);
        if (set.eof()) {
            res.outcome = Outcome::Empty;
            return res;
        }
        StagedFile file(fileName);
        QString s;
        pageHead(s, f, f1, today, trnspName);
        file.write(s);

        qint64 packs = 0;
        for (; !set.eof(); set.moveNext()) {
            s.clear();
            documentRow(s, r);
            file.write(s);
            const QVariant p = field(r, "Packs");
            if (!isNull(p))
                packs += p.toInt();
            res.docs << KeyOf(r);
        }
        set.close();
        d.close();

        s.clear();
        pageFoot(s, static_cast<qint32>(res.docs.size()), packs, options.withDriverTitle);
        file.write(s);
        file.commit();
        res.outcome = Outcome::Written;
        res.count = static_cast<qint32>(res.docs.size());
        return res;
    });
}

BuildResult CreateLogCSV(const QString &csvFile, const QString &dbFile, qint16 trnspCode,
                         const localdb::FileFilter &filter, const Progress &progress)
{
    auto fill = [&](double fraction) {
        if (progress)
            progress(fraction);
    };
    fill(0);
    BuildResult result = RunBuild(csvFile, [&] {
        CheckFilter(filter);
        BuildResult res;
        db::Database d = db::Database::open(dbFile);
        db::Recordset set = openSelection(d, trnspCode, filter);
        const Row r(set);
        if (set.eof()) {
            res.outcome = Outcome::Empty;
            return res;
        }
        const int total = set.recordCount();
        StagedFile file(csvFile);
        file.writeLine(QStringLiteral("אסמכתא,שטר מטען,חבילות,משטח,שם לקוח, סכום גוביינא, תאריך גוביינא,"
                                            " כתובת, טלפון, נייד, הערות למשלוח, עיר"));
        qint32 lines = 0;
        for (; !set.eof(); set.moveNext()) {
            if (!isNull(field(r, "Reference1"))) {
                file.writeLine(csvLine(r));
                ++lines;
                res.docs << KeyOf(r);
            }
            if (lines % 5 == 0)
                fill(double(lines) / total);
        }
        set.close();
        d.close();
        file.commit();
        res.outcome = Outcome::Written;
        res.count = lines;
        return res;
    });
    fill(0);
    return result;
}

} // namespace nv::dispatch
