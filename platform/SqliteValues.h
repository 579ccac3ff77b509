#pragma once
// Values between the desk and SQLite: the column types the local file
// declares and how any declared type reads back, the stored date text, and
// the conversion of a value into a column's stored form and out of it.
// The declared-type reader and the date parser serve the demo company too.

#include "platform/HebrewCollation.h"
#include "platform/LocalDb.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

struct sqlite3;

namespace nv::db::detail {

// Errors the local engine's objects share, with the original engine's texts.
[[noreturn]] void raiseObjectInvalid();
[[noreturn]] void raiseItemNotFound();
[[noreturn]] void raiseNoCurrent();

// A declared column type ("VARCHAR(50)", "INTEGER", "NUMERIC(19,6)", ...)
// read as SQLite's affinity rules read it, in their order; each engine maps
// the family onto its own types.
struct DeclaredType {
    enum Family {
        Unknown,
        Text,     // VARCHAR(n), CHAR(n) (size n), or any CHAR, TEXT, CLOB (size 255)
        Boolean,  // BIT, BOOL...
        Short,    // SHORT, the local file's 16-bit integer
        Long,     // LONG, the local file's 32-bit integer
        Integer,  // INTEGER, anything with INT but BIGINT
        BigInt,
        Real,     // DOUBLE, REAL, FLOA.., DOUB..
        Decimal,  // NUMERIC, DECIMAL, MONEY
        DateTime, // DATETIME, TIMESTAMP
        Date,     // anything else with DATE
        Time,     // anything else with TIME
    };
    Family family = Unknown;
    int size = 0;
};
DeclaredType readDeclaredType(const char *declared);

// The local file's column definition of a field.
QString declaredType(const FieldDef &f, TextOrder order);

// How the local file reads a declared type.
struct TypeInfo {
    FieldType type = FieldType::Text;
    int size = 0;
    bool known = false;
};
TypeInfo localType(const char *declared);

bool isAutoIncrement(sqlite3 *db, const QString &table, const QString &field);

// A date text as the files keep it ("yyyy-mm-dd[ hh:mm[:ss[.fff]]]"), or,
// when `dayFirst` allows it, as the clerk types it (d/m/yy or d.m.yyyy, an
// optional time). Invalid when the text names no real day and time.
enum class DayFirst { Accepted, Refused };
QDateTime parseDateText(const QString &text, DayFirst dayFirst = DayFirst::Accepted);
QString storedDate(const QDateTime &dt);

// A value on its way into the file, in the column's stored form: Null,
// integer, double or text.
QVariant toStored(const QVariant &v, const ColumnInfo &c);
// A stored value as the caller reads it, by the column's definition.
QVariant fromStored(const QVariant &raw, const ColumnInfo &c);

} // namespace nv::db::detail
