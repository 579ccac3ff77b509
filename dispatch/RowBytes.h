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
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QtGlobal>
#include <climits>

namespace nv::dispatch {

// A text as the log stores it, in UTF-8.
struct Utf8 {
    QByteArrayView bytes;
};

class RowBytes {
public:
    enum class Breaks { Keep, Mark };
    static constexpr int Unlimited = INT_MAX;

    RowBytes();

    QByteArray &bytes() { return b_; }
    void clear() { b_.resize(0); } // keeps the room for the next rows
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
    void fixed(QStringView t, int width);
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
    // The same, blank-filled to exactly `width` characters.
    void fixedFlat(QStringView t, int width);

    // The same forms straight from the log's UTF-8, with the same bytes as
    // the text's characters give above; bytes that are no clean UTF-8 take
    // the road through QString, as reading the field as a value does.
    int text(Utf8 t, int width = Unlimited);
    void fixed(Utf8 t, int width);
    void html(Utf8 t);
    void csv(Utf8 t, bool apostrophe = false);
    int flat(Utf8 t, int width = Unlimited);
    void fixedFlat(Utf8 t, int width);

private:
    // Room for at most `most` bytes at the end, written through w_ until
    // done() gives the bytes their length: one check per text, not one
    // per character.
    void room(qsizetype most);
    void done() { b_.resize(w_ - b_.data()); }
    // A character (beyond the BMP: any value from 0x10000) in the code page.
    void put(char32_t c) { *w_++ = c > 0xFFFF ? '?' : table_[c]; }
    void put(const char *ascii, int n)
    {
        for (int i = 0; i < n; ++i)
            *w_++ = ascii[i];
    }
    template <class Chars>
    int textOf(Chars s, int width);
    template <class Chars>
    bool htmlOf(Chars s);
    template <class Chars>
    bool csvOf(Chars s, bool quoted, bool apostrophe);
    template <class Chars>
    int flatOf(Chars s, int width);
    template <class Chars>
    bool padded(Chars s, int width, bool flat);
    QByteArray b_;
    const char *table_;
    char *w_ = nullptr;
};

// The text form of a field value as the desk writes it (FieldText), without
// a copy for the texts that make up nearly every field.
QString TextOf(const QVariant &v);
// A whole number held as an integer: its digits, with no text in between.
bool WriteInteger(RowBytes &out, const QVariant &v);

} // namespace nv::dispatch
