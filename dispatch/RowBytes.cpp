#include "dispatch/RowBytes.h"

#include "common/FieldHelpers.h"
#include "platform/TextFile.h"

#include <array>
#include <charconv>
#include <cstring>

namespace nv::dispatch {

namespace {

using Table = std::array<char, 0x10000>;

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

bool isPairAt(QStringView t, qsizetype i)
{
    return QChar::isHighSurrogate(t[i].unicode()) && i + 1 < t.size() && QChar::isLowSurrogate(t[i + 1].unicode());
}

bool needsCsvQuotes(QStringView t)
{
    for (QChar c : t)
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    return false;
}

} // namespace

RowBytes::RowBytes() : table_(keepTable()) { b_.reserve(1 << 12); }

void RowBytes::setBreaks(Breaks b) { table_ = b == Breaks::Mark ? markTable() : keepTable(); }

void RowBytes::blanks(int n)
{
    if (n > 0)
        b_.append(n, ' ');
}

void RowBytes::number(qint64 n)
{
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    b_.append(digits, r.ptr - digits);
}

qsizetype RowBytes::unit(QStringView t, qsizetype i)
{
    // A character beyond the BMP is one character the code page lacks.
    if (isPairAt(t, i)) {
        b_.append('?');
        return 2;
    }
    b_.append(table_[t[i].unicode()]);
    return 1;
}

int RowBytes::text(QStringView t, int width)
{
    int n = 0;
    for (qsizetype i = 0; i < t.size() && n < width; ++n)
        i += unit(t, i);
    return n;
}

void RowBytes::html(QStringView t)
{
    for (qsizetype i = 0; i < t.size();) {
        switch (t[i].unicode()) {
        case u'&':
            b_.append("&amp;");
            break;
        case u'<':
            b_.append("&lt;");
            break;
        case u'>':
            b_.append("&gt;");
            break;
        default:
            i += unit(t, i);
            continue;
        }
        ++i;
    }
}

void RowBytes::csv(QStringView t, bool apostrophe)
{
    const bool quoted = needsCsvQuotes(t);
    if (quoted)
        b_.append('"');
    if (apostrophe)
        b_.append('\'');
    for (qsizetype i = 0; i < t.size();) {
        if (quoted && t[i] == u'"') {
            b_.append("\"\"", 2);
            ++i;
        } else {
            i += unit(t, i);
        }
    }
    if (quoted)
        b_.append('"');
}

int RowBytes::flat(QStringView t, int width)
{
    int n = 0;
    for (qsizetype i = 0; i < t.size() && n < width; ++n) {
        const char16_t u = t[i].unicode();
        if (u == u'\r' || u == u'\n') {
            b_.append(',');
            i += (u == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') ? 2 : 1;
        } else if (u == u'"') {
            b_.append('\'');
            ++i;
        } else {
            i += unit(t, i);
        }
    }
    return n;
}

QString TextOf(const QVariant &v)
{
    return v.typeId() == QMetaType::QString ? v.toString() : FieldText(v);
}

bool WriteInteger(RowBytes &out, const QVariant &v)
{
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
