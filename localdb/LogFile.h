#pragma once
// Creating, upgrading and cleaning the shipping log file. Each routine tells
// the clerk about its own failures and passes nothing up, as the commands
// that call it expect.

#include "common/UiSeam.h"

#include <QString>

namespace nv::localdb {

// The log's path for the folder; the file is created with both tables when it
// is missing. Empty text after a failure (already reported).
QString CheckCreateDB(const QString &folder, UiSeam &ui);

// Brings the file up to the current schema (City, IsDefault); the same path,
// or empty text when the file is missing or the upgrade failed (reported).
QString UpgradeDB(const QString &path, UiSeam &ui);

// Clears the sent marks of the documents whose Reference1 lies in the range;
// an empty bound leaves that side open.
void CleanLog(const QString &folder, const QString &fromRef, const QString &toRef, UiSeam &ui);

// The statement CleanLog runs, for bounds already known to be whole numbers.
QString CleanLogStatement(const QString &fromRef, const QString &toRef);

} // namespace nv::localdb
