/*
 * Collects one row's output as windows-1255 bytes in b_. Each writer first reserves its worst-case
 * size with room(), writes through w_, and then calls done(). Text is walked character by
 * character, either from UTF-16 units or, on a faster road, from raw UTF-8 bytes. If the bytes
 * turn out not to be clean UTF-8, whatever was written is truncated and the text is decoded to
 * QString and written again. Bytes come through a 64K lookup table chosen by setBreaks.
 */
#include "dispatch/RowBytes.h"

#include "common/FieldHelpers.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace nv::dispatch {

namespace {

using Table = std::array<char, 0x10000>;

// Copies Windows1255Table, one byte per UTF-16 unit. Control characters below 0x20 and DEL become
// "?". CR and LF are kept unless markBreaks is set.
Table fileTable(bool markBreaks)
{
    Table t;
    std::memcpy(t.data(), Windows1255Table(), t.size());
    for (char16_t u = 0; u < 0x20; ++u)
        if (markBreaks || (u != u'\r' && u != u'\n'))
            t[u] = '?';
    t[0x7f] = '?';
    return t;
}

// Each table is built once, on first use.
const char *keepTable()
{
    static const Table t = fileTable(false);
    return t.data();
}

const char *markTable()
{
    static const Table t = fileTable(true);
    return t.data();
}

// A high surrogate counts as a pair only when a low surrogate follows within the text; a lone
// surrogate is read as its own unit.
bool isPairAt(QStringView t, qsizetype i)
{
    return QChar::isHighSurrogate(t[i].unicode()) && i + 1 < t.size() && QChar::isLowSurrogate(t[i + 1].unicode());
}

bool isCsvSpecial(char16_t c) { return c == u',' || c == u'"' || c == u'\r' || c == u'\n'; }

bool needsCsvQuotes(QStringView t)
{
    for (QChar c : t)
        if (isCsvSpecial(c.unicode()))
            return true;
    return false;
}

// All four special characters are ASCII, so a UTF-8 byte at 0x80 or above never matches.
bool needsCsvQuotes(QByteArrayView t)
{
    for (char c : t)
        if (isCsvSpecial(char16_t(uchar(c))))
            return true;
    return false;
}

// The characters of a QString: a unit, or one value from 0x10000 for a
// surrogate pair.
struct Utf16Chars {
    QStringView t;
    qsizetype i = 0;
    bool next(char32_t &c)
    {
        if (i >= t.size())
            return false;
        if (isPairAt(t, i)) {
            c = 0x10000;
            i += 2;
        } else {
            c = t[i++].unicode();
        }
        return true;
    }
    // A QString always decodes, so this walk never sends the caller to the fallback.
    bool clean() const { return true; }
};

// The characters of UTF-8 bytes. Anything QString might read otherwise
// (a malformed or overlong sequence, a surrogate, a byte-order mark, a
// noncharacter) ends the walk as not clean, and the caller takes the
// QString road for the whole text.
struct Utf8Chars {
    QByteArrayView b;
    qsizetype i = 0;
    bool bad = false;

    bool continuation(qsizetype at, uchar lo = 0x80, uchar hi = 0xBF) const
    {
        return at < b.size() && uchar(b[at]) >= lo && uchar(b[at]) <= hi;
    }
    bool fail()
    {
        bad = true;
        return false;
    }
    bool next(char32_t &c)
    {
        if (i >= b.size())
            return false;
        const uchar b0 = uchar(b[i]);
        if (b0 < 0x80) {
            c = b0;
            ++i;
            return true;
        }
        int length = 0;
        uchar lo = 0x80, hi = 0xBF;
        // C0, C1 and F5 or higher never start a sequence. The narrowed second-byte ranges reject
        // overlong forms (E0, F0), surrogates (ED) and anything above 0x10FFFF (F4).
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            lo = b0 == 0xE0 ? 0xA0 : 0x80;
            hi = b0 == 0xED ? 0x9F : 0xBF;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            lo = b0 == 0xF0 ? 0x90 : 0x80;
            hi = b0 == 0xF4 ? 0x8F : 0xBF;
        } else {
            return fail();
        }
        if (!continuation(i + 1, lo, hi))
            return fail();
        for (int k = 2; k < length; ++k)
            if (!continuation(i + k))
                return fail();
        // The lead byte keeps 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. For example, D7 90 gives
        // (0x17 << 6) | 0x10 = 0x5D0.
        c = b0 & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (uchar(b[i + k]) & 0x3F);
        // Rejects the byte-order mark, U+FDD0..U+FDEF, and every code point ending in FFFE or FFFF
        // in any plane.
        if (c == 0xFEFF || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE)
            return fail();
        i += length;
        return true;
    }
    bool clean() const { return !bad; }
};

} // namespace

// Stops after width characters. On -1, the bytes already written stay in b_ for the caller to
// truncate.
template <class Chars>
int RowBytes::textOf(Chars s, int width)
{
    int n = 0;
    char32_t c;
    while (n < width && s.next(c)) {
        put(c);
        ++n;
    }
    return s.clean() ? n : -1;
}

// Only &, < and > are escaped; "&amp;" is the longest output, at five bytes.
template <class Chars>
bool RowBytes::htmlOf(Chars s)
{
    char32_t c;
    while (s.next(c)) {
        switch (c) {
        case '&':
            put("&amp;", 5);
            break;
        case '<':
            put("&lt;", 4);
            break;
        case '>':
            put("&gt;", 4);
            break;
        default:
            put(c);
        }
    }
    return s.clean();
}

// The apostrophe goes inside the opening quote, and inner quotes are doubled: a"b becomes "a""b"
// when quoted.
template <class Chars>
bool RowBytes::csvOf(Chars s, bool quoted, bool apostrophe)
{
    if (quoted)
        put("\"", 1);
    if (apostrophe)
        put("'", 1);
    char32_t c;
    while (s.next(c)) {
        if (quoted && c == '"')
            put("\"\"", 2);
        else
            put(c);
    }
    if (quoted)
        put("\"", 1);
    return s.clean();
}

// Line breaks become commas and double quotes apostrophes, one byte each, so "a\r\nb" writes "a,b"
// and counts 3.
template <class Chars>
int RowBytes::flatOf(Chars s, int width)
{
    int n = 0;
    bool afterCr = false;
    char32_t c;
    while (n < width && s.next(c)) {
        // CR LF is one line end, one comma.
        if (c == '\n' && afterCr) {
            afterCr = false;
            continue;
        }
        afterCr = c == '\r';
        if (c == '\r' || c == '\n')
            put(",", 1);
        else if (c == '"')
            put("'", 1);
        else
            put(c);
        ++n;
    }
    return s.clean() ? n : -1;
}

// A fixed-width field in one go: every character is one byte, so the field
// is exactly `width` bytes, made room for once. False, with nothing written,
// for bytes that are no clean UTF-8.
template <class Chars>
bool RowBytes::padded(Chars s, int width, bool flat)
{
    // Since each character is one byte, room(width) is exact. "abc" at width 5 becomes "abc"
    // followed by two spaces.
    if (width <= 0)
        return true;
    const qsizetype start = b_.size();
    room(width);
    const int n = flat ? flatOf(s, width) : textOf(s, width);
    if (n < 0) {
        b_.truncate(start);
        return false;
    }
    std::memset(w_, ' ', size_t(width - n));
    w_ += width - n;
    done();
    return true;
}

namespace {

QString decoded(Utf8 t) { return QString::fromUtf8(t.bytes); }

} // namespace

// Starts with 4 KiB reserved and line breaks kept.
RowBytes::RowBytes() : table_(keepTable()) { b_.reserve(1 << 12); }

void RowBytes::setBreaks(Breaks b) { table_ = b == Breaks::Mark ? markTable() : keepTable(); }

// Grows capacity at least twofold, so repeated small writes stay amortised. b_ is resized at once
// and w_ points at the new space; a negative request reserves nothing.
void RowBytes::room(qsizetype most)
{
    most = std::max<qsizetype>(most, 0);
    const qsizetype at = b_.size();
    if (b_.capacity() - at < most)
        b_.reserve(std::max(2 * b_.capacity(), at + most));
    b_.resize(at + most);
    w_ = b_.data() + at;
}

void RowBytes::blanks(int n)
{
    if (n <= 0)
        return;
    room(n);
    std::memset(w_, ' ', size_t(n));
    w_ += n;
    done();
}

void RowBytes::number(qint64 n)
{
    // 24 chars hold any qint64, which needs at most 20 with the sign; appended directly without
    // room().
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    b_.append(digits, r.ptr - digits);
}

// The most bytes each form writes for a text of `units` units or bytes
// (each gives at least one): a character, an entity, a doubled quote.
int RowBytes::text(QStringView t, int width)
{
    room(std::min<qsizetype>(t.size(), width));
    const int n = textOf(Utf16Chars{t}, width);
    done();
    return n;
}

void RowBytes::html(QStringView t)
{
    // Five bytes per unit covers the longest entity, "&amp;".
    room(5 * t.size());
    htmlOf(Utf16Chars{t});
    done();
}

void RowBytes::csv(QStringView t, bool apostrophe)
{
    // Every character doubled, plus two quotes and an apostrophe.
    room(2 * t.size() + 3);
    csvOf(Utf16Chars{t}, needsCsvQuotes(t), apostrophe);
    done();
}

int RowBytes::flat(QStringView t, int width)
{
    room(std::min<qsizetype>(t.size(), width));
    const int n = flatOf(Utf16Chars{t}, width);
    done();
    return n;
}

void RowBytes::fixed(QStringView t, int width) { padded(Utf16Chars{t}, width, false); }

void RowBytes::fixedFlat(QStringView t, int width) { padded(Utf16Chars{t}, width, true); }

void RowBytes::fixed(Utf8 t, int width)
{
    // Unclean bytes are decoded and written whole through the QString overload; padded has already
    // removed its partial output.
    if (!padded(Utf8Chars{t.bytes}, width, false))
        fixed(decoded(t), width);
}

void RowBytes::fixedFlat(Utf8 t, int width)
{
    if (!padded(Utf8Chars{t.bytes}, width, true))
        fixedFlat(decoded(t), width);
}

int RowBytes::text(Utf8 t, int width)
{
    const qsizetype start = b_.size();
    room(std::min<qsizetype>(t.bytes.size(), width));
    const int n = textOf(Utf8Chars{t.bytes}, width);
    done();
    if (n >= 0)
        return n;
    // Drops the partial output before the QString retry, so no character is written twice.
    b_.truncate(start);
    return text(decoded(t), width);
}

void RowBytes::html(Utf8 t)
{
    const qsizetype start = b_.size();
    room(5 * t.bytes.size());
    const bool clean = htmlOf(Utf8Chars{t.bytes});
    done();
    if (clean)
        return;
    b_.truncate(start);
    html(decoded(t));
}

void RowBytes::csv(Utf8 t, bool apostrophe)
{
    const qsizetype start = b_.size();
    room(2 * t.bytes.size() + 3);
    const bool clean = csvOf(Utf8Chars{t.bytes}, needsCsvQuotes(t.bytes), apostrophe);
    done();
    if (clean)
        return;
    b_.truncate(start);
    csv(decoded(t), apostrophe);
}

int RowBytes::flat(Utf8 t, int width)
{
    const qsizetype start = b_.size();
    room(std::min<qsizetype>(t.bytes.size(), width));
    const int n = flatOf(Utf8Chars{t.bytes}, width);
    done();
    if (n >= 0)
        return n;
    b_.truncate(start);
    return flat(decoded(t), width);
}

QString TextOf(const QVariant &v)
{
    // Strings are taken as they are; every other type goes through FieldText.
    return v.typeId() == QMetaType::QString ? v.toString() : FieldText(v);
}

bool WriteInteger(RowBytes &out, const QVariant &v)
{
    // Only Int, LongLong and Short count; unsigned and other integer types return false and take
    // the caller's text road.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        out.number(v.toLongLong());
        return true;
    default:
        return false;
    }
}

} // namespace nv::dispatch
