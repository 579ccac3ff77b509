#pragma once
// Reading a shipping log back: one value, a count of rows, and the fields of
// a row held against what they must be, every mismatch named at once.

#include "platform/LocalDb.h"

#include <QDateTime>
#include <QStringList>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

namespace nv::test {

using FieldValues = std::initializer_list<std::pair<const char *, QVariant>>;

// `field` of the first row `sql` selects in the log; `none` when there is none.
inline QVariant logValue(const QString &log, const QString &sql, const char *field, const QVariant &none = QVariant())
{
    db::Database d = db::Database::open(log);
    db::Recordset r = d.openRecordset(sql, db::RecordsetType::Snapshot);
    return r.eof() ? none : r.value(QString::fromLatin1(field));
}

// The rows of a table or a query.
inline int logCount(const QString &log, const QString &source)
{
    db::Database d = db::Database::open(log);
    return d.openRecordset(source, db::RecordsetType::Snapshot).recordCount();
}

inline QString shownValue(const QVariant &v)
{
    return v.isValid() ? QStringLiteral("%1(%2)").arg(QString::fromLatin1(v.typeName()), v.toString())
                       : QStringLiteral("Null");
}

// Each named field of the current row equals its value as QVariant compares
// them: texts with texts, numbers with numbers whatever their width. An
// invalid value stands for Null.
inline ::testing::AssertionResult holds(const db::Recordset &r, FieldValues want)
{
    QStringList wrong;
    for (const auto &[name, value] : want) {
        const QVariant got = r.value(QString::fromLatin1(name));
        if (value.isValid() ? got != value : got.isValid())
            wrong << QStringLiteral("%1 is %2, not %3").arg(QString::fromLatin1(name), shownValue(got), shownValue(value));
    }
    if (wrong.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong.join(QStringLiteral("; ")).toStdString();
}

} // namespace nv::test
