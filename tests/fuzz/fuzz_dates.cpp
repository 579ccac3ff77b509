// The date texts of the panel and the log: the date test, the parser behind
// it and the SQL literal built from both.

#include "FuzzSupport.h"
#include "common/DateText.h"
#include "localdb/Queries.h"

#include <QRegularExpression>
#include <QStringList>

using namespace nv;

namespace {

// The day a d/m/yy or d/m/yyyy text names, read without the parser's own
// InStr/Val steps, so the two readings can be held against each other.
QDate namedDay(const QString &trimmed)
{
    const QStringList parts = trimmed.split(QLatin1Char('/'));
    int year = parts[2].toInt();
    if (parts[2].size() == 2)
        year += year >= 80 ? 1900 : 2000;
    return QDate(year, parts[1].toInt(), parts[0].toInt());
}

void check(const QString &text)
{
    const bool isDate = IsDateText(text);
    const std::optional<QDate> parsed = DateText2Date(text);
    if (parsed && !parsed->isValid())
        fuzz::broken("DateText2Date gives a day or nothing, never an invalid date", text);

    // The literal reaches the query text as it is: whatever the input, it
    // must be a quoted mm/dd/yyyy and nothing of the input besides.
    const QString sql = DateText2SQLText(text);
    static const QRegularExpression literal(QStringLiteral("^'\\d\\d/\\d\\d/\\d\\d\\d\\d'$"));
    if (!literal.match(sql).hasMatch())
        fuzz::broken("DateText2SQLText gives a quoted mm/dd/yyyy", text, sql);

    if (!isDate) {
        if (sql != QLatin1String("'01/01/2000'"))
            fuzz::broken("a text that is no date gives the fixed 01/01/2000", text, sql);
        return;
    }
    // IsDateText stands in front of DateText2Date: a text it lets through
    // names a real day, and the parser reads that same day from it.
    const QString trimmed = text.trimmed();
    const std::optional<QDate> day = DateText2Date(trimmed);
    if (!day)
        fuzz::broken("IsDateText(t) implies DateText2Date(t) has a value", text);
    const QDate named = namedDay(trimmed);
    if (*day != named)
        fuzz::broken("DateText2Date reads the day IsDateText accepted", text, day->toString(Qt::ISODate));
    if (sql != QLatin1Char('\'') + named.toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char('\''))
        fuzz::broken("DateText2SQLText gives the day the text names", text, sql);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz::checkEachText(data, size, check);
}
