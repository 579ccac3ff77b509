#include "platform/JetSql.h"

#include "platform/SqlLexer.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace nv::db {

namespace detail {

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

} // namespace detail

QString storedDateText(int year, int month, int day, int hour, int minute, int second)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                             second);
}

QString translateJet(const QString &jet)
{
    QString out;
    out.reserve(jet.size() + 16);
    sqltext::Lexer lexer(jet);
    while (!lexer.atEnd()) {
        const sqltext::Token t = lexer.next();
        const QStringView piece = lexer.text(t);
        if (t.kind == sqltext::Token::Punct && piece == QLatin1Char('#')) {
            QString lit;
            qsizetype end = 0;
            if (detail::dateLiteral(jet, t.pos, &lit, &end)) {
                out += lit;
                lexer.moveTo(end);
                continue;
            }
        } else if (t.kind == sqltext::Token::Word) {
            // Whole runs, digits included, so that "2True" or "TrueValue" are
            // never split; after a '.' the word is a column of that name.
            const bool member = t.pos > 0 && jet[t.pos - 1] == QLatin1Char('.');
            if (!member && piece.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
                out += QLatin1Char('1');
                continue;
            }
            if (!member && piece.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
                out += QLatin1Char('0');
                continue;
            }
        }
        // Strings, quoted names and comments are copied as written.
        out += piece;
    }
    return out;
}

} // namespace nv::db
