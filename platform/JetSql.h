#pragma once
// Jet query text -> SQLite query text. Only what SQLite lacks is rewritten:
// #mm/dd/yyyy# date literals become the stored date text, True/False become
// 1/0. Quoted strings, quoted names and comments are copied untouched (the
// shared reading of SqlLexer.h). Everything
// else (yes/no columns used as conditions, Not, Is Null, Max(..) As, LEFT
// JOIN) SQLite already reads as Jet did.

#include <QString>

namespace nv::db {

QString translateJet(const QString &jet);

// The stored form of a date: sortable text, so that comparisons against a
// translated literal are plain text comparisons.
QString storedDateText(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

namespace detail {
// The date literal starting at the '#' at `from`, as a quoted stored date
// text; false when the text there is no real day and time.
bool dateLiteral(const QString &s, qsizetype from, QString *sql, qsizetype *end);
} // namespace detail

} // namespace nv::db
