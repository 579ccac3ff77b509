#pragma once
// The carrier's fixed-width transfer file: a header record, one record per
// document, one per parcel after the first, and a trailer. Every record has
// its exact width in windows-1255 bytes: 31 (header, trailer), 425
// (document), 41 (parcel).

#include "dispatch/FileBuild.h"

#include <QDate>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace nv::dispatch {

struct TransferOptions {
    localdb::FileFilter filter;
    QDate runDate;                       // null means the current date
    Progress progress;                   // may be empty
    std::function<void()> letEventsRun;  // may be empty
    std::function<bool()> stopRequested; // may be empty: never stops
};

// Writes the transfer file of `trnspCode` into `outFile` under file number
// `fileNum` and the shipper's code `suppCode`. Every fifth document the
// progress moves, pending events run and a stop request ends the build
// (outcome Stopped, no file). A document without a parcel count fails the
// build, since its records cannot be written.
BuildResult WriteTransferFile(const QString &dbFile, const QString &outFile, qint32 fileNum, const QString &suppCode,
                          qint16 trnspCode, const TransferOptions &options);

// The 10-digit consignment number followed by its check digit; empty text
// for anything that is not exactly ten digits.
QString AddCheckDigit(const QString &number);

} // namespace nv::dispatch
