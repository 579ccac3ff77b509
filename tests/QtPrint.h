#pragma once
// Readable failure messages for Qt values.

#include <QDate>
#include <QString>
#include <optional>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QDate &d, std::ostream *os) { *os << d.toString(Qt::ISODate).toStdString(); }
inline void PrintTo(const std::optional<QDate> &d, std::ostream *os)
{
    if (d)
        PrintTo(*d, os);
    else
        *os << "(no date)";
}
