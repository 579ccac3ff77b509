#pragma once
// Text order of the local file. A file keeps the order it was created with
// (Hebrew for the shipping log); SQLite knows the orders as collations that
// every connection registers before it touches the schema.

#include <cstdint>

struct sqlite3;

namespace nv::db::detail {

enum class TextOrder { Hebrew, General };

// The collation name written into column definitions ("HEBREW", "GENERAL").
const char *collationName(TextOrder order);

// Registers both orders on the connection; throws nv::Error when ICU cannot
// provide a collator.
void registerCollations(sqlite3 *db);

// The ICU collator version behind an order, packed into 32 bits. Index
// b-trees are sorted by it: a file whose recorded version differs must be
// reindexed before it is trusted.
std::int32_t collatorVersion(TextOrder order);

} // namespace nv::db::detail
