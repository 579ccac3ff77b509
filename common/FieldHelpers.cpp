/*
 * Turns field values, held as QVariants where an invalid or null variant means Null, into the
 * numbers and texts that labels and files are written from. FieldText is the shared base:
 * NullToStr, NullToTrimStr, Field2HTML, Field2CSV and FixLen all start from its text and then
 * blank, trim, escape, flatten or pad it. Field2Num reads texts through IsNumeric and falls back
 * on Val, and Field2Int rounds that number with RoundHalfEven before checking its range.
 * RequireDocumentNumber checks a text with IsWholeNumber before it goes into a query.
 */
#include "common/FieldHelpers.h"

#include "common/Error.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace nv {

double RoundHalfEven(double x)
{
    // Relies on the floating-point rounding mode being left at its default; a mode changed with
    // fesetround would round halves another way.
    return std::nearbyint(x); // default rounding mode is to nearest, ties to even
}

double Val(const QString &s)
{
    int i = 0;
    const int n = s.size();
    auto skipBlanks = [&] {
        while (i < n && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t')))
            ++i;
    };
    skipBlanks();
    QString num;
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        num += s[i++];
    bool digits = false, dot = false;
    for (; i < n; ++i) {
        const QChar c = s[i];
        // Only ASCII digits are taken, since isDigit alone also accepts digits of other scripts.
        if (c.isDigit() && c.unicode() < 128) {
            num += c;
            digits = true;
        } else if (c == QLatin1Char('.') && !dot) {
            num += c;
            dot = true;
        } else if (c == QLatin1Char(' ')) {
            continue; // the original Val skipped blanks inside numbers too
        } else {
            break;
        }
    }
    // A sign or a dot alone, or a text starting with a letter, ends here with 0: "-", "." and
    // "abc" all give 0.
    if (!digits)
        return 0;
    return num.toDouble();
}

bool IsNumeric(const QString &s)
{
    const QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    // A text that converts but to an infinite or NaN value is not numeric.
    return ok && std::isfinite(d);
}

bool IsWholeNumber(const QString &s)
{
    // At most 18 digits keeps the value below 10^18, within a signed 64-bit integer; blanks are
    // refused here, so callers trim first.
    if (s.isEmpty() || s.size() > 18)
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

void RequireDocumentNumber(const QString &docNum)
{
    // Trimming lets " 123 " pass, while "12a" or "-5" throw TypeMismatch carrying the untrimmed
    // text.
    if (!IsWholeNumber(docNum.trimmed()))
        throw Error(err::TypeMismatch, QStringLiteral("מספר המסמך חייב להיות מספר שלם: %1").arg(docNum));
}

QString NumText(double x)
{
    // Whole values under 10^15 in magnitude print through qint64, so 5000 gives "5000" and not
    // "5e+03"; the bound keeps the cast in range. Others get up to 15 significant digits, so
    // 0.1+0.2 gives "0.3".
    if (std::isfinite(x) && x == std::floor(x) && std::fabs(x) < 1e15)
        return QString::number(static_cast<qint64>(x));
    return QString::number(x, 'g', 15);
}

double Field2Num(const QVariant &v)
{
    if (IsNull(v))
        return 0;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? -1 : 0;
    case QMetaType::QString: {
        const QString t = v.toString();
        // A numeric text is read whole; any other text falls back to its leading number, so "12kg"
        // gives 12.
        return IsNumeric(t) ? t.trimmed().toDouble() : Val(t);
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return 0;
    default:
        // Other types use QVariant's own conversion, which gives 0 when it has none.
        return v.toDouble();
    }
}

qint16 Field2Int(const QVariant &v)
{
    // Rounding comes before the range check: 32767.4 passes as 32767, while 32767.5 rounds to the
    // even 32768 and throws Overflow.
    const double d = RoundHalfEven(Field2Num(v));
    if (d < std::numeric_limits<qint16>::min() || d > std::numeric_limits<qint16>::max())
        throw Error(err::Overflow, QStringLiteral("Overflow"));
    return static_cast<qint16>(d);
}

QString FieldText(const QVariant &v)
{
    if (IsNull(v))
        return QString();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return NumText(v.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // Exactly midnight is read as a date alone, so a time of 00:00:00 is never printed.
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    default:
        return v.toString();
    }
}

QString NullToStr(const QVariant &v)
{
    const QString t = FieldText(v);
    // Only a text equal to "?" is blanked; " ?" or "? " stay as they are.
    return t == QLatin1String("?") ? QString() : t;
}

QString NullToTrimStr(const QVariant &v)
{
    return FieldText(v).trimmed();
}

QString CRToCRLF(const QString &s)
{
    QString out;
    out.reserve(s.size() + 8);
    for (QChar c : s) {
        out += c;
        if (c == QLatin1Char('\r'))
            out += QLatin1Char('\n');
    }
    return out;
}

QString HtmlEscape(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == QLatin1Char('&'))
            out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

QString Field2HTML(const QVariant &v)
{
    if (IsNull(v))
        return QStringLiteral("&nbsp;");
    return HtmlEscape(FieldText(v));
}

QString CR2Tag(const QString &s)
{
    QString out = s;
    out.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    return out;
}

QString Field2CSV(const QVariant &v, bool quote)
{
    QString t = FieldText(v);
    if (t.isEmpty() || t == QLatin1String("?"))
        return QString();
    // CR LF is replaced before lone CR and LF so that a pair gives one comma, not two: "a\r\nb"
    // gives "a,b".
    t.replace(QStringLiteral("\r\n"), QStringLiteral(","));
    t.replace(QLatin1Char('\r'), QLatin1Char(','));
    t.replace(QLatin1Char('\n'), QLatin1Char(','));
    // With no double quote left inside, the quotes added for `quote` always enclose the whole
    // text.
    t.replace(QLatin1Char('"'), QLatin1Char('\''));
    return quote ? QLatin1Char('"') + t + QLatin1Char('"') : t;
}

QString FixLen(const QVariant &v, int width)
{
    // A width of zero or less gives empty text, even for Null.
    if (width <= 0)
        return QString();
    if (IsNull(v))
        return QString(width, QLatin1Char(' '));
    const QString t = FieldText(v);
    // Count the units of the first `width` characters, then cut and fill in
    // one go: transfer files run this for every field of every record.
    qsizetype units = 0;
    int taken = 0;
    // units counts UTF-16 code units and taken counts characters; for "a", one surrogate pair,
    // "bc" at width 3, the loop stops at units 4, taken 3, keeping "a", the pair and "b".
    while (units < t.size() && taken < width) {
        // A pair of surrogates is one character for the code page.
        const bool pair = t[units].isHighSurrogate() && units + 1 < t.size() && t[units + 1].isLowSurrogate();
        units += pair ? 2 : 1;
        ++taken;
    }
    QString out;
    out.reserve(units + (width - taken));
    out.append(t.constData(), units);
    // The fill makes up the missing characters: "ab" at width 5 has units 2, taken 2, so three
    // blanks follow.
    out.resize(units + (width - taken), QLatin1Char(' '));
    return out;
}

} // namespace nv
