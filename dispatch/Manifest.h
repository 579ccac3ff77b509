#pragma once
// The day's manifest of one carrier: the HTML page handed to the driver on
// paper and the CSV form for spreadsheets. Both read the carrier's documents
// that are ready to send, within the panel's filters, and change nothing.

#include "dispatch/FileBuild.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

namespace nv::dispatch {

// The panel's readings the HTML page depends on.
struct HtmlManifestOptions {
    QString fontSize;             // txtFontSize as typed; not numeric counts as "9"
    bool withDriverTitle = false; // chkDriverTitle ticked
    localdb::FileFilter filter;
    QDate today;                  // the title's date; null means the current date
};

// The fields of tDocs both forms read.
QStringList ManifestFields();

// Writes the HTML manifest of `trnspCode` into `fileName`. `trnspName` is
// printed as it comes: pass Field2HTML of the carrier's name.
BuildResult CreateLogHTML(const QString &fileName, const QString &dbFile, const HtmlManifestOptions &options,
                          qint16 trnspCode, const QString &trnspName);

// Writes the CSV manifest of `trnspCode` into `csvFile`. A document without
// a reference gets no line and is not among the result's documents.
BuildResult CreateLogCSV(const QString &csvFile, const QString &dbFile, qint16 trnspCode,
                         const localdb::FileFilter &filter, const Progress &progress = {});

} // namespace nv::dispatch
