#pragma once
// Jet query text -> PostgreSQL query text, for the shipping log on a server.
// Besides what the file engine rewrites (#mm/dd/yyyy# dates, True/False),
// every name is matched without regard to case and written quoted in its
// defined case: the server folds unquoted names to lower case, and a field
// must read back as it was defined. Names after AS (a column's or a table's
// alias) keep the case they are written in. A word that is a keyword, or is
// followed by "(", is left alone.
//
// Refused as the file engine refuses them: a "?" (a parameter nobody binds)
// and any statement after the first.

#include <QHash>
#include <QString>

namespace nv::db::pg {

// The log's table and field names, by their lower-case form.
using NameMap = QHash<QString, QString>;

QString translateForServer(const QString &jet, const NameMap &names);

// A name quoted for the server.
QString quoted(const QString &name);

} // namespace nv::db::pg
