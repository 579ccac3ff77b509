#pragma once
// Dates as the clerk types them (day first) and as the queries write them.

#include <QDate>
#include <QString>

#include <optional>

namespace nv {

// '<mm/dd/yyyy>' for a day/month/year text, "'01/01/2000'" for anything else.
QString DateText2SQLText(const QString &date);
// Day first; a two-digit year is windowed (80-99 -> 19xx, 0-79 -> 20xx); a
// month or day beyond its range rolls over. nullopt when the text cannot be
// taken apart at all.
std::optional<QDate> DateText2Date(const QString &text);
// The date test in front of DateText2Date: d/m/yy or d/m/yyyy naming a real day.
bool IsDateText(const QString &text);

// #mm/dd/yyyy#
QString JetDateLiteral(const QDate &date);

} // namespace nv
