// Jet query texts as the log engine rewrites them for SQLite. The rewriting
// may only touch date literals and the True/False words; quoted strings and
// bracketed names must come through as they were written.

#include "FuzzSupport.h"
#include "platform/JetSql.h"

using namespace nv;

namespace {

bool mayBeRewritten(const QString &s)
{
    return s.contains(QLatin1Char('#')) || s.contains(QLatin1String("true"), Qt::CaseInsensitive)
           || s.contains(QLatin1String("false"), Qt::CaseInsensitive);
}

void check(const QString &text)
{
    const QString out = db::translateJet(text);
    if (!mayBeRewritten(text) && out != text)
        fuzz::broken("a text without '#', True or False is passed on unchanged", text, out);

    // The same text as a string literal and as a bracketed name: copied
    // untouched, whatever it holds.
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    const QString literal = QStringLiteral("x = '") + doubled + QStringLiteral("' And True");
    const QString literalOut = db::translateJet(literal);
    if (literalOut != literal.left(literal.size() - 4) + QLatin1Char('1'))
        fuzz::broken("a quoted string is copied untouched", literal, literalOut);

    if (!text.contains(QLatin1Char(']'))) {
        const QString name = QStringLiteral("[") + text + QStringLiteral("] = False");
        const QString nameOut = db::translateJet(name);
        if (nameOut != name.left(name.size() - 5) + QLatin1Char('0'))
            fuzz::broken("a bracketed name is copied untouched", name, nameOut);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz::checkEachText(data, size, check);
}
