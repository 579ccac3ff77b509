#pragma once
// The dispatch's note of a mail in flight. Before a carrier's file is
// handed to the mail, an entry ("file N of carrier C, documents ..., handed
// to the mail at T") is written beside the log and flushed to the disk (on
// a server log: into the log's table tMailJournal, committed); it
// is removed once the documents' marks are committed, or the mail failed.
// An entry found later means the desk was killed or lost power between the
// mail and the marks: the file may have reached the carrier although its
// documents are not marked, and the clerk decides.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace nv::dispatch {

struct MailEntry {
    qint16 carrier = 0;
    QString carrierName;
    qint32 fileNum = 0;
    QString file;          // the file as it was attached
    QList<qint32> docIds;  // the documents it holds, by row key
    QDateTime handedAt;    // when it was handed to the mail
    QString entryPath;     // where the entry is kept: its file, or its name in a server log
    QString log;           // the log it belongs to
};

// Writes the entry, durably, into the log's folder or server; sets entryPath and log.
void WriteMailEntry(const QString &logPath, MailEntry &entry);
void RemoveMailEntry(const MailEntry &entry);
// Every entry left in the log's folder or server, oldest first. An entry that cannot
// be read is an nv::Error naming it (it is kept for a person to look at).
QList<MailEntry> LeftOverMailEntries(const QString &logPath);

} // namespace nv::dispatch
