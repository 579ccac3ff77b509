#pragma once
// Where a shipping log lives: a file in a folder (the embedded engine) or a
// database on a PostgreSQL server that every desk of a warehouse shares. A
// server is named as libpq names it, "postgresql://user@host:port/dbname"
// (or "postgres://"), or libpq's key=value form ("host=... dbname=...").

#include <QString>

namespace nv::db {

bool isServerLocation(const QString &location);

// The server log as a clerk may see it in a message or on the panel:
// user@host:port/dbname, never the password. A file location as given.
QString displayLocation(const QString &location);

// The location without its password (a URI's ":secret@" or a
// "password=..." pair); a file location as given.
QString withoutPassword(const QString &location);

// The password the location carries itself, or empty text.
QString passwordOf(const QString &location);

} // namespace nv::db
