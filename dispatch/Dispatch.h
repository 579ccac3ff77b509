#pragma once
// The end-of-day dispatch's own pieces: which carriers a run covers, the
// name of each carrier's file, and the marking of the documents that went
// out in it.

#include "dispatch/FileBuild.h"
#include "platform/Mail.h"
#include "platform/Transaction.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>

namespace nv::dispatch {

// cmbFileType's list index as the builder it selects: -1 (nothing chosen)
// and 0 are the HTML manifest, 1 the CSV manifest, 2 the transfer file.
enum class FileType { Html, Csv, Transfer, None };
FileType FileTypeOf(int listIndex);

// One tCarrier row as the manifest button and the dispatch run read it;
// absent values stay Null.
struct CarrierRow {
    qint16 code = 0;
    QVariant name, fromFileNum, outFile, suppCode, email, emailSubject, emailMessage;
};

// "Select tCarrier.* From tCarrier", limited to `only` when given.
QString CarrierQuery(std::optional<qint16> only);
QList<CarrierRow> ReadCarriers(const QString &logPath, std::optional<qint16> only);

// The folder with one "\" at its end.
QString WithSeparator(const QString &folder);

// The file's name inside its folder: nvprlog<code>.htm / .csv, or
// ups_spt.<supplier>.<file number>.txt; empty for FileType::None.
QString DispatchFileName(FileType type, qint16 trnspCode, qint32 fileNum, const QString &suppCodeForName);

// The marks of one file's documents, written in a write transaction that
// stays open until commit() and is rolled back unless committed: made and
// dropped, they show that the log takes them now. Every failure is an
// nv::Error naming the log and the reason.
class PendingMarks {
public:
    PendingMarks(const QString &logPath, qint32 fileNum, const QList<qint32> &docIds, const QDate &day);
    PendingMarks(const PendingMarks &) = delete;
    PendingMarks &operator=(const PendingMarks &) = delete;
    ~PendingMarks();
    void commit();

private:
    QString logPath_;
    db::Database d_;
    std::optional<db::Transaction> tx_;
};

// Marks exactly `docs` as sent under `fileNum` on `day`, all or none: the
// documents the file holds, whatever the selection says by now.
void MarkSent(const QString &logPath, qint32 fileNum, const QList<DocKey> &docs, const QDate &day);
QList<qint32> DocIds(const QList<DocKey> &docs);
// True when every one of the documents is marked as sent under `fileNum`.
bool AllMarkedUnder(const QString &logPath, qint32 fileNum, const QList<qint32> &docIds);

// A failure of the log, for the clerk: which log, and why.
Error LogWriteError(const QString &logPath, const Error &why);

// The mail of one carrier's file: the file attached under its own name,
// to the carrier's address, with its subject and message.
mail::Message FileMessage(const QString &file, const QString &body, const QString &subject, const QString &to);

} // namespace nv::dispatch
