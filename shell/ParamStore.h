#pragma once
// The settings table: every panel setting, the control that holds it, how
// its value is taken, and the default for a key never saved. The order is
// the order of a settings run and of the lines of a definitions file.

#include "shell/ControlRef.h"

#include <QList>
#include <QString>

namespace nv {

inline const QString RegApp = QStringLiteral("NVSHIP");
inline const QString RegSection = QStringLiteral("Params");

struct SettingRow {
    QString key;
    QString control;
    ObjType type;
    QString fallback; // the default, already as text
};

// Rows 2 to 34 and the label stock (CompanyDir, row 1, is not a control and
// is handled apart).
const QList<SettingRow> &SettingRows();

// The mail transport: kept in the store and saved with the rows above, but
// never written to a definitions file, which would carry the password to
// whoever receives it.
const QList<SettingRow> &MailSettingRows();

enum RegAction : quint8 { SaveToStore = 1, LoadFromStore = 2, WriteToFile = 3, ReadFromFile = 4 };

} // namespace nv
