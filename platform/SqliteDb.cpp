/*
 * Implements the Database and Recordset interfaces on SQLite, with error numbers and messages in
 * the form raised below. A Database owns an Impl that holds a shared Connection. Opening or
 * creating the file reads its application id (the locale's language id) and its user_version (the
 * collator version), and reindexes text indexes when the collator has changed. Record sets share
 * that Connection and read all their rows into memory when they open. When a set's source is one
 * table, a hidden rowid column is spliced into its SELECT, edits collect by lower-case field name,
 * and update() writes them through the rowid and then reads the row back.
 */
#include "platform/LocalDb.h"

#include "platform/FileSystem.h"
#include "platform/HebrewCollation.h"
#include "platform/JetSql.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace nv::db {

using detail::TextOrder;

namespace {

// ---------------------------------------------------------------------------
// Errors

const QString DuplicateText = QStringLiteral(
    "The changes you requested to the table were not successful because they would create "
    "duplicate values in the index, primary key, or relationship. Change the data in the field "
    "or fields that contain duplicate data, remove the index, or redefine the index to permit "
    "duplicate entries and try again.");

// Every failure raised here leaves through this function as an Error with its number and text.
// Because it is [[noreturn]], functions such as declaredType and numberOf can end in a raise with
// no return value.
[[noreturn]] void raise(int number, const QString &text)
{
    throw Error(number, text);
}

// Any of the three uniqueness failures becomes DuplicateKey with the fixed text, so callers test
// one number whichever constraint fired. Every other failure becomes EngineFailure with SQLite's
// own message.
[[noreturn]] void raiseSqlite(sqlite3 *db)
{
    const int code = sqlite3_extended_errcode(db);
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY
        || code == SQLITE_CONSTRAINT_ROWID)
        raise(err::DuplicateKey, DuplicateText);
    raise(err::EngineFailure, QString::fromUtf8(sqlite3_errmsg(db)));
}

[[noreturn]] void raiseInvalidObject()
{
    raise(3420, QStringLiteral("Object invalid or no longer set."));
}

[[noreturn]] void raiseNotFound()
{
    raise(err::ItemNotFound, QStringLiteral("Item not found in this collection."));
}

[[noreturn]] void raiseNoCurrent()
{
    raise(err::NoCurrentRecord, QStringLiteral("No current record."));
}

[[noreturn]] void raiseNoEdit()
{
    raise(err::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
}

[[noreturn]] void raiseConversion()
{
    raise(err::ConversionError, QStringLiteral("Data type conversion error."));
}

[[noreturn]] void raiseOverflow()
{
    raise(err::Overflow, QStringLiteral("Overflow"));
}

// ---------------------------------------------------------------------------
// Connection and statements

struct Connection {
    // Stays null until sqlite3_open_v2 in connect(). The Database and every Recordset opened from
    // it share one Connection, so the handle lives until the last of them lets go.
    sqlite3 *db = nullptr;
    // Collation used for text columns and comparisons; it is chosen from the file's application
    // id.
    TextOrder order = TextOrder::Hebrew;
    Connection() = default;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    // sqlite3_close_v2 puts off the real close while any statement on the handle is still
    // unfinalized.
    ~Connection()
    {
        if (db)
            sqlite3_close_v2(db);
    }
};

// Owns one prepared statement and finalizes it on every path. A constructor that throws runs no
// destructor, so each raise after a successful prepare calls finalize() itself first.
class Statement {
public:
    // `params` is how many "?" the caller binds; any other parameter in the
    // text would silently read as Null, so it is refused as the original
    // engine refused names it could not resolve.
    Statement(sqlite3 *db, const QString &sql, int params = 0) : db_(db)
    {
        // The UTF-8 bytes stay alive for the whole constructor, because `tail` points into them
        // and moreStatements reads from there.
        const QByteArray utf8 = sql.toUtf8();
        const char *begin = utf8.constData();
        const char *end = begin + utf8.size();
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(db, begin, int(utf8.size()), &s_, &tail) != SQLITE_OK)
            raiseSqlite(db);
        // Prepare succeeds with no statement when the text holds only spaces or comments, and that
        // case is reported as an invalid statement.
        if (!s_)
            raise(3129, QStringLiteral("Invalid SQL statement; expected 'DELETE', 'INSERT', "
                                       "'PROCEDURE', 'SELECT', or 'UPDATE'."));
        // Values are joined into query texts unquoted; a second statement
        // behind the first must never run.
        if (tail && moreStatements(tail, end)) {
            finalize();
            raise(3142, QStringLiteral("Characters found after end of SQL statement."));
        }
        // SQLite counts parameters by their highest index. With params 1 and a text that uses ?1
        // and ?2, the count is 2 and extra is 1, so the message reads "Expected 1."
        const int extra = sqlite3_bind_parameter_count(s_) - params;
        if (extra > 0) {
            finalize();
            raise(err::TooFewParameters,
                  QStringLiteral("Too few parameters. Expected %1.").arg(extra));
        }
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement() { finalize(); }

    sqlite3_stmt *get() const { return s_; }

    // True for a row and false when the statement is done. Every other result throws, so control
    // never falls off the end. A busy file is waited on for up to the timeout set in connect().
    bool step()
    {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        raiseSqlite(db_);
    }

    // Clearing the bindings as well as resetting means a reused statement starts from Null
    // parameters.
    void reset()
    {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }

    // Null and invalid variants bind Null. Doubles and floats bind as reals, strings as UTF-8 text
    // and byte arrays as blobs. Every other type goes through toLongLong, so a Bool binds 1 or 0.
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because each byte array dies at the end of its
    // case.
    void bind(int index, const QVariant &v)
    {
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(s_, index);
        } else {
            switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(s_, index, v.toDouble());
                break;
            case QMetaType::QString: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text64(s_, index, t.constData(), sqlite3_uint64(t.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob64(s_, index, b.constData(), sqlite3_uint64(b.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            default:
                rc = sqlite3_bind_int64(s_, index, v.toLongLong());
                break;
            }
        }
        if (rc != SQLITE_OK)
            raiseSqlite(db_);
    }

    // Follows the storage class of this row's value, not the column's declaration. Integers always
    // come back as qlonglong, which fromStored narrows later. Text is decoded by its byte count,
    // and SQL NULL becomes an invalid variant.
    QVariant column(int i) const
    {
        switch (sqlite3_column_type(s_, i)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(s_, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(s_, i));
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(s_, i)),
                sqlite3_column_bytes(s_, i)));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(s_, i)),
                                       sqlite3_column_bytes(s_, i)));
        default:
            return QVariant();
        }
    }

private:
    // Prepares the rest of the text piece by piece. A piece that compiles to a statement, or that
    // fails to compile, counts as more. A piece of only spaces or comments gives no statement and
    // moves `after` past it. After "SELECT 1;" the tail " " yields nothing and the answer is
    // false; "SELECT 1; DROP TABLE t" yields a statement and the answer is true.
    bool moreStatements(const char *tail, const char *end) const
    {
        while (tail < end) {
            sqlite3_stmt *next = nullptr;
            const char *after = nullptr;
            const int rc = sqlite3_prepare_v2(db_, tail, int(end - tail), &next, &after);
            if (next) {
                sqlite3_finalize(next);
                return true;
            }
            if (rc != SQLITE_OK)
                return true;
            // Stops when SQLite no longer advances, so the loop cannot spin on the same position.
            if (!after || after <= tail)
                return false;
            tail = after;
        }
        return false;
    }

    // Nulling the handle keeps a second call harmless.
    void finalize()
    {
        if (s_)
            sqlite3_finalize(s_);
        s_ = nullptr;
    }

    sqlite3 *db_;
    sqlite3_stmt *s_ = nullptr;
};

// Runs a text with no parameters to its end and discards any rows.
void exec(sqlite3 *db, const QString &sql)
{
    Statement s(db, sql);
    while (s.step()) {
    }
}

// The first column of the first row, or 0 when there is no row.
qint64 scalarInt(sqlite3 *db, const QString &sql)
{
    Statement s(db, sql);
    return s.step() ? sqlite3_column_int64(s.get(), 0) : 0;
}

// Doubles any quote inside and wraps the whole in quotes, so a"b becomes "a""b" and any text stays
// one identifier.
QString quoteName(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// The schema name of a table or view, or an empty text. SQLite's names are
// case-insensitive, as the original engine's were.
QString schemaName(sqlite3 *db, const QString &name)
{
    // The name is bound as ?1, the one declared parameter, and is never joined into the text.
    Statement s(db,
                QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                               "AND name = ?1 COLLATE NOCASE"),
                1);
    s.bind(1, name);
    return s.step() ? s.column(0).toString() : QString();
}

// Returns the spelling stored in the schema, which later statements quote. A missing table raises
// ItemNotFound.
QString requireTable(sqlite3 *db, const QString &name)
{
    const QString real = schemaName(db, name);
    if (real.isEmpty())
        raiseNotFound();
    return real;
}

// ---------------------------------------------------------------------------
// Types

QString declaredType(const FieldDef &f, TextOrder order)
{
    // Only a Long may auto-increment. Each spelling below is one that parseDeclared maps back to
    // the same FieldType, so columns made here read back with their own types.
    if (f.autoIncrement && f.type != FieldType::Long)
        raise(3259, QStringLiteral("Invalid field data type."));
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
        // A size of 0 means the default of 255. Any size outside 1 to 255 is refused, so 300
        // raises the same error as an unknown type.
        const int size = f.size == 0 ? 255 : f.size;
        if (size < 1 || size > 255)
            raise(3259, QStringLiteral("Invalid field data type."));
        // The collation comes from the connection's text order, so comparisons and indexes on the
        // column use it.
        return QStringLiteral("VARCHAR(%1) COLLATE %2")
            .arg(size)
            .arg(QLatin1String(detail::collationName(order)));
    }
    }
    // Reached only for a FieldType value outside the cases above.
    raise(3259, QStringLiteral("Invalid field data type."));
}

// `known` is false when the declaration is missing or not recognized. fields() then reports Text,
// and describeColumns leaves hasType false.
struct TypeInfo {
    FieldType type = FieldType::Text;
    int size = 0;
    bool known = false;
};

// The exact spellings that declaredType writes are tried first, then substring tests in a fixed
// order. Only a declaration that starts with CHAR or VARCHAR keeps its size, so "NVARCHAR(40)"
// misses the pattern, passes the INT test, and ends as Text of 255.
TypeInfo parseDeclared(const char *decl)
{
    TypeInfo t;
    // A null declaration comes from expression columns or untyped columns.
    if (!decl)
        return t;
    // Upper-cased once so that every comparison below ignores case.
    const QString d = QString::fromUtf8(decl).trimmed().toUpper();
    t.known = true;
    static const QRegularExpression varchar(QStringLiteral("^(?:VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)"));
    if (const auto m = varchar.match(d); m.hasMatch()) {
        t.type = FieldType::Text;
        t.size = m.captured(1).toInt();
    } else if (d == QLatin1String("BIT")) {
        t.type = FieldType::Boolean;
    } else if (d == QLatin1String("SHORT")) {
        t.type = FieldType::Integer;
    } else if (d == QLatin1String("LONG") || d == QLatin1String("INTEGER")) {
        t.type = FieldType::Long;
    } else if (d == QLatin1String("DOUBLE")) {
        t.type = FieldType::Double;
    } else if (d == QLatin1String("DATETIME")) {
        t.type = FieldType::Date;
    } else if (d.contains(QLatin1String("INT"))) {
        // Files not made here: the nearest type by SQLite's own affinity rules.
        t.type = FieldType::Long;
    } else if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT"))
               || d.contains(QLatin1String("CLOB"))) {
        t.type = FieldType::Text;
        t.size = 255;
    } else if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA"))
               || d.contains(QLatin1String("DOUB"))) {
        t.type = FieldType::Double;
    } else if (d.contains(QLatin1String("BOOL"))) {
        t.type = FieldType::Boolean;
    } else if (d.contains(QLatin1String("DATE")) || d.contains(QLatin1String("TIME"))) {
        t.type = FieldType::Date;
    } else {
        t.known = false;
    }
    return t;
}

// SQLite sets the flag only for an INTEGER PRIMARY KEY AUTOINCREMENT column. An unknown table or
// column reads as false rather than throwing.
bool isAutoIncrement(sqlite3 *db, const QString &table, const QString &field)
{
    int autoinc = 0;
    if (sqlite3_table_column_metadata(db, "main", table.toUtf8().constData(),
                                      field.toUtf8().constData(), nullptr, nullptr, nullptr,
                                      nullptr, &autoinc)
        != SQLITE_OK)
        return false;
    return autoinc != 0;
}

// Two-digit years as the desk reads them: 80 to 99 are the 1900s.
int windowYear(int y)
{
    // A four-digit year passes unchanged; 79 becomes 2079 and 80 becomes 1980.
    if (y >= 100)
        return y;
    return y >= 80 ? 1900 + y : 2000 + y;
}

// Accepts year-first ISO text, or day-first text with "/" or "." between its parts, each with an
// optional time. A day that the month does not have, or an hour of 25, fails the validity check,
// and an invalid QDateTime comes back.
QDateTime parseDateText(const QString &text)
{
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    static const QRegularExpression dmy(QStringLiteral(
        "^(\\d{1,2})[/.](\\d{1,2})[/.](\\d{2}|\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QString t = text.trimmed();
    int y = 0, mo = 0, d = 0;
    QRegularExpressionMatch m = iso.match(t);
    if (m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else {
        // The clerk's day-first form, as the editors show dates.
        m = dmy.match(t);
        if (!m.hasMatch())
            return {};
        d = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        y = windowYear(m.captured(3).toInt());
    }
    const QDate date(y, mo, d);
    // Time groups that did not take part capture nothing and read as 0, so a date alone means
    // midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

// Converted to local time first, so a value given in UTC is stored as the desk's wall-clock time.
QString storedDate(const QDateTime &dt)
{
    const QDateTime local = dt.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return storedDateText(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

// The C locale always reads "." as the decimal point, whatever the desk's locale. On failure
// `*out` is left untouched.
bool parseNumber(const QString &text, double *out)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok)
        *out = v;
    return ok;
}

// Bool is left out here on purpose of numberOf, which gives it its own value before this test.
bool isNumeric(const QVariant &v)
{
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

// " 2.5 " gives 2.5, true gives -1 and "abc" raises a conversion error. Any type not handled
// above, such as a date, also raises the error.
double numberOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1.0 : 0.0; // the desk's language: True is -1
    if (isNumeric(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        double d = 0;
        if (parseNumber(v.toString(), &d))
            return d;
    }
    raiseConversion();
}

// Integer variants are range-checked exactly and skip the double conversion. Every other value is
// rounded to the nearest integer, halves to even, so 2.5 gives 2 and 3.5 gives 4. For an Integer
// column 32767.6 rounds to 32768 and overflows.
qint64 wholeNumberOf(const QVariant &v, qint64 low, qint64 high)
{
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        const qint64 n = v.toLongLong();
        if (n < low || n > high)
            raiseOverflow();
        return n;
    }
    const double d = numberOf(v);
    // An infinity or NaN is treated as overflow and never reaches the cast.
    if (!std::isfinite(d))
        raiseOverflow();
    const double r = std::nearbyint(d); // halves to even, as the original rounded
    if (r < double(low) || r > double(high))
        raiseOverflow();
    return qint64(r);
}

// A value on its way into the file, in the column's stored form: Null,
// integer, double or text.
QVariant toStored(const QVariant &v, const ColumnInfo &c)
{
    // An invalid or null variant is stored as Null for every column type.
    if (!v.isValid() || v.isNull())
        return {};
    const bool isText = v.typeId() == QMetaType::QString;
    // Blank text into any column that is not Text stores Null instead of failing conversion, so "
    // " into a Long becomes Null.
    if (isText && v.toString().trimmed().isEmpty() && c.type != FieldType::Text)
        return {};
    switch (c.type) {
    case FieldType::Text: {
        QString s;
        // A Bool becomes the words True or False, and a date becomes the stored date text; other
        // convertible types use their own string form.
        if (v.typeId() == QMetaType::Bool)
            s = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else if (v.typeId() == QMetaType::QDateTime)
            s = storedDate(v.toDateTime());
        else if (v.canConvert<QString>())
            s = v.toString();
        else
            raiseConversion();
        // An empty string is stored as Null, so Text columns never hold "".
        if (s.isEmpty())
            return {};
        return s;
    }
    case FieldType::Boolean: {
        // Booleans are stored as 0 or 1. The words true, yes and on, and false, no and off, are
        // read in any case; any other value goes through numberOf, so -1 stores 1 and "maybe"
        // raises a conversion error.
        if (v.typeId() == QMetaType::Bool)
            return qlonglong(v.toBool() ? 1 : 0);
        if (isText) {
            const QString s = v.toString().trimmed().toLower();
            if (s == QLatin1String("true") || s == QLatin1String("yes") || s == QLatin1String("on"))
                return qlonglong(1);
            if (s == QLatin1String("false") || s == QLatin1String("no") || s == QLatin1String("off"))
                return qlonglong(0);
        }
        return qlonglong(numberOf(v) != 0 ? 1 : 0);
    }
    // The 16-bit range of the Integer type.
    case FieldType::Integer:
        return qlonglong(wholeNumberOf(v, -32768, 32767));
    case FieldType::Long:
        // The 32-bit range of the Long type.
        return qlonglong(wholeNumberOf(v, INT32_MIN, INT32_MAX));
    case FieldType::Double: {
        const double d = numberOf(v);
        if (!std::isfinite(d))
            raiseOverflow();
        return d;
    }
    case FieldType::Date: {
        // A QDate gets midnight and text is parsed. Any other type, a number included, leaves dt
        // invalid and raises a conversion error.
        QDateTime dt;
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
    // Reached only for a FieldType value outside the cases above.
    raiseConversion();
}

// Integers that fit in 32 bits come back as int, so ordinary values reach callers as int. Larger
// ones stay qlonglong.
QVariant byStoredClass(const QVariant &raw)
{
    if (raw.typeId() == QMetaType::LongLong) {
        const qlonglong n = raw.toLongLong();
        if (n >= INT32_MIN && n <= INT32_MAX)
            return int(n);
    }
    return raw;
}

// A stored value as the caller reads it, by the column's definition. A value
// that does not fit the definition (written by hand into the file) comes
// back as it is stored rather than as a wrong number.
QVariant fromStored(const QVariant &raw, const ColumnInfo &c)
{
    if (!raw.isValid() || raw.isNull())
        return {};
    // A column with no known declaration returns the stored class as it is, with only the integer
    // narrowing.
    if (!c.hasType)
        return byStoredClass(raw);
    const bool number = raw.typeId() == QMetaType::LongLong || raw.typeId() == QMetaType::Double;
    switch (c.type) {
    case FieldType::Boolean:
        // Any nonzero number reads as true, so a stored 1 or -1 both give true.
        if (number)
            return raw.toDouble() != 0;
        return raw;
    case FieldType::Integer:
    case FieldType::Long:
        if (raw.typeId() == QMetaType::LongLong)
            return byStoredClass(raw);
        // A real in an integer column is rounded, so 7.0 gives 7. A value outside 32 bits keeps
        // its double form.
        if (raw.typeId() == QMetaType::Double) {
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
        // Date text is parsed back into a QDateTime; text that does not parse comes back as text.
        if (raw.typeId() == QMetaType::QString) {
            const QDateTime dt = parseDateText(raw.toString());
            if (dt.isValid())
                return dt;
        }
        return raw;
    case FieldType::Text:
        // A number stored in a Text column is read as its string, so 42 gives "42".
        if (number)
            return raw.toString();
        return raw;
    }
    return raw;
}

// ---------------------------------------------------------------------------
// The shape of a SELECT: whether it reads one table so that its rows can be
// written back, and where its pieces lie.

struct Token {
    // Spaces and comments produce no token here, so a Token's neighbours in the vector are the
    // next meaningful pieces.
    enum Kind { Word, Name, Literal, Punct };
    Kind kind;
    qsizetype pos;
    qsizetype len;
};

std::vector<Token> tokenize(const QString &s)
{
    std::vector<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // With `doubled` false, as for "[...]", the first "]" closes the run: "[a]]b]" gives the name
    // "[a]" followed by "]", "b" and "]".
    auto closing = [&](qsizetype from, QChar close, bool doubled) {
        qsizetype j = from + 1;
        while (j < n) {
            if (s[j] == close) {
                if (doubled && j + 1 < n && s[j + 1] == close) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            // The comment ends at the newline, which the next pass skips as a space.
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const qsizetype e = s.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
        } else if (c == QLatin1Char('\'')) {
            const qsizetype j = closing(i, c, true);
            out.push_back({Token::Literal, i, j - i});
            i = j;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
            const qsizetype j = closing(i, c, true);
            out.push_back({Token::Name, i, j - i});
            i = j;
        } else if (c == QLatin1Char('[')) {
            const qsizetype j = closing(i, QLatin1Char(']'), false);
            out.push_back({Token::Name, i, j - i});
            i = j;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$')) {
            qsizetype j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')
                             || s[j] == QLatin1Char('$')))
                ++j;
            out.push_back({Token::Word, i, j - i});
            i = j;
        } else {
            out.push_back({Token::Punct, i, 1});
            ++i;
        }
    }
    return out;
}

// All offsets index the translated SQL text. listStart..listEnd is the select list, and
// fromStart..fromEnd is the table with its alias. openRecordset splices these pieces into its own
// statements.
struct SelectShape {
    bool singleTable = false;
    QString tableName;   // unquoted
    QString qualifier;   // what names the table inside the query (alias or name)
    qsizetype listStart = 0;
    qsizetype listEnd = 0;
    qsizetype fromStart = 0;
    qsizetype fromEnd = 0;
};

// For "SELECT a, b FROM tDocs d WHERE x=1", listStart is 7 (the "a") and listEnd is 12 (the FROM).
// tableName is "tDocs" and the qualifier is the alias "d". fromStart is 17 and fromEnd is 24, and
// the WHERE that follows makes the shape single-table. Any early return leaves singleTable false,
// and the set is then read-only.
SelectShape analyzeSelect(const QString &sql)
{
    SelectShape shape;
    const std::vector<Token> t = tokenize(sql);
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
    // DISTINCT, DISTINCTROW or TOP means a row in the result need not be one row of the table.
    if (isAny(k, {"DISTINCT", "DISTINCTROW", "TOP"}))
        return shape;
    // A leading ALL is skipped so that listStart points at the first item of the list.
    if (is(k, "ALL"))
        ++k;
    // A SELECT with nothing after it puts listStart at the end of the text.
    shape.listStart = k < t.size() ? t[k].pos : sql.size();

    // One pass over the whole text: the top-level FROM, and anything that
    // folds rows together (aggregates outside subqueries, grouping, set
    // operators) and so leaves no single row to write back.
    std::vector<bool> parens; // true for a subquery's parenthesis
    int subqueries = 0;
    size_t from = 0;
    for (size_t j = k; j < t.size(); ++j) {
        // The stack records, for each open parenthesis, whether it begins a subquery. An aggregate
        // inside one, as in "(SELECT max(n) FROM t)", therefore does not disqualify the outer
        // query.
        if (isPunct(j, '(')) {
            const bool sub = is(j + 1, "SELECT") || is(j + 1, "WITH");
            parens.push_back(sub);
            subqueries += sub;
            continue;
        }
        // A ")" with no matching "(" is ignored instead of unbalancing the count.
        if (isPunct(j, ')')) {
            if (!parens.empty()) {
                subqueries -= parens.back();
                parens.pop_back();
            }
            continue;
        }
        // A word counts as an aggregate only when "(" follows it, so a column named count passes.
        if (subqueries == 0
            && isAny(j, {"count", "sum", "avg", "min", "max", "first", "last", "stdev", "stdevp",
                         "var", "varp", "total", "group_concat"})
            && isPunct(j + 1, '('))
            return shape;
        // Only at depth zero, so the FROM or GROUP of a subquery, or words inside any parenthesis,
        // do not count.
        if (parens.empty()) {
            if (isAny(j, {"GROUP", "HAVING", "UNION", "EXCEPT", "INTERSECT", "WINDOW"}))
                return shape;
            if (from == 0 && is(j, "FROM"))
                from = j;
        }
    }
    // A SELECT with no top-level FROM has no table to write back to.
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
    // For "main.t" the table name is the third token, and the qualifier below covers all three
    // tokens.
    if (isPunct(j + 1, '.') && isTableName(j + 2)) { // schema.table
        nameTok = j + 2;
        j += 2;
    }
    shape.fromStart = t[from + 1].pos;
    auto unquote = [&](size_t m) {
        QString s = text(m).toString();
        if (t[m].kind == Token::Name && s.size() >= 2) {
            const QChar q = s[0];
            s = s.mid(1, s.size() - 2);
            if (q != QLatin1Char('['))
                s.replace(QString(2, q), QString(q));
        }
        return s;
    };
    shape.tableName = unquote(nameTok);
    // The qualifier starts as the table's own text, quotes kept, such as "main.t" or "[My Table]",
    // and an alias then replaces it.
    shape.qualifier = sql.mid(t[from + 1].pos, t[j].pos + t[j].len - t[from + 1].pos);
    ++j;
    static const std::initializer_list<const char *> clauses = {
        "WHERE", "ORDER", "LIMIT", "LEFT", "RIGHT", "INNER", "OUTER", "FULL", "CROSS",
        "NATURAL", "JOIN", "ON", "USING", "INDEXED", "NOT"};
    // A bare word counts as an alias unless it is one of the clause words, so in "FROM t WHERE" or
    // "FROM t NOT INDEXED" no alias is taken.
    if (is(j, "AS") && isTableName(j + 1)) {
        shape.qualifier = text(j + 1).toString();
        j += 2;
    } else if (j < t.size() && (t[j].kind == Token::Name || t[j].kind == Token::Word)
               && !isAny(j, clauses)) {
        shape.qualifier = text(j).toString();
        ++j;
    }
    // fromEnd stops after the last token consumed, whether that is the name or the alias.
    shape.fromEnd = t[j - 1].pos + t[j - 1].len;
    // "FROM a, b" stops at the comma and "FROM a JOIN b" at JOIN, so neither is single-table.
    if (j < t.size() && !isPunct(j, ';') && !isAny(j, {"WHERE", "ORDER", "LIMIT"}))
        return shape; // a join, a list of tables or an index hint
    shape.singleTable = true;
    return shape;
}

// Name of the rowid column put in front of a dynaset's select list. `hidden` makes readRow and
// describeColumns skip it.
const char *const RowidAlias = "__nv_rowid";
// Appended as an SQL comment to a primary index's CREATE statement. sqlite_master keeps that text,
// and indexes() reads primary-ness from nothing else.
const char *const PrimaryMark = "/* nv:primary */";

// Reads LANGID from the locale text in decimal or hex, since base 0 accepts a 0x prefix.
// LANGID=0x040D and LANGID=1037 give the same id. A missing or unreadable value gives 0x0409.
int langIdOf(const QString &locale)
{
    static const QRegularExpression re(QStringLiteral("LANGID\\s*=\\s*(0x[0-9A-Fa-f]+|\\d+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(locale);
    if (!m.hasMatch())
        return 0x0409; // the original engine's general order
    bool ok = false;
    const int id = m.captured(1).toInt(&ok, 0);
    return ok ? id : 0x0409;
}

// Every id other than these two gives the General order.
TextOrder orderOf(int langId)
{
    // 0: a file that never recorded its locale; the shipping log is Hebrew.
    return (langId == 0x040D || langId == 0) ? TextOrder::Hebrew : TextOrder::General;
}

// The file is opened without the create flag, so a missing file fails here. SQLite can return a
// handle even when the open fails; it is kept in the Connection so the destructor closes it, and
// it supplies the message when there is one.
std::shared_ptr<Connection> connect(const QString &deskPath, const QByteArray &native)
{
    auto conn = std::make_shared<Connection>();
    const int rc = sqlite3_open_v2(native.constData(), &conn->db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = conn->db ? QString::fromUtf8(sqlite3_errmsg(conn->db))
                                     : QString::fromUtf8(sqlite3_errstr(rc));
        raise(err::EngineFailure, QStringLiteral("%1 (%2)").arg(msg, deskPath));
    }
    // Result codes from this handle carry the extended detail, such as which constraint failed.
    sqlite3_extended_result_codes(conn->db, 1);
    // Two desks on one file wait for each other's write instead of failing.
    sqlite3_busy_timeout(conn->db, 10000);
    // The collations are registered before any statement that touches a column declared with them,
    // because such a statement cannot be prepared without its collation.
    detail::registerCollations(conn->db);
    return conn;
}

// Index b-trees over text are ordered by the ICU collator of the machine
// that wrote them. A file last indexed under another collator version is
// reindexed before use, or its unique indexes would miss duplicates and its
// look-ups miss rows.
//
// Only a file this engine created (it records its locale as the application
// id) is ever touched here: an empty file or another program's database at
// the log's path must stay exactly as it is, header included.
void checkCollatorVersion(Connection &c, qint64 applicationId)
{
    if (applicationId == 0)
        return;
    // user_version holds the collator version recorded when the file was created or last
    // reindexed.
    const qint64 recorded = scalarInt(c.db, QStringLiteral("PRAGMA user_version"));
    const qint32 current = detail::collatorVersion(c.order);
    // A read-only file is left exactly as it is and used as it stands.
    if (recorded == current || sqlite3_db_readonly(c.db, "main") == 1)
        return;
    // The write lock is taken first, so the reindex and the new version are committed together or
    // not at all.
    exec(c.db, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        exec(c.db, QStringLiteral("REINDEX %1").arg(QLatin1String(detail::collationName(c.order))));
        exec(c.db, QStringLiteral("PRAGMA user_version = %1").arg(current));
        exec(c.db, QStringLiteral("COMMIT"));
    } catch (...) {
        // The rollback's own result is ignored, and the first error is rethrown.
        sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace

// ===========================================================================
// Database

struct Database::Impl {
    // Null after close(); every call through c() or live() then fails with "Object invalid".
    std::shared_ptr<Connection> conn;
    QString path;
    // Row count of the last execute(); it can still be read after close.
    int affected = 0;

    Connection &c() const
    {
        if (!conn)
            raiseInvalidObject();
        return *conn;
    }
};

namespace {
// A default-constructed Database, which has no Impl, fails the same way as a closed one.
Database::Impl &live(const std::shared_ptr<Database::Impl> &d)
{
    if (!d || !d->conn)
        raiseInvalidObject();
    return *d;
}
} // namespace

Database::Database() = default;
Database::Database(std::shared_ptr<Impl> impl) : d(std::move(impl)) {}
Database::Database(Database &&) noexcept = default;
// The connection held now is closed first, rolling back any transaction left open on it, before
// the other's is taken over.
Database &Database::operator=(Database &&other) noexcept
{
    if (this != &other) {
        close();
        d = std::move(other.d);
    }
    return *this;
}
Database::~Database()
{
    close();
}

Database Database::create(const QString &path, const QString &locale)
{
    const QString native = fs::nativePath(path);
    const QByteArray encoded = QFile::encodeName(native);
    // O_EXCL: of two desks creating the same log, exactly one succeeds.
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            raise(err::DatabaseExists, QStringLiteral("Database already exists."));
        raise(err::EngineFailure, QStringLiteral("unable to open database file (%1): %2")
                                      .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    ::close(fd);
    try {
        auto conn = connect(path, encoded);
        const int langId = langIdOf(locale);
        conn->order = orderOf(langId);
        // Writing the header makes the empty file a database at once.
        exec(conn->db, QStringLiteral("PRAGMA application_id = %1").arg(langId));
        // The collator version is recorded now, so the next open finds nothing to reindex.
        exec(conn->db, QStringLiteral("PRAGMA user_version = %1")
                           .arg(detail::collatorVersion(conn->order)));
        auto impl = std::make_shared<Impl>();
        impl->conn = std::move(conn);
        impl->path = path;
        return Database(std::move(impl));
    } catch (...) {
        // Nothing of ours is in it yet: leave no empty file that would pass
        // for a database next time.
        ::unlink(encoded.constData());
        throw;
    }
}

// Opens the existing file through open(), whose collator check does nothing while the application
// id is 0. The checks and header writes then run inside one immediate transaction.
Database Database::createInEmptyFile(const QString &path, const QString &locale)
{
    Database d = open(path);
    Connection &c = d.d->c();
    exec(c.db, QStringLiteral("BEGIN IMMEDIATE"));
    // Checked under the write lock: of two desks filling the same empty
    // file, the second finds the first one's database. (An empty file reads
    // as one blank page once the lock is taken, so its size tells nothing.)
    if (scalarInt(c.db, QStringLiteral("PRAGMA application_id")) != 0
        || scalarInt(c.db, QStringLiteral("SELECT count(*) FROM sqlite_master")) != 0) {
        exec(c.db, QStringLiteral("ROLLBACK"));
        raise(err::DatabaseExists, QStringLiteral("Database already exists."));
    }
    // The same header that create() writes: the language id and the collator version.
    const int langId = langIdOf(locale);
    c.order = orderOf(langId);
    exec(c.db, QStringLiteral("PRAGMA application_id = %1").arg(langId));
    exec(c.db, QStringLiteral("PRAGMA user_version = %1").arg(detail::collatorVersion(c.order)));
    return d;
}

Database Database::open(const QString &path)
{
    const QString native = fs::nativePath(path);
    // An empty path or a missing file raises CannotFindFile here, before connect() would fail with
    // a general engine error.
    if (path.isEmpty() || !QFileInfo::exists(native))
        raise(err::CannotFindFile, QStringLiteral("Could not find file '%1'.").arg(path));
    auto conn = connect(path, QFile::encodeName(native));
    // Also the first read of the file: a file that is no database fails here,
    // not at the caller's first query.
    const qint64 applicationId = scalarInt(conn->db, QStringLiteral("PRAGMA application_id"));
    // An application id of 0, from a file that never recorded one, maps to the Hebrew order.
    conn->order = orderOf(int(applicationId));
    checkCollatorVersion(*conn, applicationId);
    auto impl = std::make_shared<Impl>();
    impl->conn = std::move(conn);
    impl->path = path;
    return Database(std::move(impl));
}

void Database::appendTable(const TableDef &table)
{
    Connection &c = live(d).c();
    // schemaName compares without case, so "tdocs" clashes with an existing "tDocs".
    if (!schemaName(c.db, table.name).isEmpty())
        raise(err::TableExists, QStringLiteral("Table '%1' already exists.").arg(table.name));
    // A table with no fields is refused before any SQL is built.
    if (table.fields.isEmpty())
        raise(3264, QStringLiteral("No field defined--cannot append TableDef or Index."));
    QStringList columns;
    QStringList seen;
    for (const FieldDef &f : table.fields) {
        // Field names are compared without case, so "Name" and "name" in one definition raise
        // FieldAlreadyDefined.
        if (seen.contains(f.name, Qt::CaseInsensitive))
            raise(err::FieldAlreadyDefined, QStringLiteral("Field '%1' already defined.").arg(f.name));
        seen << f.name;
        // Each column is its quoted name followed by declaredType's spelling, which may raise for
        // a bad type or size.
        columns << quoteName(f.name) + QLatin1Char(' ') + declaredType(f, c.order);
    }
    exec(c.db, QStringLiteral("CREATE TABLE %1 (%2)")
                   .arg(quoteName(table.name), columns.join(QLatin1String(", "))));
}

void Database::appendField(const QString &table, const FieldDef &field)
{
    Connection &c = live(d).c();
    const QString real = requireTable(c.db, table);
    // The existing fields are listed from the schema name, so the comparison sees the table as
    // stored.
    for (const FieldDef &f : fields(real))
        if (f.name.compare(field.name, Qt::CaseInsensitive) == 0)
            raise(err::FieldAlreadyDefined,
                  QStringLiteral("Field '%1' already defined.").arg(field.name));
    // declaredType would spell it INTEGER PRIMARY KEY AUTOINCREMENT, which SQLite's ALTER TABLE
    // ADD COLUMN does not accept.
    if (field.autoIncrement)
        raise(err::EngineFailure,
              QStringLiteral("An auto-increment field can only be defined with its table."));
    exec(c.db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                   .arg(quoteName(real), quoteName(field.name), declaredType(field, c.order)));
}

void Database::appendIndex(const QString &table, const IndexDef &index)
{
    Connection &c = live(d).c();
    const QString real = requireTable(c.db, table);
    if (index.fields.isEmpty())
        raise(3264, QStringLiteral("No field defined--cannot append TableDef or Index."));
    const QList<FieldDef> defined = fields(real);
    QStringList columns;
    // An unknown field raises ItemNotFound. Known fields are quoted as the caller spelled them,
    // which SQLite resolves without case.
    for (const QString &name : index.fields) {
        const bool known = std::any_of(defined.begin(), defined.end(), [&](const FieldDef &f) {
            return f.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            raiseNotFound();
        columns << quoteName(name);
    }
    // indexes() strips the table prefix, so the check compares the names callers use.
    for (const IndexDef &existing : indexes(real)) {
        if (existing.name.compare(index.name, Qt::CaseInsensitive) == 0)
            raise(3284, QStringLiteral("Index already exists."));
        if (index.primary && existing.primary)
            raise(3283, QStringLiteral("Primary key already exists."));
    }
    // Index names are global in SQLite and per table in the original; the
    // table's name in front keeps "PrimaryKey" of two tables apart. A primary
    // index on the auto-increment field duplicates the rowid, which costs one
    // small b-tree but keeps the index's name and flags where they are read.
    const bool unique = index.unique || index.primary;
    exec(c.db, QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)%5")
                   .arg(unique ? QStringLiteral("UNIQUE ") : QString(),
                        quoteName(real + QLatin1Char('.') + index.name), quoteName(real),
                        columns.join(QLatin1String(", ")),
                        index.primary ? QLatin1Char(' ') + QLatin1String(PrimaryMark)
                                      : QString()));
}

QStringList Database::tableNames() const
{
    Connection &c = live(d).c();
    // The "!" escape makes "_" literal, so only names that really begin "sqlite_", such as
    // SQLite's sequence table, are left out. Tables come in the order their schema rows were
    // written.
    Statement s(c.db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                     "AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY rowid"));
    QStringList names;
    while (s.step())
        names << s.column(0).toString();
    return names;
}

QList<FieldDef> Database::fields(const QString &table) const
{
    Connection &c = live(d).c();
    const QString real = requireTable(c.db, table);
    Statement s(c.db, QStringLiteral("SELECT name, type FROM pragma_table_info(?1) ORDER BY cid"), 1);
    s.bind(1, real);
    QList<FieldDef> out;
    while (s.step()) {
        FieldDef f;
        f.name = s.column(0).toString();
        const TypeInfo t = parseDeclared(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 1)));
        f.type = t.known ? t.type : FieldType::Text;
        f.size = f.type == FieldType::Text ? t.size : 0;
        f.autoIncrement = isAutoIncrement(c.db, real, f.name);
        out << f;
    }
    return out;
}

QList<IndexDef> Database::indexes(const QString &table) const
{
    Connection &c = live(d).c();
    const QString real = requireTable(c.db, table);
    // The join supplies the unique flag. Indexes that SQLite makes itself for constraints have no
    // SQL text and are left out.
    Statement s(c.db,
                QStringLiteral("SELECT m.name, m.sql, l.\"unique\" FROM sqlite_master m "
                               "JOIN pragma_index_list(?1) l ON l.name = m.name "
                               "WHERE m.type = 'index' AND m.sql IS NOT NULL ORDER BY m.rowid"),
                1);
    s.bind(1, real);
    const QString prefix = real + QLatin1Char('.');
    QList<IndexDef> out;
    while (s.step()) {
        IndexDef ix;
        const QString stored = s.column(0).toString();
        // "tDocs.PrimaryKey" becomes "PrimaryKey"; an index made by another program keeps its full
        // stored name.
        ix.name = stored.startsWith(prefix, Qt::CaseInsensitive) ? stored.mid(prefix.size()) : stored;
        ix.primary = s.column(1).toString().contains(QLatin1String(PrimaryMark));
        ix.unique = s.column(2).toLongLong() != 0;
        // A second statement for each index lists its fields in key order.
        Statement cols(c.db, QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno"), 1);
        cols.bind(1, stored);
        while (cols.step())
            ix.fields << cols.column(0).toString();
        out << ix;
    }
    return out;
}

void Database::execute(const QString &statement)
{
    Impl &impl = live(d);
    sqlite3 *db = impl.c().db;
    // The Jet text is translated first, and Statement refuses a second statement and any
    // parameter.
    Statement s(db, translateJet(statement));
    // A statement that writes nothing and returns columns is a select, and it is refused before it
    // runs.
    if (sqlite3_stmt_readonly(s.get()) && sqlite3_column_count(s.get()) > 0)
        raise(3065, QStringLiteral("Cannot execute a select query."));
    // The difference in the connection's change count is what this statement changed; a CREATE or
    // DROP gives 0.
    const sqlite3_int64 before = sqlite3_total_changes64(db);
    while (s.step()) {
    }
    impl.affected = int(sqlite3_total_changes64(db) - before);
}

int Database::recordsAffected() const
{
    // Still readable after close, because the Impl outlives its connection.
    return d ? d->affected : 0;
}

void Database::beginTrans()
{
    // IMMEDIATE takes the write lock at once, so waiting for another desk happens here, under the
    // busy timeout, and not at the first write.
    exec(live(d).c().db, QStringLiteral("BEGIN IMMEDIATE"));
}

void Database::commitTrans()
{
    exec(live(d).c().db, QStringLiteral("COMMIT"));
}

void Database::rollback()
{
    exec(live(d).c().db, QStringLiteral("ROLLBACK"));
}

void Database::close()
{
    if (!d || !d->conn)
        return;
    // A transaction left open is abandoned, as closing did in the original,
    // even while record sets keep the connection alive.
    if (!sqlite3_get_autocommit(d->conn->db))
        sqlite3_exec(d->conn->db, "ROLLBACK", nullptr, nullptr, nullptr);
    // Only the Database's share of the connection is dropped; open record sets keep the handle
    // alive until they close.
    d->conn.reset();
}

bool Database::isOpen() const
{
    return d && d->conn;
}

QString Database::path() const
{
    return d ? d->path : QString();
}

// ===========================================================================
// Recordset

namespace {

struct Row {
    // 0 in sets read without the hidden rowid column, which are never written back.
    qint64 rowid = 0;
    // One entry per visible column, in the same order as `columns`.
    QList<QVariant> values; // stored form
};

struct Column {
    ColumnInfo info;
    // Empty, with writable false, for columns that cannot be written back: computed columns,
    // columns from another table, untyped columns and auto-increment keys.
    QString key;            // lower-case base field, for writing
    bool writable = false;
};

} // namespace

// State of one record set over a snapshot of rows held in memory. `pos` runs from -1 to
// rows.size(). `onDeleted` marks the hole left by remove(), with `pos` then naming the row that
// followed. `pending` and `pendingOrder` hold an edit in stored form, in the order of first
// assignment, which is the column order of the UPDATE or INSERT.
struct Recordset::Impl {
    std::shared_ptr<Connection> conn;
    QString sql;
    // Re-reads one row by rowid with the same columns as `sql`; it is empty for read-only sets.
    QString refreshSql;
    QString table;
    bool updatable = false;
    int hidden = 0; // 1 when column 0 of the statement is the rowid
    std::vector<Column> columns;
    std::vector<Row> rows;
    qsizetype pos = -1; // -1 before the first row, rows.size() after the last
    bool onDeleted = false;
    EditMode mode = EditMode::None;
    QHash<QString, QVariant> pending; // by key; stored form
    QStringList pendingOrder;
    // Result of the last find, reported by noMatch().
    bool noMatch = false;

    sqlite3 *db() const
    {
        // After close() every database access raises "Object invalid", though the rows stay in
        // memory.
        if (!conn)
            raiseInvalidObject();
        return conn->db;
    }

    qsizetype count() const { return qsizetype(rows.size()); }
    // False on the hole left by remove(), as well as before the first row and past the last.
    bool hasCurrent() const { return !onDeleted && pos >= 0 && pos < count(); }
    Row &current()
    {
        if (!hasCurrent())
            raiseNoCurrent();
        return rows[size_t(pos)];
    }

    void leaveRow()
    {
        // Moving away drops an edit that was not saved, as the original did.
        mode = EditMode::None;
        pending.clear();
        pendingOrder.clear();
    }

    void moveTo(qsizetype p)
    {
        leaveRow();
        pos = p;
        onDeleted = false;
    }

    // The hidden rowid, when present, is taken from column 0, and the remaining values line up
    // with `columns`.
    Row readRow(Statement &s) const
    {
        Row r;
        if (hidden)
            r.rowid = sqlite3_column_int64(s.get(), 0);
        const int n = sqlite3_column_count(s.get());
        r.values.reserve(n - hidden);
        for (int i = hidden; i < n; ++i)
            r.values << s.column(i);
        return r;
    }

    // Every row is read when the set opens, so that no statement (and no
    // shared lock on the file) outlives the call. The one place to change
    // when rows are to come in as they are walked.
    void loadRows(Statement &s)
    {
        rows.clear();
        while (s.step())
            rows.push_back(readRow(s));
    }

    // False when no row has this rowid any more; `*out` is then left as it was.
    bool refetch(qint64 rowid, Row *out) const
    {
        Statement s(db(), refreshSql, 1);
        s.bind(1, qlonglong(rowid));
        if (!s.step())
            return false;
        *out = readRow(s);
        return true;
    }

    int find(const QString &criteria, qsizetype from);
};

namespace {

void describeColumns(Recordset::Impl &r, sqlite3_stmt *s)
{
    const int n = sqlite3_column_count(s);
    r.columns.clear();
    for (int i = r.hidden; i < n; ++i) {
        Column col;
        ColumnInfo &info = col.info;
        info.name = QString::fromUtf8(sqlite3_column_name(s, i));
        // Base table and field names exist only for a column that is a plain column of a table.
        // Expression columns get none, and hasType stays false.
        const char *table = sqlite3_column_table_name(s, i);
        const char *origin = sqlite3_column_origin_name(s, i);
        if (table && origin) {
            info.baseTable = QString::fromUtf8(table);
            info.baseField = QString::fromUtf8(origin);
            const TypeInfo t = parseDeclared(sqlite3_column_decltype(s, i));
            info.hasType = t.known;
            info.type = t.known ? t.type : FieldType::Text;
            info.size = info.type == FieldType::Text ? t.size : 0;
        }
        // In "SELECT d.*, 1+1 AS k FROM tDocs d" the tDocs columns can be written, but k cannot.
        // The key is lower-cased, so assignments through any spelling of a name meet in one
        // pending entry.
        if (r.updatable && !info.baseField.isEmpty()
            && info.baseTable.compare(r.table, Qt::CaseInsensitive) == 0 && info.hasType
            && !isAutoIncrement(r.conn->db, info.baseTable, info.baseField)) {
            col.writable = true;
            col.key = info.baseField.toLower();
        }
        r.columns.push_back(col);
    }
}

Recordset::Impl &live(const std::unique_ptr<Recordset::Impl> &d)
{
    if (!d || !d->conn)
        raiseInvalidObject();
    return *d;
}

} // namespace

int Recordset::Impl::find(const QString &criteria, qsizetype from)
{
    // The criteria are SQL over the set's columns: each row's values stand in
    // as one-row subquery, named like the table they came from, so that
    // SQLite (with the file's collation for text) decides what matches.
    QStringList cols;
    // Used as the subquery's name when the columns come from more than one table, or from none.
    QString alias = QStringLiteral("__nv_row");
    QString onlyTable;
    bool oneTable = true;
    // Column i is bound as ?(i+1). Text columns carry the file's collation, so a text comparison
    // in the criteria orders as the file's indexes do.
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnInfo &info = columns[i].info;
        QString expr = QStringLiteral("?%1").arg(i + 1);
        if (info.hasType && info.type == FieldType::Text)
            expr += QStringLiteral(" COLLATE ") + QLatin1String(detail::collationName(conn->order));
        cols << expr + QStringLiteral(" AS ") + quoteName(info.name);
        if (!info.baseTable.isEmpty()) {
            if (onlyTable.isEmpty())
                onlyTable = info.baseTable;
            else if (onlyTable.compare(info.baseTable, Qt::CaseInsensitive) != 0)
                oneTable = false;
        }
    }
    // When all base columns come from one table, criteria that name "tDocs.Name" resolve against
    // the subquery.
    if (oneTable && !onlyTable.isEmpty())
        alias = onlyTable;
    // A set with no columns still needs a valid select list.
    if (cols.isEmpty())
        cols << QStringLiteral("NULL");
    // For ID and Name of tDocs the text reads: SELECT 1 FROM (SELECT ?1 AS "ID", ?2 COLLATE ... AS
    // "Name") AS "tDocs" WHERE (criteria). Any parameter of the criteria's own exceeds the column
    // count and raises TooFewParameters.
    Statement s(db(),
                QStringLiteral("SELECT 1 FROM (SELECT %1) AS %2 WHERE (%3)")
                    .arg(cols.join(QLatin1String(", ")), quoteName(alias), translateJet(criteria)),
                int(columns.size()));
    // The statement is prepared once and rebound for each row, starting at `from` (negative values
    // count as 0). The result is the first matching index, or -1 when none matches.
    for (qsizetype r = std::max<qsizetype>(from, 0); r < count(); ++r) {
        const Row &row = rows[size_t(r)];
        for (qsizetype i = 0; i < row.values.size(); ++i)
            s.bind(int(i + 1), row.values[i]);
        const bool match = s.step();
        // Reset before the next row's binding; every parameter is bound again, so nothing carries
        // over.
        s.reset();
        if (match)
            return int(r);
    }
    return -1;
}

Recordset Database::openRecordset(const QString &source, RecordsetType type)
{
    Connection &c = live(d).c();
    auto r = std::make_unique<Recordset::Impl>();
    r->conn = d->conn;
    const bool dynaset = type == RecordsetType::Dynaset;

    QString name = source.trimmed();
    // "[tDocs]" names the table just as "tDocs" does.
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    // A source that names a table or view is read whole. Any other source is taken as SQL.
    const QString table = schemaName(c.db, name);

    std::unique_ptr<Statement> stmt;
    if (!table.isEmpty()) {
        const QString plain = QStringLiteral("SELECT * FROM %1").arg(quoteName(table));
        // A dynaset puts the rowid in front, so that each row can be written back.
        if (dynaset) {
            const QString withRowid = QStringLiteral("SELECT rowid AS %1, * FROM %2")
                                          .arg(QLatin1String(RowidAlias), quoteName(table));
            try {
                stmt = std::make_unique<Statement>(c.db, withRowid);
                r->sql = withRowid;
                r->table = table;
                r->updatable = true;
                r->hidden = 1;
                r->refreshSql = QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid = ?1")
                                    .arg(quoteName(table));
            } catch (const Error &) {
                // Preparing the rowid form fails for a view, which has no rowid, and the view is
                // then read-only.
                stmt.reset(); // a view: read-only
            }
        }
        if (!stmt) {
            r->sql = plain;
            stmt = std::make_unique<Statement>(c.db, plain);
        }
    } else {
        const QString sql = translateJet(source);
        // Only a dynaset is analyzed; any other type is read-only from the start.
        const SelectShape shape = dynaset ? analyzeSelect(sql) : SelectShape{};
        if (shape.singleTable) {
            // "SELECT a FROM tDocs d WHERE x=1" becomes "SELECT d.rowid AS __nv_rowid, a FROM
            // tDocs d WHERE x=1". The refresh text, up to spacing, is "SELECT d.rowid, a FROM
            // tDocs d WHERE d.rowid = ?1".
            const QString rowid = shape.qualifier + QStringLiteral(".rowid");
            const QString withRowid = sql.left(shape.listStart) + rowid
                                      + QStringLiteral(" AS %1, ").arg(QLatin1String(RowidAlias))
                                      + sql.mid(shape.listStart);
            try {
                stmt = std::make_unique<Statement>(c.db, withRowid);
                r->sql = withRowid;
                // The table must resolve in the schema; otherwise the set reads with rowids but is
                // not updatable.
                r->table = schemaName(c.db, shape.tableName);
                r->updatable = !r->table.isEmpty();
                r->hidden = 1;
                r->refreshSql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 = ?1")
                                    .arg(rowid,
                                         sql.mid(shape.listStart, shape.listEnd - shape.listStart),
                                         sql.mid(shape.fromStart, shape.fromEnd - shape.fromStart));
            } catch (const Error &) {
                // A view or anything else without rowids: read-only. The text
                // itself is judged below, with its own error.
                stmt.reset();
            }
        }
        if (!stmt) {
            r->sql = sql;
            r->hidden = 0;
            r->updatable = false;
            stmt = std::make_unique<Statement>(c.db, sql);
        }
    }
    // The columns are described before the rows load, and the position starts on the first row, or
    // at -1 when there is none.
    describeColumns(*r, stmt->get());
    r->loadRows(*stmt);
    r->pos = r->rows.empty() ? -1 : 0;
    return Recordset(std::move(r));
}

Recordset::Recordset() = default;
Recordset::Recordset(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Recordset::Recordset(Recordset &&) noexcept = default;
Recordset &Recordset::operator=(Recordset &&) noexcept = default;
Recordset::~Recordset() = default;

bool Recordset::eof() const
{
    const Impl &r = live(d);
    // An empty set is at both ends. The hole left by remove() is at neither end.
    return !r.onDeleted && (r.rows.empty() || r.pos >= r.count());
}

bool Recordset::bof() const
{
    const Impl &r = live(d);
    return !r.onDeleted && (r.rows.empty() || r.pos < 0);
}

void Recordset::moveFirst()
{
    Impl &r = live(d);
    // An empty set has no first row to move to, so NoCurrentRecord is raised.
    if (r.rows.empty())
        raiseNoCurrent();
    r.moveTo(0);
}

void Recordset::moveLast()
{
    Impl &r = live(d);
    if (r.rows.empty())
        raiseNoCurrent();
    r.moveTo(r.count() - 1);
}

void Recordset::moveNext()
{
    Impl &r = live(d);
    // After a remove, `pos` already names the row that followed, so moving there needs no step. If
    // the last row was deleted, this lands past the end and eof() becomes true.
    if (r.onDeleted) {
        r.moveTo(r.pos); // the row behind the deleted one
        return;
    }
    // From before the first row (pos -1) this moves to row 0; only past the end is an error.
    if (eof())
        raiseNoCurrent();
    r.moveTo(r.pos + 1);
}

void Recordset::movePrevious()
{
    Impl &r = live(d);
    // From the hole this reaches the row before the deleted one, or -1 when the first row was
    // deleted.
    if (r.onDeleted) {
        r.moveTo(r.pos - 1);
        return;
    }
    if (bof())
        raiseNoCurrent();
    r.moveTo(r.pos - 1);
}

int Recordset::recordCount() const
{
    return int(live(d).count());
}

int Recordset::absolutePosition() const
{
    const Impl &r = live(d);
    // -1 whenever no row is current, the hole included.
    return r.hasCurrent() ? int(r.pos) : -1;
}

void Recordset::setAbsolutePosition(int row)
{
    Impl &r = live(d);
    // Only existing rows are accepted, so a position past the end raises "Invalid argument".
    if (row < 0 || row >= r.count())
        raise(3001, QStringLiteral("Invalid argument."));
    r.moveTo(row);
}

int Recordset::fieldCount() const
{
    return int(live(d).columns.size());
}

QStringList Recordset::fieldNames() const
{
    QStringList names;
    for (const Column &c : live(d).columns)
        names << c.info.name;
    return names;
}

ColumnInfo Recordset::column(int index) const
{
    const Impl &r = live(d);
    if (index < 0 || index >= int(r.columns.size()))
        raiseNotFound();
    return r.columns[size_t(index)].info;
}

int Recordset::fieldIndex(const QString &name) const
{
    const Impl &r = live(d);
    // An exact column name wins over a match in the "table.field" form.
    for (size_t i = 0; i < r.columns.size(); ++i)
        if (r.columns[i].info.name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    // "tDocs.Reference1" names a column by its table, as in a join.
    for (size_t i = 0; i < r.columns.size(); ++i) {
        const ColumnInfo &c = r.columns[i].info;
        if (!c.baseTable.isEmpty()
            && (c.baseTable + QLatin1Char('.') + c.baseField).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QVariant Recordset::value(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        raiseNotFound();
    return value(i);
}

QVariant Recordset::value(int index) const
{
    Impl &r = live(d);
    if (index < 0 || index >= int(r.columns.size()))
        raiseNotFound();
    const Column &col = r.columns[size_t(index)];
    // While a row is being edited or added its fields read back what was
    // assigned, as the original's copy buffer did.
    if (r.mode != EditMode::None && col.writable && r.pending.contains(col.key))
        return fromStored(r.pending.value(col.key), col.info);
    // While a new row is being added, a field not yet assigned reads Null rather than the current
    // row's value.
    if (r.mode == EditMode::Add)
        return {};
    // current() raises NoCurrentRecord when no row is current, as on the hole after a remove.
    return fromStored(r.current().values[index], col.info);
}

bool Recordset::updatable() const
{
    return live(d).updatable;
}

namespace {
void requireUpdatable(const Recordset::Impl &r)
{
    if (!r.updatable)
        raise(err::ReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
}
} // namespace

void Recordset::edit()
{
    Impl &r = live(d);
    requireUpdatable(r);
    // Called only to raise NoCurrentRecord when there is no row to edit.
    r.current();
    // Drops anything pending from an earlier edit before the new one starts.
    r.leaveRow();
    r.mode = EditMode::Edit;
}

void Recordset::addNew()
{
    Impl &r = live(d);
    requireUpdatable(r);
    // Needs no current row; the position is kept until update() appends the row.
    r.leaveRow();
    r.mode = EditMode::Add;
}

void Recordset::setValue(const QString &name, const QVariant &value)
{
    Impl &r = live(d);
    const int i = fieldIndex(name);
    if (i < 0)
        raiseNotFound();
    if (r.mode == EditMode::None)
        raiseNoEdit();
    const Column &col = r.columns[size_t(i)];
    // Computed columns, foreign columns and the auto-increment key all raise 3164 here.
    if (!col.writable)
        raise(3164, QStringLiteral("Field cannot be updated."));
    // The value is converted on assignment, so a conversion or overflow error comes from setValue,
    // not from update().
    const QVariant stored = toStored(value, col.info);
    // Assigning a field again replaces its value and keeps its first place in the order.
    if (!r.pending.contains(col.key))
        r.pendingOrder << col.key;
    r.pending.insert(col.key, stored);
}

void Recordset::update()
{
    Impl &r = live(d);
    if (r.mode == EditMode::None)
        raiseNoEdit();
    // Field sizes are checked when the row is saved, as the original did; a
    // row that does not fit stays in the edit buffer for the caller to mend.
    QStringList fieldNames;
    QList<QVariant> values;
    for (const QString &key : std::as_const(r.pendingOrder)) {
        const QVariant &v = r.pending[key];
        for (const Column &col : r.columns) {
            if (col.key != key)
                continue;
            // Length is counted in QString units, so 256 characters into a VARCHAR(255) field
            // raise FieldTooSmall. The raise comes before leaveRow, so the edit stays pending.
            if (col.info.type == FieldType::Text && col.info.size > 0
                && v.typeId() == QMetaType::QString && v.toString().size() > col.info.size)
                raise(err::FieldTooSmall,
                      QStringLiteral("The field is too small to accept the amount of data you "
                                     "attempted to add. Try inserting or pasting less data."));
            // Every pending key belongs to a writable column, so fieldNames and values always grow
            // together.
            fieldNames << col.info.baseField;
            break;
        }
        values << v;
    }

    sqlite3 *db = r.db();
    if (r.mode == EditMode::Edit) {
        Row &row = r.current();
        // An edit with nothing assigned writes nothing and just ends the edit.
        if (!fieldNames.isEmpty()) {
            QStringList sets;
            for (int i = 0; i < fieldNames.size(); ++i)
                sets << QStringLiteral("%1 = ?%2").arg(quoteName(fieldNames[i])).arg(i + 1);
            // With two fields this reads: UPDATE "t" SET "a" = ?1, "b" = ?2 WHERE rowid = ?3.
            Statement s(db, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                                .arg(quoteName(r.table), sets.join(QLatin1String(", ")))
                                .arg(fieldNames.size() + 1),
                        int(fieldNames.size() + 1));
            for (int i = 0; i < values.size(); ++i)
                s.bind(i + 1, values[i]);
            s.bind(int(values.size() + 1), qlonglong(row.rowid));
            s.step();
            // No change means the row is no longer in the table, so the edit is dropped and
            // "Record is deleted" is raised.
            if (sqlite3_changes(db) == 0) {
                r.leaveRow();
                raise(3167, QStringLiteral("Record is deleted."));
            }
            Row fresh;
            // The row is read back in stored form; if the re-read fails, the old values stay.
            if (r.refetch(row.rowid, &fresh))
                row = fresh;
        }
        r.leaveRow();
        return;
    }

    QString sql;
    // A new row with nothing assigned takes its defaults from the table.
    if (fieldNames.isEmpty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(r.table));
    } else {
        QStringList names, marks;
        for (int i = 0; i < fieldNames.size(); ++i) {
            names << quoteName(fieldNames[i]);
            marks << QStringLiteral("?%1").arg(i + 1);
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoteName(r.table), names.join(QLatin1String(", ")),
                       marks.join(QLatin1String(", ")));
    }
    Statement s(db, sql, int(fieldNames.size()));
    for (int i = 0; i < values.size(); ++i)
        s.bind(i + 1, values[i]);
    s.step();
    // The new row's rowid, which is also its auto-increment key when the table has one.
    const qint64 rowid = sqlite3_last_insert_rowid(db);

    // The new row joins the set at its end, read back so that values the
    // engine gave it (the auto-increment key) are visible.
    Row fresh;
    // If the row cannot be read back, it is built from the pending values, with Null for fields
    // that cannot be written.
    if (!r.refetch(rowid, &fresh)) {
        fresh.rowid = rowid;
        for (const Column &col : r.columns)
            fresh.values << (col.writable ? r.pending.value(col.key) : QVariant());
    }
    // A cursor past the end, or in an empty set, stays past the end. With 3 rows and pos 3, the
    // new row makes pos 4; a cursor on a row stays where it is.
    const bool atEnd = r.pos >= r.count() || r.rows.empty();
    r.rows.push_back(fresh);
    if (atEnd && !r.onDeleted)
        r.pos = r.count();
    r.leaveRow();
}

void Recordset::cancelUpdate()
{
    Impl &r = live(d);
    if (r.mode == EditMode::None)
        raiseNoEdit();
    r.leaveRow();
}

void Recordset::remove()
{
    Impl &r = live(d);
    requireUpdatable(r);
    // Raises NoCurrentRecord when no row is current, so the hole itself cannot be deleted again.
    const Row &row = r.current();
    Statement s(r.db(), QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoteName(r.table)), 1);
    s.bind(1, qlonglong(row.rowid));
    s.step();
    r.leaveRow();
    // The row leaves the in-memory set even when the DELETE touched nothing.
    r.rows.erase(r.rows.begin() + r.pos);
    // The position stays on the hole until the cursor moves; pos now names
    // the row that followed.
    r.onDeleted = true;
}

Recordset::EditMode Recordset::editMode() const
{
    return live(d).mode;
}

void Recordset::findFirst(const QString &criteria)
{
    Impl &r = live(d);
    // When nothing matches, the position is left unchanged and only noMatch() reports it.
    const int hit = r.find(criteria, 0);
    r.noMatch = hit < 0;
    if (hit >= 0)
        r.moveTo(hit);
}

void Recordset::findNext(const QString &criteria)
{
    Impl &r = live(d);
    // From the hole the search starts at the row that followed the deleted one; otherwise it
    // starts after the current row, and from before the first row at row 0.
    const qsizetype from = r.onDeleted ? r.pos : r.pos + 1;
    const int hit = r.find(criteria, from);
    r.noMatch = hit < 0;
    if (hit >= 0)
        r.moveTo(hit);
}

bool Recordset::noMatch() const
{
    return live(d).noMatch;
}

void Recordset::close()
{
    // Only the connection is dropped. The rows stay in memory, but every later call through live()
    // raises "Object invalid".
    if (d)
        d->conn.reset();
}

bool Recordset::isOpen() const
{
    return d && d->conn;
}

} // namespace nv::db
