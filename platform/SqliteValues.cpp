/*
 * Converts values between the callers' QVariants and what SQLite stores, steered by each column's
 * declared type. readDeclaredType and localType read a declared type text into a family and a
 * FieldType, and declaredType writes the text for a new column so that reading it back gives the
 * same FieldType. toStored checks and converts a value before it is written, raising conversion or
 * overflow errors, and fromStored turns a stored value back into the column's type. parseDateText
 * and storedDate carry dates as text between the two.
 */
#include "platform/SqliteValues.h"

#include "common/Dates.h"
#include "common/FieldHelpers.h"
#include "platform/JetSql.h"

#include <QLocale>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cmath>

namespace nv::db::detail {

namespace {

[[noreturn]] void raiseConversion()
{
    throw Error(err::ConversionError, QStringLiteral("Data type conversion error."));
}

[[noreturn]] void raiseOverflow()
{
    throw Error(err::Overflow, QStringLiteral("Overflow"));
}

[[noreturn]] void raiseInvalidType()
{
    throw Error(err::InvalidFieldType, QStringLiteral("Invalid field data type."));
}

bool parseNumber(const QString &text, double *out)
{
    bool ok = false;
    // The C locale and trimming fix the format whatever the user's locale: " 2.5 " reads as 2.5,
    // while "2,5" fails.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok)
        *out = v;
    return ok;
}

bool isNumeric(const QVariant &v)
{
    // Bool is left out here because numberOf gives it its own value.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

double numberOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1.0 : 0.0; // the desk's language: True is -1
    if (isNumeric(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        double d = 0;
        // Text that does not parse, and any other type, falls to the conversion error; "abc"
        // raises it.
        if (parseNumber(v.toString(), &d))
            return d;
    }
    raiseConversion();
}

qint64 wholeNumberOf(const QVariant &v, qint64 low, qint64 high)
{
    // Whole numbers are range-checked as they are, without a trip through double that could round
    // large values.
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        const qint64 n = v.toLongLong();
        if (n < low || n > high)
            raiseOverflow();
        return n;
    }
    const double d = numberOf(v);
    if (!std::isfinite(d))
        raiseOverflow();
    const double r = std::nearbyint(d); // halves to even, as the original rounded
    // Example: 2.5 rounds to 2 and 3.5 to 4; 40000 against the -32768..32767 range raises
    // overflow.
    if (r < double(low) || r > double(high))
        raiseOverflow();
    return qint64(r);
}

QVariant byStoredClass(const QVariant &raw)
{
    if (raw.typeId() == QMetaType::LongLong) {
        const qlonglong n = raw.toLongLong();
        // A stored integer that fits 32 bits comes back as int, so 5 reads as int while 3000000000
        // stays qlonglong.
        if (n >= INT32_MIN && n <= INT32_MAX)
            return int(n);
    }
    return raw;
}

DeclaredType::Family familyOf(const QString &d)
{
    using F = DeclaredType;
    // The exact names declaredType writes are matched first; the substring tests follow in an
    // order that matters, BIGINT before INT and TIMESTAMP or DATETIME before DATE and TIME, since
    // the longer names contain the shorter.
    if (d == QLatin1String("BIT"))
        return F::Boolean;
    if (d == QLatin1String("SHORT"))
        return F::Short;
    if (d == QLatin1String("LONG"))
        return F::Long;
    if (d.contains(QLatin1String("BIGINT")))
        return F::BigInt;
    if (d.contains(QLatin1String("INT")))
        return F::Integer;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT"))
        || d.contains(QLatin1String("CLOB")))
        return F::Text;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA"))
        || d.contains(QLatin1String("DOUB")))
        return F::Real;
    if (d.contains(QLatin1String("NUMERIC")) || d.contains(QLatin1String("DECIMAL"))
        || d.contains(QLatin1String("MONEY")))
        return F::Decimal;
    if (d.contains(QLatin1String("BOOL")))
        return F::Boolean;
    if (d.contains(QLatin1String("TIMESTAMP")) || d.contains(QLatin1String("DATETIME")))
        return F::DateTime;
    if (d.contains(QLatin1String("DATE")))
        return F::Date;
    if (d.contains(QLatin1String("TIME")))
        return F::Time;
    return F::Unknown;
}

} // namespace

void raiseObjectInvalid()
{
    throw Error(err::ObjectInvalid, QStringLiteral("Object invalid or no longer set."));
}

void raiseItemNotFound()
{
    throw Error(err::ItemNotFound, QStringLiteral("Item not found in this collection."));
}

void raiseNoCurrent()
{
    throw Error(err::NoCurrentRecord, QStringLiteral("No current record."));
}

DeclaredType readDeclaredType(const char *declared)
{
    DeclaredType t;
    if (!declared)
        return t;
    // Trimming and uppercasing make every match below case-insensitive.
    const QString d = QString::fromUtf8(declared).trimmed().toUpper();
    static const QRegularExpression sized(QStringLiteral("^(?:VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)"));
    // A sized character type is taken first and keeps its length: "varchar(40)" gives Text of size
    // 40, "CHAR (10)" size 10. The pattern is anchored only at the start, so a trailing COLLATE
    // clause does not stop it.
    if (const auto m = sized.match(d); m.hasMatch()) {
        t.family = DeclaredType::Text;
        t.size = m.captured(1).toInt();
        return t;
    }
    t.family = familyOf(d);
    if (t.family == DeclaredType::Text)
        t.size = 255;
    return t;
}

TypeInfo localType(const char *declared)
{
    const DeclaredType d = readDeclaredType(declared);
    TypeInfo t;
    t.known = true;
    switch (d.family) {
    // For Text only the size is set; the type stays as TypeInfo starts it.
    case DeclaredType::Text:
        t.size = d.size;
        break;
    case DeclaredType::Boolean:
        t.type = FieldType::Boolean;
        break;
    case DeclaredType::Short:
        t.type = FieldType::Integer;
        break;
    case DeclaredType::Long:
    case DeclaredType::Integer:
    case DeclaredType::BigInt:
        t.type = FieldType::Long;
        break;
    case DeclaredType::Real:
        t.type = FieldType::Double;
        break;
    case DeclaredType::DateTime:
    case DeclaredType::Date:
    case DeclaredType::Time:
        t.type = FieldType::Date;
        break;
    case DeclaredType::Decimal: // never written here; read by stored class
    case DeclaredType::Unknown:
        // known is false where the declared type sets no FieldType, such as NUMERIC or an
        // unrecognised name.
        t.known = false;
        break;
    }
    return t;
}

QString declaredType(const FieldDef &f, TextOrder order)
{
    // Only a Long field may auto-increment; any other type asking for it is refused.
    if (f.autoIncrement && f.type != FieldType::Long)
        raiseInvalidType();
    switch (f.type) {
    case FieldType::Boolean:
        return QStringLiteral("BIT");
    case FieldType::Integer:
        return QStringLiteral("SHORT");
    case FieldType::Long:
        // Only this spelling makes the column the rowid, so the key costs
        // no second b-tree and AUTOINCREMENT never reuses a number.
        return f.autoIncrement ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                               : QStringLiteral("LONG");
    case FieldType::Double:
        return QStringLiteral("DOUBLE");
    case FieldType::Date:
        return QStringLiteral("DATETIME");
    case FieldType::Text: {
        // A size of 0 means 255, and any other size outside 1..255 is refused; size 50 gives
        // "VARCHAR(50) COLLATE" followed by the order's collation name.
        const int size = f.size == 0 ? 255 : f.size;
        if (size < 1 || size > 255)
            raiseInvalidType();
        return QStringLiteral("VARCHAR(%1) COLLATE %2")
            .arg(size)
            .arg(QLatin1String(detail::collationName(order)));
    }
    }
    raiseInvalidType();
}

bool isAutoIncrement(sqlite3 *db, const QString &table, const QString &field)
{
    int autoinc = 0;
    // Any failure, such as an unknown table or column, reads as not auto-increment.
    if (sqlite3_table_column_metadata(db, "main", table.toUtf8().constData(),
                                      field.toUtf8().constData(), nullptr, nullptr, nullptr,
                                      nullptr, &autoinc)
        != SQLITE_OK)
        return false;
    return autoinc != 0;
}

QDateTime parseDateText(const QString &text, DayFirst dayFirst)
{
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})"
        "(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3})\\d*)?)?)?$"));
    static const QRegularExpression dmy(QStringLiteral(
        "^(\\d{1,2})[/.](\\d{1,2})[/.](\\d{2}|\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QString t = text.trimmed();
    int y = 0, mo = 0, d = 0;
    QRegularExpressionMatch m = iso.match(t);
    // The ISO form is accepted whatever dayFirst says.
    if (m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else {
        // The clerk's day-first form, as the editors show dates.
        if (dayFirst == DayFirst::Refused)
            return {};
        m = dmy.match(t);
        if (!m.hasMatch())
            return {};
        d = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        y = m.captured(3).toInt();
        // A year below 100, as a two-digit year gives, is widened through FullYear.
        if (y < 100)
            y = FullYear(y);
    }
    // Up to three fraction digits are captured and padded to milliseconds, so ".5" gives 500 ms
    // and ".1234" gives 123; groups the match lacks, including the whole time of a bare date, read
    // as 0 and give midnight.
    QString ms = m.captured(7);
    while (!ms.isEmpty() && ms.size() < 3)
        ms += QLatin1Char('0');
    const QDate date(y, mo, d);
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms.toInt());
    // Impossible values, such as day 30 of month 2 or hour 25, give an invalid QDateTime rather
    // than one moved into range.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QString storedDate(const QDateTime &dt)
{
    // The value is moved to local time first, and only whole seconds are passed on, so
    // milliseconds are dropped.
    const QDateTime local = dt.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return storedDateText(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

QVariant toStored(const QVariant &v, const ColumnInfo &c)
{
    if (IsNull(v))
        return {};
    const bool isText = v.typeId() == QMetaType::QString;
    // Blank text written to any non-Text column stores Null: "  " into a Long column gives Null
    // rather than an error.
    if (isText && v.toString().trimmed().isEmpty() && c.type != FieldType::Text)
        return {};
    switch (c.type) {
    case FieldType::Text: {
        QString s;
        if (v.typeId() == QMetaType::Bool)
            s = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else if (v.typeId() == QMetaType::QDateTime)
            s = storedDate(v.toDateTime());
        else if (v.canConvert<QString>())
            s = v.toString();
        else
            raiseConversion();
        // Empty text stores Null, so an empty string and Null are not told apart in the file.
        if (s.isEmpty())
            return {};
        return s;
    }
    case FieldType::Boolean: {
        if (v.typeId() == QMetaType::Bool)
            return qlonglong(v.toBool() ? 1 : 0);
        if (isText) {
            const QString s = v.toString().trimmed().toLower();
            // The words true, yes, on, false, no and off are accepted in any case; other text must
            // read as a number, nonzero meaning true, so "-1" stores 1 and "maybe" raises a
            // conversion error.
            if (s == QLatin1String("true") || s == QLatin1String("yes") || s == QLatin1String("on"))
                return qlonglong(1);
            if (s == QLatin1String("false") || s == QLatin1String("no") || s == QLatin1String("off"))
                return qlonglong(0);
        }
        return qlonglong(numberOf(v) != 0 ? 1 : 0);
    }
    case FieldType::Integer:
        return qlonglong(wholeNumberOf(v, -32768, 32767));
    case FieldType::Long:
        return qlonglong(wholeNumberOf(v, INT32_MIN, INT32_MAX));
    case FieldType::Double: {
        // NaN or infinity is refused as overflow before it reaches the file.
        const double d = numberOf(v);
        if (!std::isfinite(d))
            raiseOverflow();
        return d;
    }
    case FieldType::Date: {
        QDateTime dt;
        // Only date-time, date and text inputs are converted, a QDate taken at midnight; any other
        // type leaves dt invalid and raises the conversion error.
        if (v.typeId() == QMetaType::QDateTime)
            dt = v.toDateTime();
        else if (v.typeId() == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        else if (isText)
            dt = parseDateText(v.toString());
        if (!dt.isValid())
            raiseConversion();
        return storedDate(dt);
    }
    }
    raiseConversion();
}

// A value that does not fit the column's definition (written by hand into
// the file) comes back as it is stored rather than as a wrong number.
QVariant fromStored(const QVariant &raw, const ColumnInfo &c)
{
    if (IsNull(raw))
        return {};
    // A column with no usable type returns the stored class, narrowed by byStoredClass.
    if (!c.hasType)
        return byStoredClass(raw);
    const bool number = raw.typeId() == QMetaType::LongLong || raw.typeId() == QMetaType::Double;
    switch (c.type) {
    case FieldType::Boolean:
        // Any nonzero number reads as true, so a stored 1 comes back as true.
        if (number)
            return raw.toDouble() != 0;
        return raw;
    case FieldType::Integer:
    case FieldType::Long:
        if (raw.typeId() == QMetaType::LongLong)
            return byStoredClass(raw);
        if (raw.typeId() == QMetaType::Double) {
            // A stored real in an integer column is rounded half to even and narrowed when it
            // fits, so 2.5 comes back as int 2; one outside the 32-bit range is returned as it is.
            const double r = std::nearbyint(raw.toDouble());
            if (r >= INT32_MIN && r <= INT32_MAX)
                return int(r);
        }
        return raw;
    case FieldType::Double:
        if (number)
            return raw.toDouble();
        return raw;
    case FieldType::Date:
        if (raw.typeId() == QMetaType::QString) {
            // Date text goes through parseDateText with its default day-first setting; text it
            // cannot read is returned unchanged.
            const QDateTime dt = parseDateText(raw.toString());
            if (dt.isValid())
                return dt;
        }
        return raw;
    case FieldType::Text:
        if (number)
            return raw.toString();
        return raw;
    }
    return raw;
}

} // namespace nv::db::detail
