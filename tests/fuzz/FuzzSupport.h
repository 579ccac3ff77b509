#pragma once
// What the fuzz targets share: the input bytes read as each kind of text the
// desk is handed, and a loud stop when a promise of the code is broken.

#include "common/Error.h"
#include "platform/TextFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace nv::fuzz {

// The same bytes as UTF-8 (a form field, a command line), as windows-1255
// (the desk's own files) and as UTF-16 (what the ODBC driver hands over: the
// only way a lone surrogate reaches the desk).
inline QList<QString> textsOf(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QString> texts{QString::fromUtf8(bytes)};
    try {
        texts.append(fromWindows1255(bytes));
    } catch (const Error &) {
        // A byte sequence the code page refuses is the converter's answer,
        // not a fault; the other readings still run.
    }
    if (size >= 2)
        texts.append(QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2));
    return texts;
}

// The fuzz target's body for checks of one text: `check` runs on every
// reading of the input.
template <class Check> int checkEachText(const uint8_t *data, size_t size, Check check)
{
    for (const QString &text : textsOf(data, size))
        check(text);
    return 0;
}

// Shows the text with every non-ASCII or control character escaped, so the
// report survives any terminal.
inline QByteArray shown(const QString &s)
{
    QByteArray out;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7f && u != '\\')
            out += char(u);
        else
            out += QByteArray("\\u") + QByteArray::number(u, 16).rightJustified(4, '0');
    }
    return out;
}

// A broken promise: says which, with the input and what came out, and
// aborts so libFuzzer keeps the input as a crash.
[[noreturn]] inline void broken(const char *promise, const QString &input, const QString &got = QString())
{
    std::fprintf(stderr, "\nbroken promise: %s\n  input: \"%s\"\n  got:   \"%s\"\n", promise,
                 shown(input).constData(), shown(got).constData());
    std::abort();
}

} // namespace nv::fuzz
