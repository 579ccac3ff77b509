#pragma once
// The connection string of every ERP read, built from the five connection
// values as they stand: nothing is trimmed, and only a value holding ";", "{"
// or "}" is changed, wrapped in braces as ODBC reads such values.

#include <QString>
#include <QtGlobal>

namespace nv::sbo {

// 1: ODBC driver with an SQL login; 2: OLE DB provider with an SQL login;
// 3: OLE DB provider with the Windows login. An empty user name means the
// Windows login whatever was asked, and the caller's type becomes 3.
QString BuildConnString(const QString &server, const QString &user, const QString &password,
                        const QString &database, qint16 &connType);

} // namespace nv::sbo
