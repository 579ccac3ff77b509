#pragma once
// The desk's three printer routines: what the panel's printer list and the
// print run need from the printing system.

#include <QString>
#include <QStringList>

class QComboBox;

namespace nv {

// The user's current default printer; empty when there is none.
QString GetDefPrinter();
// Every printer, in the printing system's order, except the one named
// exactly "Rendering Subsystem" (a pseudo-printer, not a device).
void FillPrinterList(QComboBox *list);
// The same from a given list of names.
void FillPrinterList(QComboBox *list, const QStringList &names);
// Makes `name` the user's default printer; nv::Error when unknown.
void SetDefPrinter(const QString &name);

} // namespace nv
