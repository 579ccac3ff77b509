/*
 * Decides from tokens alone whether a SELECT reads one table plainly enough for its rows to be
 * written back, and records the offsets of its column list and FROM part. analyzeSelect returns
 * with singleTable still false at the first sign of anything else. That includes DISTINCT,
 * DISTINCTROW or TOP; an aggregate, grouping or set operator outside subqueries; no top-level
 * FROM; or anything after the table other than WHERE, ORDER, LIMIT or ";". Offsets are filled in
 * as they are found, so a rejected shape may carry some of them.
 */
#include "platform/SelectShape.h"

#include "platform/SqlLexer.h"

#include <initializer_list>
#include <vector>

namespace nv::db::detail {

namespace {

using sqltext::Token;

// The tokens the analysis looks at: blanks and comments left out.
std::vector<Token> tokens(const QString &sql)
{
    std::vector<Token> out;
    sqltext::Lexer lexer(sql);
    while (!lexer.atEnd()) {
        const Token t = lexer.next();
        if (t.kind != Token::Space && t.kind != Token::Comment)
            out.push_back(t);
    }
    return out;
}

} // namespace

SelectShape analyzeSelect(const QString &sql)
{
    SelectShape shape;
    const std::vector<Token> t = tokens(sql);
    auto text = [&](size_t k) { return QStringView(sql).mid(t[k].pos, t[k].len); };
    auto is = [&](size_t k, const char *word) {
        return k < t.size() && t[k].kind == Token::Word
               && text(k).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    auto isPunct = [&](size_t k, char p) {
        return k < t.size() && t[k].kind == Token::Punct && sql[t[k].pos] == QLatin1Char(p);
    };
    auto isAny = [&](size_t k, std::initializer_list<const char *> words) {
        for (const char *w : words)
            if (is(k, w))
                return true;
        return false;
    };
    if (!is(0, "SELECT"))
        return shape;
    size_t k = 1;
    if (isAny(k, {"DISTINCT", "DISTINCTROW", "TOP"}))
        return shape;
    if (is(k, "ALL"))
        ++k;
    // Offset of the first column's token; the text's end when nothing follows.
    shape.listStart = k < t.size() ? t[k].pos : sql.size();

    // One pass over the whole text: the top-level FROM, and anything that
    // folds rows together (aggregates outside subqueries, grouping, set
    // operators) and so leaves no single row to write back.
    std::vector<bool> parens; // true for a subquery's parenthesis
    // Counts open parentheses that begin a SELECT or WITH. Aggregates are judged only when it is
    // zero, clauses only when no parenthesis is open. An unmatched ")" is ignored.
    int subqueries = 0;
    size_t from = 0;
    for (size_t j = k; j < t.size(); ++j) {
        if (isPunct(j, '(')) {
            const bool sub = is(j + 1, "SELECT") || is(j + 1, "WITH");
            parens.push_back(sub);
            subqueries += sub;
            continue;
        }
        if (isPunct(j, ')')) {
            if (!parens.empty()) {
                subqueries -= parens.back();
                parens.pop_back();
            }
            continue;
        }
        // "SELECT (SELECT max(x) FROM b) AS m FROM a" passes, but "SELECT nz(max(x)) FROM a" is
        // refused, since that parenthesis is no subquery.
        if (subqueries == 0
            && isAny(j, {"count", "sum", "avg", "min", "max", "first", "last", "stdev", "stdevp",
                         "var", "varp", "total", "group_concat"})
            && isPunct(j + 1, '('))
            return shape;
        if (parens.empty()) {
            if (isAny(j, {"GROUP", "HAVING", "UNION", "EXCEPT", "INTERSECT", "WINDOW"}))
                return shape;
            // Only the first top-level FROM counts. Zero can mean "none" because token 0 is
            // SELECT.
            if (from == 0 && is(j, "FROM"))
                from = j;
        }
    }
    if (from == 0)
        return shape;
    shape.listEnd = t[from].pos;

    size_t j = from + 1;
    auto isTableName = [&](size_t m) {
        return m < t.size() && (t[m].kind == Token::Name || t[m].kind == Token::Word);
    };
    if (!isTableName(j))
        return shape;
    size_t nameTok = j;
    // For "s.t" the table is t, and the qualifier covers "s.t".
    if (isPunct(j + 1, '.') && isTableName(j + 2)) { // schema.table
        nameTok = j + 2;
        j += 2;
    }
    shape.fromStart = t[from + 1].pos;
    auto unquote = [&](size_t m) {
        return t[m].kind == Token::Name ? sqltext::unquotedName(text(m)) : text(m).toString();
    };
    shape.tableName = unquote(nameTok);
    shape.qualifier = sql.mid(t[from + 1].pos, t[j].pos + t[j].len - t[from + 1].pos);
    ++j;
    static const std::initializer_list<const char *> clauses = {
        "WHERE", "ORDER", "LIMIT", "LEFT", "RIGHT", "INNER", "OUTER", "FULL", "CROSS",
        "NATURAL", "JOIN", "ON", "USING", "INDEXED", "NOT"};
    // An alias after AS, or a bare word not in clauses, replaces the qualifier: "FROM t AS x" and
    // "FROM t x" both give x, kept as written.
    if (is(j, "AS") && isTableName(j + 1)) {
        shape.qualifier = text(j + 1).toString();
        j += 2;
    } else if (j < t.size() && (t[j].kind == Token::Name || t[j].kind == Token::Word)
               && !isAny(j, clauses)) {
        shape.qualifier = text(j).toString();
        ++j;
    }
    // Ends after the last token of the table name or its alias.
    shape.fromEnd = t[j - 1].pos + t[j - 1].len;
    if (j < t.size() && !isPunct(j, ';') && !isAny(j, {"WHERE", "ORDER", "LIMIT"}))
        return shape; // a join, a list of tables or an index hint
    shape.singleTable = true;
    return shape;
}

} // namespace nv::db::detail
