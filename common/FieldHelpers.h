#pragma once
// Null-safe conversions from a field value (QVariant; invalid = Null) to the
// texts and numbers that labels, manifests and files are built from.

#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace nv {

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

} // namespace nv
