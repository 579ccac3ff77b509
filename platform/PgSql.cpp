/*
 * Rewrites Jet query text for the server token by token. The text is lexed once by tokensOf;
 * Translation first scans it for AS aliases, then run walks the tokens, copying each piece or
 * replacing date literals, True and False, and names with their quoted defined case. A name is
 * looked up in the caller's NameMap first, then among the collected aliases, and a word neither
 * knows passes through as written. A "?" or a second statement stops the translation with an Error
 * instead of yielding server text.
 */
#include "platform/PgSql.h"

#include "common/Error.h"
#include "platform/JetSql.h"
#include "platform/SqlLexer.h"

#include <QSet>
#include <vector>

namespace nv::db::pg {

namespace {

using sqltext::Token;

bool isKeyword(QStringView word)
{
    // Compared after folding the word to lower case. A word in this set is left as written unless
    // it directly follows a dot, where it still goes through the name lookup.
    static const QSet<QString> keywords = {
        "all",    "and",  "any",      "as",     "asc",   "between", "by",    "case",  "cross",  "default",
        "delete", "desc", "distinct", "else",   "end",   "exists",  "false", "from",  "full",   "group",
        "having", "in",   "inner",    "insert", "into",  "is",      "join",  "left",  "like",   "limit",
        "not",    "null", "offset",   "on",     "or",    "order",   "outer", "right", "select", "set",
        "then",   "true", "union",    "update", "using", "values",  "when",  "where", "with"};
    return keywords.contains(word.toString().toLower());
}

std::vector<Token> tokensOf(const QString &sql)
{
    std::vector<Token> out;
    sqltext::Lexer lexer(sql);
    while (!lexer.atEnd())
        out.push_back(lexer.next());
    return out;
}

bool significant(const Token &t) { return t.kind != Token::Space && t.kind != Token::Comment; }

// The next token after k that is neither blank nor comment; -1 at the end.
qsizetype nextSignificant(const std::vector<Token> &t, qsizetype k)
{
    for (qsizetype j = k + 1; j < qsizetype(t.size()); ++j)
        if (significant(t[size_t(j)]))
            return j;
    return -1;
}

class Translation {
public:
    Translation(const QString &jet, const NameMap &names) : s_(jet), names_(names), t_(tokensOf(jet)) { collectAliases(); }

    QString run()
    {
        QString out;
        out.reserve(s_.size() + 32);
        for (qsizetype k = 0; k < qsizetype(t_.size()); ++k) {
            const Token &t = t_[size_t(k)];
            const QStringView piece = text(t);
            if (t.kind == Token::Punct && piece == u'#') {
                QString lit;
                qsizetype end = 0;
                // A "#" opens a date only when detail::dateLiteral accepts the text from there;
                // otherwise it falls through and is copied as is.
                if (detail::dateLiteral(s_, t.pos, &lit, &end)) {
                    out += lit;
                    // The lexer split the literal into several tokens; each one starting before
                    // its end is skipped, so the date is written once.
                    while (k + 1 < qsizetype(t_.size()) && t_[size_t(k + 1)].pos < end)
                        ++k;
                    continue;
                }
            } else if (t.kind == Token::Punct && piece == u'?') {
                throw Error(err::TooFewParameters, QStringLiteral("Too few parameters. Expected 1."));
            } else if (t.kind == Token::Punct && piece == u';') {
                // A ";" followed only by blanks or comments is dropped; anything significant after
                // it is refused.
                if (nextSignificant(t_, k) >= 0)
                    throw Error(err::TextAfterStatement, QStringLiteral("Characters found after end of SQL statement."));
                continue;
            } else if (t.kind == Token::Word) {
                out += word(k);
                continue;
            } else if (t.kind == Token::Name) {
                out += name(t);
                continue;
            }
            out += piece;
        }
        return out;
    }

private:
    QStringView text(const Token &t) const { return QStringView(s_).mid(t.pos, t.len); }

    bool isNameToken(qsizetype k) const
    {
        return k >= 0 && (t_[size_t(k)].kind == Token::Word || t_[size_t(k)].kind == Token::Name);
    }

    QString bare(const Token &t) const { return t.kind == Token::Name ? sqltext::unquotedName(text(t)) : text(t).toString(); }

    // Names given after AS keep their case wherever the query uses them.
    void collectAliases()
    {
        for (qsizetype k = 0; k < qsizetype(t_.size()); ++k) {
            const Token &t = t_[size_t(k)];
            if (t.kind != Token::Word || text(t).compare(QLatin1String("AS"), Qt::CaseInsensitive) != 0)
                continue;
            const qsizetype n = nextSignificant(t_, k);
            if (!isNameToken(n))
                continue;
            const QString alias = bare(t_[size_t(n)]);
            // An alias spelled like a table or field is not recorded, so the defined case wins for
            // it. Of two spellings of one alias, the later insert wins.
            if (!names_.contains(alias.toLower()))
                aliases_.insert(alias.toLower(), alias);
        }
    }

    // Tables and fields come before aliases; an empty result means neither knows the name.
    QString exact(const QString &name) const
    {
        const QString key = name.toLower();
        if (const auto it = names_.constFind(key); it != names_.constEnd())
            return *it;
        return aliases_.value(key);
    }

    QString word(qsizetype k) const
    {
        const Token &t = t_[size_t(k)];
        const QStringView w = text(t);
        // A word right after a dot, as in t.True, is a member name: the True/False and keyword
        // rules don't apply to it.
        const bool member = t.pos > 0 && s_[t.pos - 1] == u'.';
        if (!member && w.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("TRUE");
        if (!member && w.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("FALSE");
        const qsizetype n = nextSignificant(t_, k);
        // "INSERT INTO t (a, b)": the table's name before its list of fields.
        const bool call = n >= 0 && text(t_[size_t(n)]) == u'(' && !afterInto(k);
        // A word followed by "(" is taken as a function call and left alone, except right after
        // INTO. So is a word that starts with a digit.
        if (call || (!member && isKeyword(w)) || w.front().isDigit())
            return w.toString();
        const QString known = exact(w.toString());
        // With names mapping "qty" to "Qty", the word QTY becomes "Qty" in quotes. An unknown word
        // stays unquoted and the server folds it.
        return known.isEmpty() ? w.toString() : quoted(known);
    }

    bool afterInto(qsizetype k) const
    {
        // Only the nearest significant token before k is checked.
        for (qsizetype j = k - 1; j >= 0; --j)
            if (significant(t_[size_t(j)]))
                return text(t_[size_t(j)]).compare(QLatin1String("INTO"), Qt::CaseInsensitive) == 0;
        return false;
    }

    QString name(const Token &t) const
    {
        const QString bareName = bare(t);
        const QString known = exact(bareName);
        if (!known.isEmpty())
            return quoted(known);
        // Jet reads "..." that names nothing as a text, as the file engine does.
        if (text(t).front() == u'"') {
            QString literal = bareName;
            // Single quotes are doubled for the text literal: "it's" becomes 'it''s'.
            literal.replace(u'\'', QStringLiteral("''"));
            return u'\'' + literal + u'\'';
        }
        // Any other quoted form the map doesn't know is quoted as written, keeping its case.
        return quoted(bareName);
    }

    // Both are references to the caller's objects, which must outlive the Translation;
    // translateForServer uses it for one run within the same expression.
    const QString &s_;
    const NameMap &names_;
    NameMap aliases_;
    std::vector<Token> t_;
};

} // namespace

QString quoted(const QString &name)
{
    // Embedded double quotes are doubled: a"b becomes "a""b".
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

QString translateForServer(const QString &jet, const NameMap &names) { return Translation(jet, names).run(); }

} // namespace nv::db::pg
