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
#include <span>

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

// How a field of the document record is formed from its value, before it is
// cut or blank-filled to its width.
enum class Form {
    Constant,          // the text of the row, the same for every document
    RunDate,           // the date of the run, dd/mm/yyyy
    FreeText,          // Field2CSV without quotes: on one line, quotes as apostrophes
    FreeTextOrUnknown, // the same, "לא ידוע" when empty
    Text,              // NullToStr: Null and the import's "?" are empty
    AsStored,          // the value's text as it is; Null is blank
    PayType,           // NullToStr, "P/P" when empty
    Amount,            // the number, Null as 0
};

struct RecordField {
    const char *field; // the log's field; null for a constant or the run date
    int width;
    Form form;
    const char16_t *constant = u"";
};

// The document record (type 1), field by field in file order: 425 characters.
std::span<const RecordField> DocumentRecord();
// The fields of tDocs the file reads: the record's and the first parcel number.
QStringList TransferFileFields();

// The 10-digit consignment number followed by its check digit; empty text
// for anything that is not exactly ten digits.
QString AddCheckDigit(const QString &number);
// The check digit of ten ASCII digits.
char CheckDigit(const char *digits);

} // namespace nv::dispatch
