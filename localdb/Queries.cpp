#include "localdb/Queries.h"

#include "common/Dates.h"
#include "common/FieldHelpers.h"

#include <QRegularExpression>

namespace nv::localdb {

namespace {

bool afterDayZero(const QDate &d)
{
    return d.isValid() && d > DayZero();
}

QString usDate(const QDate &d)
{
    return d.toString(QStringLiteral("MM/dd/yyyy"));
}

// InStr(start, text, "/"): 1-based position, 0 when absent.
int inStr(int start, const QString &text, QChar c)
{
    if (start < 1)
        start = 1;
    const int i = text.indexOf(c, start - 1);
    return i < 0 ? 0 : i + 1;
}

int wholeValue(const QString &s)
{
    const double v = Val(s);
    if (v > 1e6 || v < -1e6)
        return v > 0 ? 1000000 : -1000000;
    return static_cast<int>(v);
}

// The label and the file selections open with the same document columns.
QString documentColumnsHead()
{
    QString s = QStringLiteral("SELECT tDocs.Reference1, tDocs.RefDate, tDocs.Reference2, tDocs.CustNum");
    s += QStringLiteral(", tDocs.CustName, tDocs.Phone, tDocs.Mobile, tDocs.Contact");
    s += QStringLiteral(", tDocs.Address1, tDocs.Address2, tDocs.Zip, tDocs.UPSNum, tDocs.UPSCode");
    return s;
}

} // namespace

QString BuildSQL(const QString &reference1, qint16 docType)
{
    QString s = documentColumnsHead();
    s += QStringLiteral(", tDocs.ToUPSNum, tDocs.Weight, tDocs.PayType, tDocs.CargoDetails");
    s += QStringLiteral(", tDocs.Remarks, tDocs.Packs, tDocs.Plates");
    s += QStringLiteral(", tDocs.OKPrint, tDocs.PrintDate, tDocs.NumAtCard");
    s += QStringLiteral(", tDocs.CODType, tDocs.CODDate");
    s += QStringLiteral(", tDocs.CODValue, tDocs.CODRemark");
    s += QStringLiteral(", tCarrier.TrnspName");
    s += QStringLiteral(" FROM tDocs LEFT JOIN tCarrier");
    s += QStringLiteral(" ON tCarrier.TrnspCode = tDocs.TrnspCode");
    s += QStringLiteral(" WHERE tDocs.WizFileID >= 0");
    if (docType > 0)
        s += QStringLiteral(" And tDocs.WizFileID = ") + QString::number(docType);
    if (!reference1.isEmpty())
        s += QStringLiteral(" And tDocs.Reference1 = ") + reference1;
    return s;
}

QString BuildSQLForFile(qint16 trnspCode, const FileFilter &filter)
{
    QString s = documentColumnsHead();
    s += QStringLiteral(", tDocs.ToUPSNum, tDocs.Weight, tDocs.PayType, tDocs.CargoDetails, tDocs.City");
    s += QStringLiteral(", tDocs.Remarks, tDocs.Packs, tDocs.OKPrint, tDocs.PrintDate, tDocs.SentDate");
    s += QStringLiteral(", tDocs.CODValue, tDocs.CODRemark, tDocs.CODDate, tDocs.Plates");
    s += QStringLiteral(" FROM tDocs");
    s += BuildSQLWHEREForFile(true, trnspCode, filter);
    s += QStringLiteral(" ORDER BY tDocs.Reference1");
    return s;
}

QString BuildSQLWHEREForFile(bool okToSend, qint16 trnspCode, const FileFilter &filter)
{
    QString s = QStringLiteral(" WHERE (1 > 0)");
    if (trnspCode > 0)
        s += QStringLiteral(" And tDocs.TrnspCode = ") + QString::number(trnspCode);
    if (okToSend)
        s += QStringLiteral(" And tDocs.OKToSend");
    if (filter.onlyNotSent)
        s += QStringLiteral(" And (tDocs.WasSent Is Null Or Not tDocs.WasSent)");
    if (!filter.fromRef.isEmpty())
        s += QStringLiteral(" And tDocs.Reference1 >= ") + filter.fromRef;
    if (!filter.toRef.isEmpty())
        s += QStringLiteral(" And tDocs.Reference1 <= ") + filter.toRef;
    if (afterDayZero(filter.fromDate))
        s += QStringLiteral(" And tDocs.RefDate >= ") + JetDateLiteral(filter.fromDate);
    if (afterDayZero(filter.toDate))
        s += QStringLiteral(" And tDocs.RefDate <= ") + JetDateLiteral(filter.toDate);
    return s;
}

QString JetDateLiteral(const QDate &date)
{
    return QLatin1Char('#') + usDate(date) + QLatin1Char('#');
}

bool IsDateText(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year = FullYear(year);
    return QDate(year, m.captured(2).toInt(), m.captured(1).toInt()).isValid() && year >= 100;
}

std::optional<QDate> DateText2Date(const QString &text)
{
    const int len = text.size();
    const int s1 = inStr(1, text, QLatin1Char('/'));
    const int s2 = inStr(4, text, QLatin1Char('/'));
    if (s1 < 1 || s2 <= s1)
        return std::nullopt;
    int year = wholeValue(text.right(len - s2));
    if (year < 100)
        year = FullYear(year);
    const int month = wholeValue(text.mid(s1, s2 - s1 - 1));
    const int day = wholeValue(text.left(s1 - 1));
    if (year > 9999)
        return std::nullopt;
    // Date-serial semantics: months and days outside their range carry over.
    const QDate d = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString DateText2SQLText(const QString &date)
{
    const QString fallback = QStringLiteral("'01/01/2000'");
    if (!IsDateText(date))
        return fallback;
    const std::optional<QDate> d = DateText2Date(date.trimmed());
    if (!d)
        return fallback;
    return QLatin1Char('\'') + usDate(*d) + QLatin1Char('\'');
}

QString RefRangeProblem(const FileFilter &filter)
{
    // The bound goes into the query as typed, so it may hold a whole number
    // with a sign and blanks around it, and nothing else.
    static const QRegularExpression whole(QStringLiteral("^[ \\t]*[+-]?[0-9]{1,18}[ \\t]*$"));
    const auto bad = [](const QString &b) { return !b.isEmpty() && !whole.match(b).hasMatch(); };
    const bool fromBad = bad(filter.fromRef);
    const bool toBad = bad(filter.toRef);
    if (fromBad || toBad)
        return QStringLiteral("טווח האסמכתאות חייב להכיל מספרים שלמים בלבד");
    return QString();
}

} // namespace nv::localdb
