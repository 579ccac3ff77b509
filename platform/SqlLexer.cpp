/*
 * Splits SQL text into tokens one at a time for a caller that walks a Lexer. next() looks at the
 * character under the position, picks the kind (a run of spaces, a line or block comment, a quoted
 * literal or name, a word, or else one punctuation character) and moves past it. quoted() finds
 * where a quoted run ends, for literals and names alike, and unquotedName() strips the quotes
 * again afterwards.
 */
#include "platform/SqlLexer.h"

namespace nv::sqltext {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Index just past the run that opens at the current position; a doubled `close` is stepped over as
// a pair. For 'it''s' the quotes at 3 and 4 are skipped, and the result is 7. An unterminated run
// gives the text's length.
qsizetype Lexer::quoted(QChar close) const
{
    const qsizetype n = s_.size();
    qsizetype j = i_ + 1;
    while (j < n) {
        if (s_[j] == close) {
            if (j + 1 < n && s_[j + 1] == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return n;
}

// Callers check atEnd() first, because the character at the position is read unconditionally.
// Anything no branch claims stays the one-character Punct set up here.
Token Lexer::next()
{
    const qsizetype n = s_.size();
    const QChar c = s_[i_];
    const QChar after = i_ + 1 < n ? s_[i_ + 1] : QChar();
    Token t{Token::Punct, i_, 1};
    if (c.isSpace()) {
        qsizetype j = i_ + 1;
        while (j < n && s_[j].isSpace())
            ++j;
        t = {Token::Space, i_, j - i_};
    } else if (c == QLatin1Char('-') && after == QLatin1Char('-')) {
        // The comment stops before the newline, which then starts the next Space token; with no
        // newline it runs to the end.
        qsizetype j = s_.indexOf(QLatin1Char('\n'), i_);
        j = j < 0 ? n : j;
        t = {Token::Comment, i_, j - i_};
    } else if (c == QLatin1Char('/') && after == QLatin1Char('*')) {
        const qsizetype e = s_.indexOf(QLatin1String("*/"), i_ + 2);
        t = {Token::Comment, i_, (e < 0 ? n : e + 2) - i_};
    } else if (c == QLatin1Char('\'')) {
        t = {Token::Literal, i_, quoted(c) - i_};
    } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
        t = {Token::Name, i_, quoted(c) - i_};
    } else if (c == QLatin1Char('[')) {
        t = {Token::Name, i_, quoted(QLatin1Char(']')) - i_};
    } else if (isWordChar(c)) {
        qsizetype j = i_ + 1;
        while (j < n && isWordChar(s_[j]))
            ++j;
        t = {Token::Word, i_, j - i_};
    }
    i_ = t.end();
    return t;
}

// For "[a]]b]" this gives "a]b". A name shorter than two characters is returned as it is.
QString unquotedName(QStringView name)
{
    if (name.size() < 2)
        return name.toString();
    const QChar open = name[0];
    const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
    QString s = name.mid(1, name.size() - 2).toString();
    s.replace(QString(2, close), QString(close));
    return s;
}

} // namespace nv::sqltext
