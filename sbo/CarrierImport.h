#pragma once
// The carriers are the ERP's shipping types. The scan adds the missing ones
// to the shipping log with the desk's starting values and keeps the names of
// those already there up to date; it never touches a carrier's ranges,
// series or mail details.

#include "common/UiSeam.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

namespace nv::sbo {

// The address new carriers get until the clerk enters the real one.
inline const QString PlaceholderEmail = QStringLiteral("carrier@example.com");

// True (-1) when the scan ran to its end, False (0) after a failure (shown
// under "שגיאה").
qint16 ReadTrnspSBO(const QString &compPath, const QString &logPath, UiSeam &ui);

// The entries of the carrier list, in code order: (trimmed name, code).
// Carriers without a name are left out. Throws on any failure.
QList<QPair<QString, qint32>> CarrierListEntries(const QString &compPath);

} // namespace nv::sbo
