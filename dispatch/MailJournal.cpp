/*
 * Keeps a journal of carrier files handed to the mail, so that a later run can find handovers
 * whose follow-up never finished. An entry holds the carrier, its file number and file, the moment
 * of handover and the document IDs. WriteMailEntry stores an entry, RemoveMailEntry drops it, and
 * LeftOverMailEntries reads back whatever remains. For a log at a server location, the entries are
 * rows of tMailJournal inside the log, one per document; otherwise each entry is a text file in
 * the log's folder. The entry's log and entryPath are set when it is written or read, and
 * RemoveMailEntry relies on them.
 */
#include "dispatch/MailJournal.h"

#include "common/Error.h"
#include "common/FieldHelpers.h"
#include "localdb/LogFile.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/LocalDb.h"
#include "platform/LogLocation.h"
#include "platform/TextFile.h"
#include "platform/Transaction.h"

#include <algorithm>

namespace nv::dispatch {

namespace {

const QString Prefix = QStringLiteral("nvship-mail-");
const QString Suffix = QStringLiteral(".jnl");

// One name per carrier and file number: carrier 12, file 345 gives "nvship-mail-12-345.jnl".
// Writing the same file's entry again therefore replaces the earlier entry instead of adding a
// second.
QString entryName(const MailEntry &e) { return Prefix + QStringLiteral("%1-%2").arg(e.carrier).arg(e.fileNum) + Suffix; }

// Each field is one "Key=value" line ended by CRLF, under the keys readEntry looks for; the
// document IDs share one comma-separated line.
QString entryText(const MailEntry &e)
{
    QStringList ids;
    for (qint32 id : e.docIds)
        ids << QString::number(id);
    QString t;
    t += QStringLiteral("Carrier=%1\r\n").arg(e.carrier);
    t += QStringLiteral("CarrierName=%1\r\n").arg(e.carrierName);
    t += QStringLiteral("FileNum=%1\r\n").arg(e.fileNum);
    t += QStringLiteral("File=%1\r\n").arg(e.file);
    t += QStringLiteral("HandedToMail=%1\r\n").arg(e.handedAt.toString(Qt::ISODate));
    t += QStringLiteral("Documents=%1\r\n").arg(ids.join(QLatin1Char(',')));
    return t;
}

// The entry is reported rather than skipped, and the clerk is told to check it and delete it by
// hand.
Error incomplete(const QString &where)
{
    return Error(err::FileNotFound, QStringLiteral("רישום הדואר %1 אינו שלם; יש לבדוק אותו ולמחוק אותו ידנית").arg(where));
}

MailEntry readEntry(const QString &path)
{
    MailEntry e;
    e.entryPath = path;
    bool haveFile = false, haveDocs = false;
    // Each line is split at its first '=', so a file path containing '=' keeps it in the value.
    // Unknown keys are passed over, and a missing Carrier stays 0.
    for (const QString &line : readTextLines(path)) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const QString value = line.section(QLatin1Char('='), 1);
        if (key == QLatin1String("Carrier"))
            e.carrier = static_cast<qint16>(value.toInt());
        else if (key == QLatin1String("CarrierName"))
            e.carrierName = value;
        else if (key == QLatin1String("FileNum"))
            e.fileNum = value.toInt();
        else if (key == QLatin1String("File"))
            e.file = value, haveFile = true;
        else if (key == QLatin1String("HandedToMail"))
            e.handedAt = QDateTime::fromString(value, Qt::ISODate);
        else if (key == QLatin1String("Documents")) {
            haveDocs = true;
            for (const QString &id : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                e.docIds << id.toInt();
        }
    }
    // A Documents line that is present but empty is accepted as an entry with no documents. A
    // missing File line, a file number that is not positive or an unreadable time makes the entry
    // incomplete.
    if (!haveFile || !haveDocs || e.fileNum <= 0 || !e.handedAt.isValid())
        throw incomplete(fs::nativePath(path));
    return e;
}

// ------------------------------------------------- entries in a server log
// A log that several machines share keeps the entries where every one of
// them looks: one row per document of the entry, written in one commit.

const QString JournalTable = QStringLiteral("tMailJournal");

db::TableDef journalTable()
{
    using db::FieldType;
    db::TableDef t;
    t.name = JournalTable;
    t.fields = {{QStringLiteral("Entry"), FieldType::Text, 40, false},
                {QStringLiteral("Carrier"), FieldType::Integer, 0, false},
                {QStringLiteral("CarrierName"), FieldType::Text, 100, false},
                {QStringLiteral("FileNum"), FieldType::Long, 0, false},
                {QStringLiteral("File"), FieldType::Text, 255, false},
                {QStringLiteral("HandedAt"), FieldType::Date, 0, false},
                {QStringLiteral("DocID"), FieldType::Long, 0, false}};
    return t;
}

bool hasJournalTable(const db::Database &d) { return d.tableNames().contains(JournalTable, Qt::CaseInsensitive); }

QString entryCondition(const QString &name) { return QStringLiteral(" Where Entry = '") + name + u'\''; }

void writeServerEntry(const QString &logPath, MailEntry &entry)
{
    // On the server an entry is known by its bare name, not a path; RemoveMailEntry matches rows
    // by that name.
    entry.entryPath = entryName(entry);
    db::Database d = db::Database::open(logPath);
    // Creating the table, removing any earlier entry of the same name and adding the new rows all
    // commit together, so a reader sees either the whole entry or none of it.
    db::Transaction tx(d);
    if (!hasJournalTable(d))
        d.appendTable(journalTable());
    d.execute(QStringLiteral("Delete From ") + JournalTable + entryCondition(entry.entryPath));
    db::Recordset r = d.openRecordset(JournalTable);
    // An entry with no documents still needs one row to exist, so it gets a single row whose DocID
    // is left null.
    const QList<qint32> ids = entry.docIds.isEmpty() ? QList<qint32>{0} : entry.docIds;
    for (qint32 id : ids) {
        r.addNew();
        r.setValue(QStringLiteral("Entry"), entry.entryPath);
        r.setValue(QStringLiteral("Carrier"), entry.carrier);
        r.setValue(QStringLiteral("CarrierName"), entry.carrierName);
        r.setValue(QStringLiteral("FileNum"), entry.fileNum);
        r.setValue(QStringLiteral("File"), entry.file);
        r.setValue(QStringLiteral("HandedAt"), entry.handedAt);
        r.setValue(QStringLiteral("DocID"), entry.docIds.isEmpty() ? QVariant() : QVariant(id));
        r.update();
    }
    r.close();
    tx.commit();
}

QList<MailEntry> serverEntries(const QString &logPath)
{
    db::Database d = db::Database::open(logPath);
    if (!hasJournalTable(d))
        return {};
    // Ordering by Entry keeps each entry's rows together, and the loop starts a new entry whenever
    // the name changes: rows A, A, B give two entries.
    db::Recordset r = d.openRecordset(QStringLiteral("Select * From ") + JournalTable + QStringLiteral(" Order By Entry, DocID"),
                                      db::RecordsetType::Snapshot);
    QList<MailEntry> entries;
    for (; !r.eof(); r.moveNext()) {
        const QString name = r.value(QStringLiteral("Entry")).toString();
        if (entries.isEmpty() || entries.last().entryPath != name) {
            MailEntry e;
            e.entryPath = name;
            e.log = logPath;
            e.carrier = static_cast<qint16>(Field2Int(r.value(QStringLiteral("Carrier"))));
            e.carrierName = r.value(QStringLiteral("CarrierName")).toString();
            e.fileNum = static_cast<qint32>(Field2Int(r.value(QStringLiteral("FileNum"))));
            e.file = r.value(QStringLiteral("File")).toString();
            e.handedAt = r.value(QStringLiteral("HandedAt")).toDateTime();
            // Checked only on an entry's first row; its later rows only add DocIDs.
            if (e.file.isEmpty() || e.fileNum <= 0 || !e.handedAt.isValid())
                throw incomplete(name + QStringLiteral(" (") + localdb::LogName(logPath) + u')');
            entries << e;
        }
        // The null-DocID row of an entry without documents adds no ID.
        if (!IsNull(r.value(QStringLiteral("DocID"))))
            entries.last().docIds << static_cast<qint32>(Field2Int(r.value(QStringLiteral("DocID"))));
    }
    return entries;
}

QList<MailEntry> fileEntries(const QString &logPath)
{
    const QString folder = fs::folderOf(logPath);
    const QStringList names = fs::filesMatching(fs::nativePath(folder), {Prefix + QStringLiteral("*") + Suffix});
    QList<MailEntry> entries;
    // One unreadable entry file ends the whole listing with its error.
    for (const QString &name : names)
        entries << readEntry(folder + QLatin1Char('\\') + name);
    for (MailEntry &e : entries)
        e.log = logPath;
    return entries;
}

} // namespace

void WriteMailEntry(const QString &logPath, MailEntry &entry)
{
    entry.log = logPath;
    if (db::isServerLocation(logPath))
        return writeServerEntry(logPath, entry);
    entry.entryPath = fs::folderOf(logPath) + QLatin1Char('\\') + entryName(entry);
    // The run writes this entry before the mail leaves, so a handover that is not followed through
    // leaves a trace beside the log.
    fs::writeFileDurably(entry.entryPath, toWindows1255(entryText(entry)));
}

void RemoveMailEntry(const MailEntry &entry)
{
    if (db::isServerLocation(entry.log)) {
        // A single statement removes every document row of the entry.
        db::Database::open(entry.log).execute(QStringLiteral("Delete From ") + JournalTable + entryCondition(entry.entryPath));
        return;
    }
    fs::deleteFile(entry.entryPath);
    // Syncing the folder makes the deletion itself last, so a removed entry does not come back as
    // left over.
    fs::syncFolderOf(entry.entryPath);
}

QList<MailEntry> LeftOverMailEntries(const QString &logPath)
{
    QList<MailEntry> entries;
    if (db::isServerLocation(logPath))
        entries = serverEntries(logPath);
    else
        entries = fileEntries(logPath);
    // Oldest handover first; entries with equal times come in no set order.
    std::sort(entries.begin(), entries.end(), [](const MailEntry &a, const MailEntry &b) { return a.handedAt < b.handedAt; });
    return entries;
}

} // namespace nv::dispatch
