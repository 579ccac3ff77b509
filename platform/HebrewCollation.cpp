/*
 * Binds ICU collators into SQLite as the collations HEBREW and GENERAL. registerOne opens a
 * collator at secondary strength and hands it to SQLite, with compareUtf8 as the comparison and
 * closeCollator as the destructor; SQLite then calls compareUtf8 on each pair of UTF-8 texts it
 * orders. collatorVersion opens a separate collator only to read its version, then closes it.
 */
#include "platform/HebrewCollation.h"

#include "common/Error.h"
#include "platform/LocalDb.h"

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <cstring>

namespace nv::db::detail {

namespace {

const char *icuLocale(TextOrder order)
{
    return order == TextOrder::Hebrew ? "he" : "";
}

// Secondary strength: letters and accents count, case does not, as the
// original engine compared text.
UCollator *openCollator(TextOrder order)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator *c = ucol_open(icuLocale(order), &status);
    if (U_FAILURE(status) || !c) {
        if (c)
            ucol_close(c);
        throw Error(err::EngineFailure,
                    QStringLiteral("ICU collator for '%1' is not available: %2")
                        .arg(QLatin1String(icuLocale(order)), QLatin1String(u_errorName(status))));
    }
    ucol_setStrength(c, UCOL_SECONDARY);
    return c;
}

int compareUtf8(void *collator, int lenA, const void *a, int lenB, const void *b)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r =
        ucol_strcollUTF8(static_cast<UCollator *>(collator), static_cast<const char *>(a), lenA,
                         static_cast<const char *>(b), lenB, &status);
    if (U_FAILURE(status)) {
        // Malformed UTF-8 cannot come from our own writes; a byte order keeps
        // the b-tree consistent whatever it is.
        const int n = lenA < lenB ? lenA : lenB;
        const int c = std::memcmp(a, b, static_cast<size_t>(n));
        // When the shared bytes are equal, the shorter text sorts first: lengths 3 and 5 give -2.
        return c != 0 ? c : lenA - lenB;
    }
    // SQLite reads only the sign, so the ICU result is mapped to -1, 0 or 1.
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

void closeCollator(void *collator)
{
    ucol_close(static_cast<UCollator *>(collator));
}

void registerOne(sqlite3 *db, TextOrder order)
{
    // SQLite owns c from here and closes it through closeCollator when the collation is replaced
    // or the connection closes.
    UCollator *c = openCollator(order);
    // On failure SQLite calls the destructor itself.
    const int rc = sqlite3_create_collation_v2(db, collationName(order), SQLITE_UTF8, c,
                                               compareUtf8, closeCollator);
    if (rc != SQLITE_OK)
        throw Error(err::EngineFailure, QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace

const char *collationName(TextOrder order)
{
    return order == TextOrder::Hebrew ? "HEBREW" : "GENERAL";
}

void registerCollations(sqlite3 *db)
{
    // Every connection gets both orders, whichever order its file uses.
    registerOne(db, TextOrder::Hebrew);
    registerOne(db, TextOrder::General);
}

std::int32_t collatorVersion(TextOrder order)
{
    UCollator *c = openCollator(order);
    UVersionInfo v;
    ucol_getVersion(c, v);
    ucol_close(c);
    // Each of the four version bytes takes 8 bits, the first byte highest, so {1,2,3,4} packs to
    // 0x01020304; a first byte of 128 or more gives a negative result.
    const std::uint32_t packed = (std::uint32_t(v[0]) << 24) | (std::uint32_t(v[1]) << 16)
                                 | (std::uint32_t(v[2]) << 8) | std::uint32_t(v[3]);
    return static_cast<std::int32_t>(packed);
}

} // namespace nv::db::detail
