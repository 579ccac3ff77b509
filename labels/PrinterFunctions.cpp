/*
 * Thin wrappers over the platform's printer calls, which fill the panel's printer list and get or
 * set the default printer.
 */
#include "labels/PrinterFunctions.h"

#include "platform/Printers.h"

#include <QComboBox>

namespace nv {

QString GetDefPrinter() { return printers::defaultPrinter(); }

void FillPrinterList(QComboBox *list) { FillPrinterList(list, printers::printerNames()); }

void FillPrinterList(QComboBox *list, const QStringList &names)
{
    // The list is cleared first, so a refill replaces the items instead of adding to them.
    list->clear();
    for (const QString &name : names)
        if (name != QLatin1String("Rendering Subsystem"))
            list->addItem(name);
}

void SetDefPrinter(const QString &name) { printers::setDefaultPrinter(name); }

} // namespace nv
