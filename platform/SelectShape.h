#pragma once
// The shape of a SELECT: whether it reads one table so that its rows can be
// written back, and where its pieces lie, so that the record set can add the
// row's key to the column list and read one row again.

#include <QString>

namespace nv::db::detail {

struct SelectShape {
    bool singleTable = false;
    QString tableName;   // unquoted
    QString qualifier;   // what names the table inside the query (alias or name)
    qsizetype listStart = 0;
    qsizetype listEnd = 0;
    qsizetype fromStart = 0;
    qsizetype fromEnd = 0;
};

SelectShape analyzeSelect(const QString &sql);

} // namespace nv::db::detail
