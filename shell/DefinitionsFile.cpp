/*
 * Reads and writes definitions lines of the form "Section.Key = value". A file opened for reading
 * holds all its lines in memory, and value() scans them in order. A file opened for writing sends
 * each line to the writer as it is made and also keeps it in the list, so lines() shows what was
 * written so far. The in-memory form keeps only the list. close() flushes an opened file after its
 * last write.
 */
#include "shell/DefinitionsFile.h"

#include "common/FieldHelpers.h"

#include <limits>

namespace nv {

namespace {

// Blanks only, as the original Trim: a tab is part of the value.
QString trimBlanks(const QString &s)
{
    // Only spaces are cut from the two ends, so "\t5 " gives "\t5" and an all-space value gives an
    // empty string.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

} // namespace

DefinitionsFile::DefinitionsFile(QStringList lines) : lines_(std::move(lines)) {}

DefinitionsFile DefinitionsFile::openForReading(const QString &deskPath) { return DefinitionsFile(readTextLines(deskPath)); }

DefinitionsFile DefinitionsFile::openForWriting(const QString &deskPath)
{
    DefinitionsFile f;
    f.writing_ = true;
    f.writer_.open(deskPath);
    return f;
}

DefinitionsFile DefinitionsFile::inMemory()
{
    DefinitionsFile f;
    f.writing_ = true;
    return f;
}

QString DefinitionsFile::lineOf(const QString &section, const QString &key, const QString &value)
{
    return section + QLatin1Char('.') + key + QStringLiteral(" = ") + value;
}

void DefinitionsFile::write(const QString &section, const QString &key, const QString &value)
{
    const QString line = lineOf(section, key, value);
    // A file from inMemory() or the reading constructor has no open writer, so its lines go to the
    // list alone.
    if (writer_.isOpen())
        writer_.writeLine(line);
    lines_.append(line);
}

QString DefinitionsFile::value(const QString &section, const QString &key) const
{
    const QString prefix = section + QLatin1Char('.') + key;
    for (const QString &line : lines_) {
        if (!line.startsWith(prefix, Qt::CaseSensitive))
            continue;
        // The "=" is sought only from the end of the prefix onward, so the key itself is never
        // split there.
        const qsizetype eq = line.indexOf(QLatin1Char('='), prefix.size());
        return eq < 0 ? QString() : trimBlanks(line.mid(eq + 1));
    }
    return QString();
}

int DefinitionsFile::leadingNumber(const QString &value)
{
    // A bare conversion of a number beyond int would be undefined and could
    // land on a valid entry.
    const double v = Val(value);
    // Written as negations so that any value not below the bound, NaN included, goes to int's
    // maximum before the cast; "3000000000" gives 2147483647.
    if (!(v < 2147483648.0))
        return std::numeric_limits<int>::max();
    if (!(v > -2147483649.0))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

void DefinitionsFile::close()
{
    if (writer_.isOpen())
        writer_.close();
}

} // namespace nv
