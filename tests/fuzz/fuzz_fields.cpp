// The two field helpers every carrier record goes through: FixLen for the
// fixed-width transfer file and Field2CSV for the manifests.
//
// Input: one byte choosing the kind of field value, two bytes of width, then
// the value itself (text in each of its readings, or the bytes of a number
// or a day).

#include "FuzzSupport.h"
#include "common/FieldHelpers.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

using namespace nv;

namespace {

qsizetype codePoints(const QString &s)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i, ++n)
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
    return n;
}

// The middle field of the record "1,FIELD,x" as RFC 4180 reads it: a field
// that opens with a quote runs to its closing quote ("" inside is one quote),
// any other holds no quote, comma or line break. nullopt when the record is
// not three such fields: then a quote closes FIELD early, or it is cut short.
std::optional<QString> middleCsvField(const QString &line)
{
    if (line.size() < 4 || !line.startsWith(QLatin1String("1,")) || !line.endsWith(QLatin1String(",x")))
        return std::nullopt;
    const QString field = line.mid(2, line.size() - 4);
    if (!field.startsWith(QLatin1Char('"'))) {
        for (QChar c : field)
            if (c == QLatin1Char('"') || c == QLatin1Char(',') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                return std::nullopt;
        return field;
    }
    if (field.size() < 2 || !field.endsWith(QLatin1Char('"')))
        return std::nullopt;
    QString text;
    for (qsizetype i = 1; i + 1 < field.size(); ++i) {
        if (field[i] == QLatin1Char('"') && (i + 2 >= field.size() || field[++i] != QLatin1Char('"')))
            return std::nullopt;
        text += field[i];
    }
    return text;
}

void checkFixLen(const QVariant &v, int width)
{
    const QString out = FixLen(v, width);
    const QString text = FieldText(v);
    if (width <= 0) {
        if (!out.isEmpty())
            fuzz::broken("FixLen of no width is empty", text, out);
        return;
    }
    if (codePoints(out) != width)
        fuzz::broken("FixLen gives exactly `width` characters", text, out);
    // The width is what the transfer file's reader counts: bytes of the
    // code page, each character one byte.
    if (toWindows1255(out).size() != width)
        fuzz::broken("FixLen's text takes exactly `width` windows-1255 bytes", text, out);
    // The value's own text, cut or blank-filled on the right.
    const QString kept = codePoints(text) >= width ? text : text + QString(width, QLatin1Char(' '));
    if (!kept.startsWith(out))
        fuzz::broken("FixLen keeps the start of the value's text", text, out);
    if (!v.isNull() && codePoints(text) < width && !out.startsWith(text))
        fuzz::broken("a short value is kept whole", text, out);
}

void checkField2CSV(const QVariant &v)
{
    const QString plain = Field2CSV(v, false);
    const QString quoted = Field2CSV(v, true);
    if (plain.contains(QLatin1Char('\r')) || plain.contains(QLatin1Char('\n')) || plain.contains(QLatin1Char('"')))
        fuzz::broken("a CSV field is flattened onto one line without double quotes", FieldText(v), plain);
    if (plain.isEmpty()) {
        if (!quoted.isEmpty())
            fuzz::broken("an empty field is never an empty pair of quotes", FieldText(v), quoted);
        return;
    }
    // In the middle of a manifest line the quoted field is read back whole,
    // commas and all.
    const QString line = QStringLiteral("1,") + quoted + QStringLiteral(",x");
    if (middleCsvField(line) != plain)
        fuzz::broken("a quoted CSV field reads back as its text", FieldText(v), line);
}

void check(const QVariant &v, int width)
{
    checkFixLen(v, width);
    checkField2CSV(v);
}

// The value's bytes, read from the front as far as they go; missing bytes are zero.
struct Reader {
    const uint8_t *p;
    size_t n;
    template <class T> T take()
    {
        T v{};
        const size_t k = std::min(sizeof v, n);
        if (k)
            std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return v;
    }
    int takeIn(int lo, int hi) { return lo + int(take<uint16_t>() % unsigned(hi - lo + 1)); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader in{data, size};
    const uint8_t kind = in.take<uint8_t>();
    const int width = in.take<int16_t>() % 600;
    switch (kind % 8) {
    case 0:
        check(QVariant(), width);
        return 0;
    case 1:
        check(in.take<int>(), width);
        return 0;
    case 2:
        check(QVariant(in.take<qlonglong>()), width);
        return 0;
    case 3:
        // Any bit pattern: NaN and infinities included, as a driver may hand them over.
        check(in.take<double>(), width);
        return 0;
    case 4:
        check(bool(in.take<uint8_t>() & 1), width);
        return 0;
    case 5:
    case 6: {
        // Days as the log and the ERP store them: years 1 to 9999, any time.
        const int year = in.takeIn(1, 9999), month = in.takeIn(1, 12), day = in.takeIn(1, 31);
        const QDate date(year, month, day);
        const int hour = in.takeIn(0, 23), minute = in.takeIn(0, 59), second = in.takeIn(0, 59);
        if (kind % 8 == 5)
            check(date, width);
        else
            check(QDateTime(date, QTime(hour, minute, second)), width);
        return 0;
    }
    default:
        for (const QString &text : fuzz::textsOf(in.p, in.n))
            check(text, width);
        return 0;
    }
}
