#include "platform/JetSql.h"

#include "platform/SqlText.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace nv::db {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Index just past the literal that opens at `from`, closed by its own quote.
qsizetype skipQuoted(const QString &s, qsizetype from)
{
    return sqltext::endOfQuoted(s, from, s[from]);
}

// #m/d/yyyy# with an optional h:nn[:ss] [AM|PM]. Anything that does not name
// a real day and time is refused, and the text is then passed on unchanged so
// that SQLite rejects the '#' rather than a wrong date being compared.
bool dateLiteral(const QString &s, qsizetype from, QString *sql, qsizetype *end)
{
    const qsizetype close = s.indexOf(QLatin1Char('#'), from + 1);
    if (close < 0 || close - from > 40)
        return false;
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})"
        "(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?:\\s*([AaPp][Mm]))?)?\\s*$"));
    const auto m = re.match(QStringView(s).mid(from + 1, close - from - 1));
    if (!m.hasMatch())
        return false;
    const int month = m.captured(1).toInt();
    const int day = m.captured(2).toInt();
    const int year = m.captured(3).toInt();
    int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    const QString half = m.captured(7).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + (half == QLatin1String("PM") ? 12 : 0);
    }
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return false;
    *sql = QLatin1Char('\'') + storedDateText(year, month, day, hour, minute, second)
           + QLatin1Char('\'');
    *end = close + 1;
    return true;
}

} // namespace

QString storedDateText(int year, int month, int day, int hour, int minute, int second)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                             second);
}

QString translateJet(const QString &jet)
{
    QString out;
    out.reserve(jet.size() + 16);
    const qsizetype n = jet.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = jet[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype j = skipQuoted(jet, i);
            out += QStringView(jet).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('[')) {
            qsizetype j = jet.indexOf(QLatin1Char(']'), i + 1);
            j = j < 0 ? n : j + 1;
            out += QStringView(jet).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('#')) {
            QString lit;
            qsizetype end = 0;
            if (dateLiteral(jet, i, &lit, &end)) {
                out += lit;
                i = end;
            } else {
                out += c;
                ++i;
            }
        } else if (isWordChar(c)) {
            // Whole runs, digits included, so that "2True" or "TrueValue" are
            // never split; after a '.' the word is a column of that name.
            qsizetype j = i;
            while (j < n && isWordChar(jet[j]))
                ++j;
            const QStringView word = QStringView(jet).mid(i, j - i);
            const bool member = i > 0 && jet[i - 1] == QLatin1Char('.');
            if (!member && word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                out += QLatin1Char('1');
            else if (!member && word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                out += QLatin1Char('0');
            else
                out += word;
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace nv::db
