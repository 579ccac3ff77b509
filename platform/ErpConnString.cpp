/*
 * Splits connection strings into "key=value" pairs and uses them two ways: reading one value out
 * of an ODBC string, and rewriting an OLE DB string into ODBC keys for the SQL Server driver.
 * Braced values may hold ";" or "=" without ending the pair. Each pair keeps its piece as written,
 * so keys the translation does not know pass through unchanged.
 */
#include "platform/ErpConnString.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace nv::erp {

namespace {

struct Pair {
    QString key;   // trimmed
    QString value; // exactly as written
    QString piece; // the whole "key=value" as written
    bool hasValue = false;
};

// "key=value;" pairs. A value in braces ("{SQL Server}", "{a;b}") runs to
// its closing brace, a doubled "}}" standing for one "}", as ODBC writes
// values that hold ";" or braces; the first "=" ends the key.
QList<Pair> splitPairs(const QString &text)
{
    QList<Pair> pairs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype start = i;
        qsizetype eq = -1;
        while (i < n && text[i] != QLatin1Char(';')) {
            // Only the first "=" splits key from value, so later ones stay in the value. Spaces
            // after it are skipped only to see whether the value opens with a brace.
            if (text[i] == QLatin1Char('=') && eq < 0) {
                eq = i;
                qsizetype v = i + 1;
                while (v < n && text[v] == QLatin1Char(' '))
                    ++v;
                if (v < n && text[v] == QLatin1Char('{')) {
                    // Skip the braced value, "}}" included.
                    i = v + 1;
                    // Example: in "pwd={a}};b};uid=u" the "}}" is stepped over and the lone "}"
                    // ends the value, so the ";" inside stays in it. An unclosed brace runs to the
                    // end of the text.
                    while (i < n) {
                        if (text[i] == QLatin1Char('}')) {
                            if (i + 1 < n && text[i + 1] == QLatin1Char('}')) {
                                i += 2;
                                continue;
                            }
                            ++i;
                            break;
                        }
                        ++i;
                    }
                    // The outer scan resumes past the closing brace, so any text between it and
                    // the next ";" still joins this piece.
                    continue;
                }
            }
            ++i;
        }
        const QString piece = text.mid(start, i - start);
        if (i < n)
            ++i; // the ";"
        // Blank segments, as from ";;" or a trailing ";", make no pair.
        if (piece.trimmed().isEmpty())
            continue;
        Pair p;
        p.piece = piece;
        if (eq < 0) {
            p.key = piece.trimmed();
        } else {
            p.key = text.mid(start, eq - start).trimmed();
            // The value runs from after "=" to the end of the piece, untrimmed and with its
            // braces.
            p.value = text.mid(eq + 1, start + piece.size() - eq - 1);
            p.hasValue = true;
        }
        pairs.append(p);
    }
    return pairs;
}

bool isOleDbForm(const QString &text)
{
    // Only a Provider key at the very start, after whitespace, marks the OLE DB form; the pattern
    // is compiled once.
    static const QRegularExpression provider(QStringLiteral("^\\s*provider\\s*="),
                                             QRegularExpression::CaseInsensitiveOption);
    return provider.match(text).hasMatch();
}

} // namespace

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString odbcValue(const QString &odbc, const QString &key)
{
    for (const Pair &p : splitPairs(odbc)) {
        if (!p.hasValue || !sameText(p.key, key))
            continue;
        const QString v = p.value.trimmed();
        // Example: the value "{a}};b}" gives "a};b". Without both braces the value comes back
        // untrimmed.
        if (v.size() >= 2 && v.startsWith(QLatin1Char('{')) && v.endsWith(QLatin1Char('}')))
            return v.mid(1, v.size() - 2).replace(QStringLiteral("}}"), QStringLiteral("}"));
        return p.value;
    }
    // An absent key, or one written without "=", gives a null string.
    return QString();
}

QString toOdbcConnectionString(const QString &connectionString)
{
    if (!isOleDbForm(connectionString))
        return connectionString;
    // Example: "Provider=sqloledb;Data Source=srv;User Id=u" becomes "driver={SQL
    // Server};server=srv;uid=u".
    QStringList out{QStringLiteral("driver={SQL Server}")};
    for (const Pair &p : splitPairs(connectionString)) {
        if (!p.hasValue) {
            out.append(p.piece);
            continue;
        }
        const QString key = p.key.toLower();
        if (key == QLatin1String("provider") || key == QLatin1String("persist security info"))
            continue;
        if (key == QLatin1String("data source"))
            out.append(QStringLiteral("server=") + p.value);
        else if (key == QLatin1String("user id"))
            out.append(QStringLiteral("uid=") + p.value);
        else if (key == QLatin1String("password"))
            out.append(QStringLiteral("pwd=") + p.value);
        else if (key == QLatin1String("initial catalog"))
            out.append(QStringLiteral("database=") + p.value);
        else if (key == QLatin1String("integrated security")) {
            // Any value other than these three drops the key without adding anything.
            const QString v = p.value.trimmed();
            // "False" asks for the SQL login the other keys carry.
            if (sameText(v, QStringLiteral("SSPI")) || sameText(v, QStringLiteral("true"))
                || sameText(v, QStringLiteral("yes")))
                out.append(QStringLiteral("Trusted_Connection=yes"));
        } else {
            out.append(p.piece);
        }
    }
    return out.join(QLatin1Char(';'));
}

} // namespace nv::erp
