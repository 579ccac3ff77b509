#pragma once
// A server log's password is kept out of the desk's own texts (the panel,
// the settings, the definitions files): typed as part of the location, it
// goes into the user's PostgreSQL password file, which libpq reads on every
// connection (~/.pgpass, or the file PGPASSFILE names).

#include <QString>

namespace nv::db {

// The location without its password. When it carried one, the password is
// first written into the password file for the location's host, port,
// database and user (any of them left out matches any), replacing an
// earlier line for the same four; the file is mode 0600, written whole
// under a passing name and renamed into place, never through a link.
// A location without a password, or a file location, comes back as given.
// Throws nv::Error when the password file cannot be written.
QString setPasswordAside(const QString &location);

// The password file libpq reads.
QString passwordFilePath();

} // namespace nv::db
