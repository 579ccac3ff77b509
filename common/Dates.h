#pragma once
// How the desk counts days and reads short years, in one place: the log's
// dates and the ERP's are counted from the same day zero, and a two-digit
// year means the same century wherever a clerk types one.

#include <QDate>

namespace nv {

// Day zero of the stored date serials (serial 0 = 30/12/1899). A date bound
// at day zero is "no bound".
inline QDate DayZero() { return QDate(1899, 12, 30); }

// Two-digit years 80 to 99 are the 1900s, 00 to 79 the 2000s.
inline constexpr int TwoDigitYearPivot = 80;
inline constexpr int FullYear(int twoDigitYear)
{
    return twoDigitYear >= TwoDigitYearPivot ? 1900 + twoDigitYear : 2000 + twoDigitYear;
}

} // namespace nv
