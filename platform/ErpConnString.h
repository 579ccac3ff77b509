#pragma once
// Connection strings of the ERP link: the OLE DB form the desk's settings may
// hold, translated into the ODBC form the driver manager reads, and single
// values read out of the ODBC form.

#include <QString>

namespace nv::erp {

// The ODBC form of a connection string: the OLE DB form translated, the
// ODBC form unchanged. Values are never trimmed, quoted or escaped.
QString toOdbcConnectionString(const QString &connectionString);

// The value of `key` (any case) in an ODBC connection string, braces taken
// off; the first occurrence wins, as the driver manager reads repeated keys.
QString odbcValue(const QString &odbc, const QString &key);

bool sameText(const QString &a, const QString &b);

} // namespace nv::erp
