#pragma once
// Small facts about SQL texts that both engines' rewriting needs.

#include <QString>

namespace nv::sqltext {

// Index just past the quoted run that opens at `open` and closes with
// `close` ("'", '"' or "]"); a doubled closing character inside stands for
// itself, as both dialects have it. An unterminated run goes to the end, so
// that the engine, not the rewriting, reports it.
inline qsizetype endOfQuoted(const QString &sql, qsizetype open, QChar close)
{
    qsizetype j = open + 1;
    while (j < sql.size()) {
        if (sql[j] == close) {
            if (j + 1 < sql.size() && sql[j + 1] == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return sql.size();
}

} // namespace nv::sqltext
