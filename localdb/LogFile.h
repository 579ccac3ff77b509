#pragma once
// Creating, upgrading and cleaning the shipping log file. Each routine tells
// the clerk about its own failures and passes nothing up, as the commands
// that call it expect.

#include "common/UiSeam.h"

#include <QString>

namespace nv::localdb {

// The log's path for the folder; the file is created with both tables when it
// is missing or empty. Empty text after a failure (already reported), a file
// there that is no log among them.
QString CheckCreateDB(const QString &folder, UiSeam &ui);

// Refuses (nv::Error, the file untouched) a file at the log's path that is
// not a shipping log: another program's database, or no database at all.
void RequireLog(const QString &path);

// Whether the log is there to open: a file that exists, or any server
// location (a server that does not answer says so when it is opened).
bool LogExists(const QString &path);

// The log as messages name it: a file by its path, a server without its
// password.
QString LogName(const QString &path);

// Brings the file up to the current schema (City, IsDefault); the same path,
// or empty text when the file is missing or the upgrade failed (reported).
QString UpgradeDB(const QString &path, UiSeam &ui);

// Clears the sent marks of the documents whose Reference1 lies in the range;
// an empty bound leaves that side open.
void CleanLog(const QString &folder, const QString &fromRef, const QString &toRef, UiSeam &ui);

// The statement CleanLog runs, for bounds already known to be whole numbers.
QString CleanLogStatement(const QString &fromRef, const QString &toRef);

} // namespace nv::localdb
