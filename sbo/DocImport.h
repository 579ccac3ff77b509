#pragma once
// Reading documents out of the ERP into the shipping log: one row per
// document, keyed by its type and number, created with the desk's starting
// values and refreshed from the ERP on every read.

#include "common/UiSeam.h"

#include <QString>
#include <QtGlobal>
#include <functional>

namespace nv::sbo {

// The panel settings the import reads.
struct ImportSettings {
    int boxesFrom = 0;        // cmbBoxesFrom: 0 fixed 1, 1 StampNum, 2 TrackNo, 3 a header field
    QString boxesField;       // txtBoxesFrom, with entry 3
    bool codRemarkFromComments = false; // chkCODRemFrom
    QString readFromDate;     // txtReadFromDate, day/month/year
};

// The parcel expression that stands before " AS Packs".
QString ParcelExpression(const QString &headerTable, const ImportSettings &s);
// The whole document query.
QString DocumentQuery(qint16 docType, const QString &docNum, const ImportSettings &s);
QString LastNumberQuery(qint16 docType, const ImportSettings &s);

// A header column named by the clerk: a plain name only, since it becomes
// part of the query text.
bool IsPlainColumnName(const QString &name);

// Returns the ERP key (DocEntry) of the last document written, 0 when none
// was found or the import failed (the failure is shown under "שגיאה");
// `failed`, when given, tells the two apart.
qint32 ReadStockSBO(const QString &compPath, const QString &logPath, qint16 docType, const QString &docNum,
                    qint16 defaultTrnspCode, const ImportSettings &s, UiSeam &ui,
                    const std::function<void(double)> &progress = {}, bool *failed = nullptr);

// The highest document number of the type dated on or after the read-from
// date; 0 when there is none, or after a failure (shown under "שגיאה").
qint32 GetStockSBONum(const QString &compPath, qint16 docType, const ImportSettings &s, UiSeam &ui);

} // namespace nv::sbo
