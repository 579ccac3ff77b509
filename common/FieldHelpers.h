#pragma once
// Null-safe conversions from a field value (QVariant; invalid = Null) to the
// texts and numbers that labels, manifests and files are built from.

#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace nv {

// A field value is Null when it holds nothing: an invalid variant (what the
// engines hand back for a Null column) or a null one.
inline bool IsNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// Null gives 0; anything else its value as a number (a text that is no
// number counts as 0, as the original engine's Val did).
double Field2Num(const QVariant &v);
// The same, as a 16-bit integer rounded half to even; out of range is an
// Overflow error rather than a silent wrap.
qint16 Field2Int(const QVariant &v);

// Null and the import's "?" placeholder read as empty.
QString NullToStr(const QVariant &v);
// Null reads as empty; other values are trimmed of blanks at both ends.
QString NullToTrimStr(const QVariant &v);
// Every CR becomes CR LF; everything else, line feeds included, is kept.
QString CRToCRLF(const QString &s);

// The text form of a field value as the desk writes it: whole numbers
// without decimals, dates as dd/mm/yyyy (with the time when it has one),
// Booleans as True/False.
QString FieldText(const QVariant &v);

// Round half to even, as the original runtime's CInt/CLng did.
double RoundHalfEven(double x);

// True when the text reads as a number (leading/trailing blanks allowed).
bool IsNumeric(const QString &s);
// The leading number of a text (blanks skipped, reading stops at the first
// character that cannot continue it); no number gives 0.
double Val(const QString &s);

// A whole number of decimal digits only, as a safe SQL operand.
bool IsWholeNumber(const QString &s);
// A document number that is about to become part of a query text: digits
// only (blanks around it allowed), else an error saying so.
void RequireDocumentNumber(const QString &docNum);

// Shortest decimal text of a number: 9 -> "9", 1.5 -> "1.5", 5000 -> "5000".
QString NumText(double x);

// &, < and > as entities, so that a text never turns into markup.
QString HtmlEscape(const QString &s);
// An HTML cell text: Null gives "&nbsp;"; any other value its text form with
// &, < and > escaped, so a value can never open markup of its own.
QString Field2HTML(const QVariant &v);
// Every CR becomes "<br>"; line feeds stay. Apply to Field2HTML's result, so
// the inserted tags are the only markup.
QString CR2Tag(const QString &s);

// A free-text field flattened onto one line: Null, empty and the "?"
// placeholder give empty text (never quoted); CR LF, then CR, then LF become
// ","; double quotes become apostrophes; `quote` encloses the result in
// double quotes.
QString Field2CSV(const QVariant &v, bool quote);

// Exactly `width` characters: Null gives blanks; otherwise the value's text
// cut or blank-filled on the right. Counts code points, since windows-1255
// writes each as one byte (an unmappable one as "?"), so a character outside
// the BMP still takes one column.
QString FixLen(const QVariant &v, int width);

} // namespace nv
