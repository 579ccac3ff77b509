#pragma once
// What the two ERP engines (ErpOdbc, ErpDemo) share behind ErpDb.h: the
// open link they implement, their errors and the kinds of column they read.

#include "platform/ErpDb.h"

#include <limits>

namespace nv::erp {

// One open link: to a server through ODBC, or to the demo company's file.
struct Connection::Impl {
    virtual ~Impl() = default;
    virtual Recordset query(const QString &sql) = 0;
};

namespace detail {

[[noreturn]] inline void raise(const QString &text)
{
    throw Error(err::ErpFailure, text);
}

inline int clampSeconds(int seconds)
{
    return seconds > 0 ? seconds : 0;
}

// What a column's values come back as.
enum class Kind { Text, Integer, BigInt, Double, Bool, Date, Timestamp };

inline QVariant integerValue(qint64 v, bool wide)
{
    if (!wide && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        return QVariant(int(v));
    return QVariant(qlonglong(v));
}

} // namespace detail

} // namespace nv::erp
