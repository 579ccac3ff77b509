/*
 * Turns day-first date texts into dates, into quoted month-first SQL text and into #-delimited
 * literals. IsDateText is the strict check; DateText2Date splits at the slashes and lets an
 * out-of-range month or day roll over; DateText2SQLText runs the check, then the split, and falls
 * back to a fixed date.
 */
#include "common/DateText.h"

#include "common/Dates.h"
#include "common/FieldHelpers.h"

#include <QRegularExpression>

namespace nv {

namespace {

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

// Clamped to ±1,000,000 so that the cast to int cannot overflow.
int wholeValue(const QString &s)
{
    const double v = Val(s);
    if (v > 1e6 || v < -1e6)
        return v > 0 ? 1000000 : -1000000;
    return static_cast<int>(v);
}

} // namespace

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
    // Four-digit years are not windowed, so "1/1/0050" fails here.
    return QDate(year, m.captured(2).toInt(), m.captured(1).toInt()).isValid() && year >= 100;
}

std::optional<QDate> DateText2Date(const QString &text)
{
    const int len = text.size();
    const int s1 = inStr(1, text, QLatin1Char('/'));
    // For "1/2/2024", s1 = 2 and s2 = 4, giving day "1", month "2" and year "2024".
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
    // "31/2/24" comes out as 2 March 2024: 1 February plus 30 days.
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString DateText2SQLText(const QString &date)
{
    const QString fallback = QStringLiteral("'01/01/2000'");
    if (!IsDateText(date))
        return fallback;
    // Trimmed because the slash positions count from the first character, while IsDateText allows
    // spaces around the date.
    const std::optional<QDate> d = DateText2Date(date.trimmed());
    if (!d)
        return fallback;
    return QLatin1Char('\'') + usDate(*d) + QLatin1Char('\'');
}

} // namespace nv
