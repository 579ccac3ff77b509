#pragma once
// Rows of the server log as the desk's record sets and readers take them:
// each field in the stored form the file engine uses (a whole number, a
// double, a text; dates as their sortable text, yes/no as 1/0), so that both
// engines read back the same values through SqliteValues.h.

#include "platform/LocalReader.h"
#include "platform/PgConnection.h"

#include <vector>

namespace nv::db::pg {

// The columns of a result, from `hidden` on, with their fields' definitions.
std::vector<ColumnInfo> describeColumns(const Connection &c, const Result &r, int hidden);
QVariant storedValue(const Result &r, int row, int column);
StoredField storedField(const Result &r, int row, int column);

} // namespace nv::db::pg
