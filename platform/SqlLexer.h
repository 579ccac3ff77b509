#pragma once
// The one reading of SQL text that every rewriting of a query shares: the
// Jet translation of the log's queries, the shape of a SELECT, and the demo
// company's date literals. It only tells apart what must never be rewritten
// (strings, quoted names, comments) from words and punctuation; it does not
// judge the text, which the engine does.
//
// Rules: '...' and "..." and `...` run to their closing quote, a doubled
// quote standing for itself; [...] runs to its "]", "]]" standing for one
// "]"; "--" runs to the end of the line, "/*" to its "*/". An unterminated
// run goes to the end of the text, so that the engine reports it.

#include <QString>
#include <QStringView>

namespace nv::sqltext {

struct Token {
    enum Kind { Space, Comment, Literal, Name, Word, Punct };
    Kind kind = Punct;
    qsizetype pos = 0;
    qsizetype len = 0;
    qsizetype end() const { return pos + len; }
};

// Letters, digits, "_" and "$": the characters of one word, numbers included.
bool isWordChar(QChar c);

class Lexer {
public:
    explicit Lexer(const QString &sql) : s_(sql) {}
    bool atEnd() const { return i_ >= s_.size(); }
    // The token at the current position; the position moves past it.
    Token next();
    // Goes on reading at `pos` (past something the caller read itself).
    void moveTo(qsizetype pos) { i_ = pos; }
    QStringView text(const Token &t) const { return QStringView(s_).mid(t.pos, t.len); }

private:
    qsizetype quoted(QChar close) const;
    const QString &s_;
    qsizetype i_ = 0;
};

// A quoted name without its quotes, doubled quotes made single.
QString unquotedName(QStringView name);

} // namespace nv::sqltext
