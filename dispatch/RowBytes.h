#pragma once
// The bytes of an end-of-day file, formatted straight from the log's values
// into windows-1255: each text is read once, one unit at a time, through the
// code page's table, with the manifest's and the transfer file's own forms
// (HTML escapes, CSV quoting, free text on one line, fixed widths) applied
// on the way. The result is byte for byte what converting each field to text
// and the text to windows-1255 gave, at a fraction of the cost on a large day.
//
// Every file keeps its line ends and writes any other control character
// (a NUL or an escape from the ERP would cut a carrier's reader short or
// shift its columns) as one "?". Inside a fixed-width record a line break
// would split the record, so there it is a "?" too (`Breaks::Mark`).

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QtGlobal>
#include <climits>

namespace nv::dispatch {

class RowBytes {
public:
    enum class Breaks { Keep, Mark };
    static constexpr int Unlimited = INT_MAX;

    RowBytes();

    QByteArray &bytes() { return b_; }
    void clear() { b_.clear(); }
    void setBreaks(Breaks b);

    // Text already in windows-1255, or plain ASCII.
    void raw(const QByteArray &encoded) { b_.append(encoded); }
    void raw(const char *ascii) { b_.append(ascii); }
    void raw(char c) { b_.append(c); }
    void blanks(int n);
    void eol() { b_.append("\r\n", 2); }
    void number(qint64 n);

    // The text's characters (at most `width`; a surrogate pair is one), as
    // they are. Returns how many were written.
    int text(QStringView t, int width = Unlimited);
    // Exactly `width` characters: the text cut or blank-filled (FixLen).
    void fixed(QStringView t, int width) { blanks(width - text(t, width)); }
    // &, < and > as entities (Field2HTML).
    void html(QStringView t);
    // A CSV field: enclosed in double quotes, with inner quotes doubled,
    // when it holds a comma, a quote or a line break; `apostrophe` puts one
    // in front of the text, inside the quotes.
    void csv(QStringView t, bool apostrophe = false);
    // Free text on one line (Field2CSV's form without the quotes): CR LF,
    // then CR, then LF become ",", double quotes become apostrophes. At most
    // `width` characters; returns how many were written.
    int flat(QStringView t, int width = Unlimited);

private:
    // One unit, or the pair starting at t[i]; returns the units taken.
    qsizetype unit(QStringView t, qsizetype i);
    QByteArray b_;
    const char *table_;
};

// The text form of a field value as the desk writes it (FieldText), without
// a copy for the texts that make up nearly every field.
QString TextOf(const QVariant &v);
// A whole number held as an integer: its digits, with no text in between.
bool WriteInteger(RowBytes &out, const QVariant &v);

} // namespace nv::dispatch
