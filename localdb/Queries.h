#pragma once
// The query texts the desk runs against its log, and the two date literal
// forms. Pure text builders: they open nothing and run nothing.

#include <QDate>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace nv::localdb {

// The panel's transfer filters, read at the moment of the call.
struct FileFilter {
    bool onlyNotSent = false; // OptAllDocs(1)
    QString fromRef;          // txtFromRef1, used unchanged
    QString toRef;            // txtToRef1
    QDate fromDate;           // dtFromDate(1); null or day zero: no bound
    QDate toDate;             // dtToDate(1)
};

QString BuildSQL(const QString &reference1, qint16 docType);
QString BuildSQLForFile(qint16 trnspCode, const FileFilter &filter);
QString BuildSQLWHEREForFile(bool okToSend, qint16 trnspCode, const FileFilter &filter);

// A clear complaint when a reference bound is not a whole number (the text
// would otherwise reach the SQL), or empty text when both bounds are fine.
QString RefRangeProblem(const FileFilter &filter);

} // namespace nv::localdb
