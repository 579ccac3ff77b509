/*
 * Supplies the dispatch run's pieces: the builder chosen by the file-type list, carrier rows from
 * the log's tCarrier table, each carrier's file name, and the sent marks in tDocs. PendingMarks
 * opens the log and a transaction in its constructor and runs every UPDATE there, so the marks
 * wait for commit(); MarkSent is construction followed by commit. AllMarkedUnder reads back the
 * WasSent and FileNum columns that those updates set. Failures of the log are rewrapped by
 * LogWriteError so the text names the log.
 */
#include "dispatch/Dispatch.h"

#include "common/DateText.h"
#include "common/FieldHelpers.h"
#include "localdb/LogFile.h"
#include "platform/LocalDb.h"

#include <algorithm>

namespace nv::dispatch {

FileType FileTypeOf(int listIndex)
{
    switch (listIndex) {
    case -1:
    case 0:
        return FileType::Html;
    case 1:
        return FileType::Csv;
    case 2:
        return FileType::Transfer;
    // Any index above 2 gives None, for which DispatchFileName returns empty text.
    default:
        return FileType::None;
    }
}

QString CarrierQuery(std::optional<qint16> only)
{
    QString s = QStringLiteral("Select tCarrier.* From tCarrier");
    if (only)
        s += QStringLiteral(" Where TrnspCode = ") + QString::number(*only);
    return s;
}

QList<CarrierRow> ReadCarriers(const QString &logPath, std::optional<qint16> only)
{
    db::Database d = db::Database::open(logPath);
    db::Recordset r = d.openRecordset(CarrierQuery(only), db::RecordsetType::Snapshot);
    QList<CarrierRow> rows;
    for (; !r.eof(); r.moveNext()) {
        CarrierRow c;
        // A Null code reads as 0, and a code outside the 16-bit range throws Overflow, ending the
        // whole read.
        c.code = Field2Int(r.value(QStringLiteral("TrnspCode")));
        // The other columns stay raw variants so callers can still tell Null from an empty text.
        c.name = r.value(QStringLiteral("TrnspName"));
        c.fromFileNum = r.value(QStringLiteral("FromFileNum"));
        c.outFile = r.value(QStringLiteral("OutFile"));
        c.suppCode = r.value(QStringLiteral("SuppCode"));
        c.email = r.value(QStringLiteral("Email"));
        c.emailSubject = r.value(QStringLiteral("EmailSubject"));
        c.emailMessage = r.value(QStringLiteral("EmailMessage"));
        rows << c;
    }
    return rows;
}

QString WithSeparator(const QString &folder)
{
    // Only a backslash counts: "C:\out" gives "C:\out\", a folder ending in "/" gets a backslash
    // too, and an empty folder gives "\".
    return folder.endsWith(QLatin1Char('\\')) ? folder : folder + QLatin1Char('\\');
}

QString DispatchFileName(FileType type, qint16 trnspCode, qint32 fileNum, const QString &suppCodeForName)
{
    switch (type) {
    case FileType::Html:
        return QStringLiteral("nvprlog%1.htm").arg(trnspCode);
    case FileType::Csv:
        return QStringLiteral("nvprlog%1.csv").arg(trnspCode);
    case FileType::Transfer:
        // Supplier "S" and file 12 give "ups_spt.S.12.txt"; the carrier code is not part of this
        // name.
        return QStringLiteral("ups_spt.%1.%2.txt").arg(suppCodeForName).arg(fileNum);
    case FileType::None:
        break;
    }
    return QString();
}

namespace {
// "DocID In (...)" lists of at most 500 keys, so no statement grows long.
QStringList keyLists(const QList<qint32> &docIds)
{
    // 1200 keys give three lists of 500, 500 and 200; no keys give no lists, so callers run no
    // statement at all.
    constexpr int chunk = 500;
    QStringList lists;
    for (qsizetype i = 0; i < docIds.size(); i += chunk) {
        QStringList ids;
        for (qsizetype j = i; j < std::min<qsizetype>(i + chunk, docIds.size()); ++j)
            ids << QString::number(docIds[j]);
        lists << ids.join(QLatin1Char(','));
    }
    return lists;
}
} // namespace

Error LogWriteError(const QString &logPath, const Error &why)
{
    // The error number passes through unchanged, so callers can still test it, while the text now
    // names the log.
    return Error(why.number(), QStringLiteral("לא ניתן לרשום ביומן המשלוחים %1: %2").arg(localdb::LogName(logPath), why.description()));
}

PendingMarks::PendingMarks(const QString &logPath, qint32 fileNum, const QList<qint32> &docIds, const QDate &day)
    : logPath_(logPath)
{
    // Opening, the transaction and each UPDATE are inside the try, so any of them fails as one
    // log-write error; members already built are destroyed, dropping the uncommitted transaction
    // with its earlier chunks.
    try {
        d_ = db::Database::open(logPath);
        // tx_ is declared after d_, so it is destroyed first and ends before the log closes.
        tx_.emplace(d_);
        for (const QString &ids : keyLists(docIds))
            d_.execute(QStringLiteral("UPDATE tDocs SET WasSent = True, SentDate = %1, FileNum = %2 Where DocID In (%3)")
                           .arg(JetDateLiteral(day))
                           .arg(fileNum)
                           .arg(ids));
    } catch (const Error &e) {
        throw LogWriteError(logPath, e);
    }
}

// The transaction rolls back, unless committed, before the log closes.
PendingMarks::~PendingMarks() = default;

void PendingMarks::commit()
{
    try {
        // tx_ is always engaged once the constructor has returned, so the dereference needs no
        // check.
        tx_->commit();
    } catch (const Error &e) {
        throw LogWriteError(logPath_, e);
    }
}

QList<qint32> DocIds(const QList<DocKey> &docs)
{
    QList<qint32> ids;
    ids.reserve(docs.size());
    for (const DocKey &k : docs)
        ids << k.docId;
    return ids;
}


bool AllMarkedUnder(const QString &logPath, qint32 fileNum, const QList<qint32> &docIds)
{
    db::Database d = db::Database::open(logPath);
    for (const QString &ids : keyLists(docIds)) {
        db::Recordset r = d.openRecordset(QStringLiteral("Select WasSent, FileNum From tDocs Where DocID In (%1)").arg(ids),
                                          db::RecordsetType::Snapshot);
        for (; !r.eof(); r.moveNext())
            if (!r.value(QStringLiteral("WasSent")).toBool() || r.value(QStringLiteral("FileNum")).toInt() != fileNum)
                return false;
    }
    return true;
}

void MarkSent(const QString &logPath, qint32 fileNum, const QList<DocKey> &docs, const QDate &day)
{
    // Nothing to mark returns before the log is even opened.
    if (docs.isEmpty())
        return;
    PendingMarks marks(logPath, fileNum, DocIds(docs), day);
    marks.commit();
}

mail::Message FileMessage(const QString &file, const QString &body, const QString &subject, const QString &to)
{
    mail::Message m;
    // cc and bcc each hold one empty entry, and of the three attachment entries only the first is
    // filled, with the file's path in both of its parts.
    m.to = {{to, QString()}};
    m.cc = {{QString(), QString()}};
    m.bcc = {{QString(), QString()}};
    m.subject = subject;
    m.body = body;
    m.attachments = {{file, file}, {QString(), QString()}, {QString(), QString()}};
    m.importance = 1;
    return m;
}

} // namespace nv::dispatch
