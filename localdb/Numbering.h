#pragma once
// Consignment numbers and file numbers: each carrier counts its
// consignments from its own range and its dispatch files in their own
// series. Every routine opens the log by its path and closes it again.

#include "common/UiSeam.h"
#include "localdb/Queries.h"

#include <QString>
#include <QtGlobal>

namespace nv::localdb {

// Gives the document its consignment number once, from its carrier's range
// (the default carrier's when it has none), and marks it printed and ready
// to send. A second call never renumbers.
void UpdateShipNum(const QString &logPath, const QString &ref1, qint16 docType, UiSeam &ui);

// Whether the log holds the document of type `docType` and number `ref1`
// (a plain number); false without a log.
bool HasDocument(const QString &logPath, const QString &ref1, qint16 docType);

// One above the highest number issued over all carriers, or `fromUPSNum`
// when none was; 0 without a log.
double GetNewShipNum(const QString &logPath, double fromUPSNum);

// The default carrier's code; -1 (after telling the clerk) when none is
// marked, 0 without a log.
qint16 GetDefaultCarrier(const QString &logPath, UiSeam &ui);

// The document number as a file name of at least seven digits: 123 -> 0000123.txt
QString BuildInvFileName(const QString &invNum);

// The carrier's next file number: one above its highest stored one, else
// the series start (`fromFileNum`, 1 when it is no number); 0 without a log.
qint32 GetNewFileNum(const QString &logPath, const QString &fromFileNum, qint16 trnspCode);

// Marks as sent under `fileNum`, with today's date, every document of the
// carrier's dispatch selection.
void MarkDocumentsSent(const QString &logPath, qint32 fileNum, qint16 trnspCode, const FileFilter &filter);

} // namespace nv::localdb
