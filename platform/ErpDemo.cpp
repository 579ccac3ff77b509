#include "platform/ErpDemo.h"

#include "platform/SqlLexer.h"
#include "platform/SqliteStatement.h"
#include "platform/SqliteValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <chrono>
#include <vector>

namespace nv::erp {

namespace {

using detail::integerValue;
using detail::Kind;
using detail::raise;
using db::sqlite::Fault;

// The demo's failures read as the ERP client's: its generic number and the
// engine's own text.
[[noreturn]] void demoFault(Fault fault, sqlite3 *db, int)
{
    switch (fault) {
    case Fault::NoStatement:
        raise(QStringLiteral("Command text was not set for the command object."));
    case Fault::TextAfterStatement:
        // Only one result comes back; a second statement would be dropped
        // without a word.
        raise(QStringLiteral("Characters found after end of SQL statement."));
    case Fault::Engine:
    case Fault::UnboundParameters:
        break;
    }
    raise(QString::fromUtf8(sqlite3_errmsg(db)));
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isMonthDayYear(QStringView body)
{
    if (body.size() != 10 || body[2] != QLatin1Char('/') || body[5] != QLatin1Char('/'))
        return false;
    for (qsizetype i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!isAsciiDigit(body[i]))
            return false;
    return true;
}

// Only whole string literals are looked at: names, comments and the text
// around a date inside a longer literal stay exactly as written.
QString mapDemoDateLiterals(const QString &sql)
{
    QString out;
    out.reserve(sql.size());
    sqltext::Lexer lexer(sql);
    while (!lexer.atEnd()) {
        const sqltext::Token t = lexer.next();
        const QStringView piece = lexer.text(t);
        const bool closed = t.kind == sqltext::Token::Literal && piece.size() >= 2
                            && piece.back() == QLatin1Char('\'');
        const QStringView body = closed ? piece.mid(1, piece.size() - 2) : QStringView();
        if (!isMonthDayYear(body)) {
            out += piece;
            continue;
        }
        out += QLatin1Char('\'');
        out += body.mid(6, 4);
        out += QLatin1Char('-');
        out += body.mid(0, 2);
        out += QLatin1Char('-');
        out += body.mid(3, 2);
        out += QLatin1Char('\'');
    }
    return out;
}

// Checked in SQLite's own affinity order (the shared reader's), so that the
// kind read back agrees with how SQLite stored the value.
Kind declaredKind(const char *declared, bool *known)
{
    using T = db::detail::DeclaredType;
    *known = true;
    switch (db::detail::readDeclaredType(declared).family) {
    case T::Integer:
        return Kind::Integer;
    case T::BigInt:
        return Kind::BigInt;
    case T::Text:
        return Kind::Text;
    case T::Real:
    case T::Decimal:
        return Kind::Double;
    case T::DateTime:
        return Kind::Timestamp;
    case T::Date:
        return Kind::Date;
    case T::Boolean:
        return Kind::Bool;
    case T::Short: // the local file's own names, not the company's
    case T::Long:
    case T::Time:
    case T::Unknown:
        break;
    }
    *known = false;
    return Kind::Text;
}

QString columnText(sqlite3_stmt *s, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)),
                             sqlite3_column_bytes(s, i));
}

// The declared type decides, but a stored value that does not fit it
// (a text in an integer column, a fraction in an integer column, a date
// text that is no date) comes back as it is stored rather than mangled.
QVariant sqliteValue(sqlite3_stmt *s, int i, Kind kind, bool known)
{
    const int storage = sqlite3_column_type(s, i);
    switch (storage) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(s, i);
        if (!known)
            return integerValue(v, false);
        switch (kind) {
        case Kind::Integer:
        case Kind::BigInt:
            return integerValue(v, kind == Kind::BigInt);
        case Kind::Double:
            return QVariant(double(v));
        case Kind::Bool:
            return QVariant(v != 0);
        default:
            return QVariant(columnText(s, i));
        }
    }
    case SQLITE_FLOAT:
        if (known && kind == Kind::Text)
            return QVariant(columnText(s, i));
        return QVariant(sqlite3_column_double(s, i));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(s, i)),
                                   sqlite3_column_bytes(s, i)));
    default: {
        const QString text = columnText(s, i);
        if (known && (kind == Kind::Date || kind == Kind::Timestamp)) {
            const QDateTime dt = db::detail::parseDateText(text, db::detail::DayFirst::Refused);
            if (dt.isValid())
                return QVariant(dt);
        }
        return QVariant(text);
    }
    }
}

struct Deadline {
    std::chrono::steady_clock::time_point at;
    bool passed = false;
};

int checkDeadline(void *p)
{
    auto *d = static_cast<Deadline *>(p);
    if (std::chrono::steady_clock::now() >= d->at)
        d->passed = true;
    return d->passed ? 1 : 0;
}

class DemoConnection final : public Connection::Impl {
public:
    DemoConnection(const QString &database, Timeouts timeouts)
        : commandSeconds_(detail::clampSeconds(timeouts.commandSeconds))
    {
        const QString folder = demoFolder();
        // The name comes from the clerk's logon window; it must name a
        // company file in the demo folder and nothing outside it.
        const bool plainName = !database.isEmpty() && !database.contains(QLatin1Char('/'))
            && !database.contains(QLatin1Char('\\')) && !database.contains(QChar(0));
        const QString path = folder + QLatin1Char('/') + database + QLatin1String(".sqlite");
        if (!plainName || !QFileInfo(path).isFile())
            raise(QStringLiteral("Cannot open database \"%1\" requested by the login: the company "
                                 "database does not exist on the demo server (%2).")
                      .arg(database, QDir::toNativeSeparators(folder)));

        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &link_.db,
                                       SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK)
            fail();
        sqlite3_limit(link_.db, SQLITE_LIMIT_ATTACHED, 0);
        // A file that is no database shows itself only at the first read;
        // the open is where a wrong database must fail.
        if (sqlite3_exec(link_.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr)
            != SQLITE_OK)
            fail();
    }

    Recordset query(const QString &sql) override
    {
        db::sqlite::Statement st(link_.db, mapDemoDateLiterals(sql),
                                 db::sqlite::Statement::AnyParameters, demoFault);
        const int columns = sqlite3_column_count(st.get());
        QStringList names;
        std::vector<Kind> kinds;
        std::vector<bool> known;
        for (int c = 0; c < columns; ++c) {
            names.append(QString::fromUtf8(sqlite3_column_name(st.get(), c)));
            bool k = false;
            kinds.push_back(declaredKind(sqlite3_column_decltype(st.get(), c), &k));
            known.push_back(k);
        }

        Deadline deadline{std::chrono::steady_clock::now() + std::chrono::seconds(commandSeconds_)};
        if (commandSeconds_ > 0)
            sqlite3_progress_handler(link_.db, 1000, checkDeadline, &deadline);
        struct ClearHandler {
            sqlite3 *db;
            ~ClearHandler() { sqlite3_progress_handler(db, 0, nullptr, nullptr); }
        } clear{link_.db};

        QList<QList<QVariant>> rows;
        while (step(st, deadline)) {
            QList<QVariant> row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row.append(sqliteValue(st.get(), c, kinds[size_t(c)], known[size_t(c)]));
            rows.append(std::move(row));
        }
        return Recordset(names, rows);
    }

private:
    static bool step(db::sqlite::Statement &st, const Deadline &deadline)
    {
        try {
            return st.step();
        } catch (const Error &) {
            if (deadline.passed)
                raise(QStringLiteral("Query timeout expired"));
            throw;
        }
    }

    [[noreturn]] void fail()
    {
        raise(link_.db ? QString::fromUtf8(sqlite3_errmsg(link_.db))
                       : QStringLiteral("The demo company database could not be opened."));
    }

    db::sqlite::Connection link_;
    int commandSeconds_ = 0;
};

} // namespace

QString demoFolder()
{
    const QString fromEnv = qEnvironmentVariable("NVSHIP_DEMO_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (QCoreApplication::instance()) {
        const QString beside = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                               + QLatin1String("/../demo"));
        if (QFileInfo(beside).isDir())
            return beside;
        // An installed desk keeps it under its prefix's share folder.
        const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                                  + QLatin1String("/../share/nvship/demo"));
        if (QFileInfo(installed).isDir())
            return installed;
    }
    return QStringLiteral("/usr/share/nvship/demo");
}

std::unique_ptr<Connection::Impl> openDemo(const QString &database, Timeouts timeouts)
{
    return std::make_unique<DemoConnection>(database, timeouts);
}

} // namespace nv::erp
