#include "localdb/LogFile.h"

#include "common/ClerkText.h"
#include "common/FieldHelpers.h"
#include "common/Titles.h"
#include "localdb/Schema.h"
#include "platform/FileSystem.h"
#include "platform/LocalDb.h"
#include "platform/LogLocation.h"
#include "platform/Transaction.h"

#include <QFileInfo>

namespace nv::localdb {

namespace {

void showFault(UiSeam &ui, const QString &text)
{
    ui.msgBox(text, mb::OKOnly | mb::Critical, title::Fault);
}

void appendTableWithPrimaryKey(db::Database &d, const db::TableDef &t, const QString &keyField)
{
    d.appendTable(t);
    d.appendIndex(t.name, db::IndexDef{QStringLiteral("PrimaryKey"), {keyField}, true, true});
}

void defineTables(db::Database &d)
{
    appendTableWithPrimaryKey(d, docsTableAsCreated(), QStringLiteral("DocID"));
    d.appendIndex(QStringLiteral("tDocs"),
                  db::IndexDef{QStringLiteral("SecondKey"), {QStringLiteral("WizFileID"), QStringLiteral("Reference1")}, false, false});
    appendTableWithPrimaryKey(d, carrierTableAsCreated(), QStringLiteral("TrnspCode"));
}

void buildSchema(const QString &path)
{
    db::Database d = db::Database::create(path, db::HebrewLocale);
    defineTables(d);
    d.close();
}

bool isEmptyFile(const QString &path) { return QFileInfo(fs::nativePath(path)).size() == 0; }

// A log left as an empty file (a copy that never finished, a disk that
// filled at the wrong moment) is made a new log in place, in one write
// transaction, so two desks doing it at once end with one log.
void buildSchemaInEmptyFile(const QString &path)
{
    try {
        db::Database d = db::Database::createInEmptyFile(path, db::HebrewLocale);
        db::Transaction tx = db::Transaction::adopt(d);
        defineTables(d);
        tx.commit();
        d.close();
    } catch (const Error &e) {
        if (e.number() != err::DatabaseExists)
            throw;
    }
}

bool holdsLogTables(const db::Database &d)
{
    const QStringList tables = d.tableNames();
    return tables.contains(QStringLiteral("tDocs"), Qt::CaseInsensitive)
        && tables.contains(QStringLiteral("tCarrier"), Qt::CaseInsensitive);
}

// A server log is a database someone made for it; the desk adds its tables
// when they are missing. The write lock of the transaction makes two desks
// doing it at once end with one log: the second finds the first's tables.
void defineTablesOnServer(const QString &location)
{
    db::Database d = db::Database::open(location);
    if (holdsLogTables(d))
        return;
    db::Transaction tx(d);
    const QStringList tables = d.tableNames();
    if (!tables.contains(QStringLiteral("tDocs"), Qt::CaseInsensitive)
        && !tables.contains(QStringLiteral("tCarrier"), Qt::CaseInsensitive))
        defineTables(d);
    tx.commit();
}

bool isAlreadyThere(const Error &e)
{
    return e.number() == err::FieldAlreadyDefined || e.number() == err::TableExists;
}

} // namespace

void RequireLog(const QString &path)
{
    db::Database d = db::Database::open(path);
    const QStringList tables = d.tableNames();
    for (const char *name : {"tDocs", "tCarrier"})
        if (!tables.contains(QString::fromLatin1(name), Qt::CaseInsensitive))
            throw Error(err::ItemNotFound, QStringLiteral("הקובץ %1 אינו יומן משלוחים: אין בו הטבלה %2. הקובץ לא שונה; "
                                                          "יש לבחור ביומן המשלוחים מחיצה אחרת")
                                               .arg(LogName(path), QString::fromLatin1(name)));
}

QString LogName(const QString &path)
{
    return db::isServerLocation(path) ? db::displayLocation(path) : fs::nativePath(path);
}

bool LogExists(const QString &path)
{
    // Whether a server answers is for opening it to say, in its own words.
    return db::isServerLocation(path) || fs::fileExists(path);
}

QString CheckCreateDB(const QString &folder, UiSeam &ui)
{
    const QString path = logPathFor(folder);
    if (db::isServerLocation(path)) {
        try {
            defineTablesOnServer(path);
            RequireLog(path);
            return path;
        } catch (const Error &e) {
            showFault(ui, clerkText(failure::LogBook, e));
            return QString();
        }
    }
    if (fs::fileExists(path)) {
        try {
            if (isEmptyFile(path))
                buildSchemaInEmptyFile(path);
            RequireLog(path);
            return path;
        } catch (const Error &e) {
            showFault(ui, clerkText(failure::LogBook, e));
            return QString();
        }
    }
    try {
        // Built under a passing name and renamed into place in one step, so
        // a failed build never leaves a file under the log's name.
        fs::PartFile scratch = fs::PartFile::beside(path);
        buildSchema(scratch.path());
        // Another desk may have created the log meanwhile; its file wins and
        // ours goes away with `scratch`.
        scratch.moveIntoPlace(path);
        return path;
    } catch (const Error &e) {
        showFault(ui, clerkText(failure::LogBook, e));
        return QString();
    }
}

QString UpgradeDB(const QString &path, UiSeam &ui)
{
    if (!LogExists(path)) {
        ui.msgBox(QStringLiteral("בסיס הנתונים אינו נמצא"), mb::OKOnly | mb::Critical, title::Notice);
        return QString();
    }
    try {
        db::Database d = db::Database::open(path);
        const std::pair<QString, db::FieldDef> steps[] = {
            {QStringLiteral("tCarrier"), carrierIsDefaultField()},
            {QStringLiteral("tDocs"), docsCityField()},
        };
        for (const auto &[table, field] : steps) {
            try {
                d.appendField(table, field);
            } catch (const Error &e) {
                if (!isAlreadyThere(e))
                    throw;
            }
        }
        for (const db::IndexDef &index : docsNumberIndexes()) {
            try {
                d.appendIndex(QStringLiteral("tDocs"), index);
            } catch (const Error &e) {
                // A server names an index taken by any relation as taken.
                if (e.number() != err::IndexExists && e.number() != err::TableExists)
                    throw;
            }
        }
        d.close();
        return path;
    } catch (const Error &e) {
        showFault(ui, clerkText(failure::LogUpgrade, QString::number(e.number()) + QStringLiteral(": ") + e.description()));
        return QString();
    }
}

QString CleanLogStatement(const QString &fromRef, const QString &toRef)
{
    QString sql = QStringLiteral("UPDATE tDocs SET WasSent = False, SentDate = NULL");
    sql += QStringLiteral(" Where (1>0)");
    if (!fromRef.isEmpty())
        sql += QStringLiteral(" And Reference1 >= ") + fromRef;
    if (!toRef.isEmpty())
        sql += QStringLiteral(" And Reference1 <= ") + toRef;
    return sql;
}

void CleanLog(const QString &folder, const QString &fromRef, const QString &toRef, UiSeam &ui)
{
    const QString path = logPathFor(folder);
    if (!LogExists(path)) {
        ui.msgBox(QStringLiteral("לא נמצא יומן העברות"), mb::OKOnly | mb::Critical, title::Notice);
        return;
    }
    // The bounds become part of the statement, so only plain whole numbers
    // may get there; anything else is refused before the file is touched.
    const QString from = fromRef.trimmed();
    const QString to = toRef.trimmed();
    if ((!from.isEmpty() && !IsWholeNumber(from)) || (!to.isEmpty() && !IsWholeNumber(to))) {
        ui.msgBox(QStringLiteral("טווח האסמכתאות לאיפוס חייב להכיל מספרים שלמים בלבד"),
                  mb::OKOnly | mb::Critical, title::Error);
        return;
    }
    try {
        db::Database d = db::Database::open(path);
        d.execute(CleanLogStatement(from, to));
        d.close();
    } catch (const Error &e) {
        showFault(ui, clerkText(failure::LogWrite, e));
        return;
    }
    ui.msgBox(QStringLiteral("איפוס משלוח התעודות ביומן הסתיים"), mb::OKOnly | mb::Information, title::Notice);
}

} // namespace nv::localdb
