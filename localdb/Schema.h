#pragma once
// The two tables of the shipping log, field by field, and the two schema
// states a file goes through: as first created, and current.

#include "platform/LocalDb.h"

namespace nv::localdb {

inline const QString LogFileName = QStringLiteral("nvship.ndb");

// folder + "\" + "nvship.ndb": the separator is always inserted, exactly as
// typed, so a folder ending in "\" gives a doubled one. A PostgreSQL server
// location (platform/LogLocation.h) is the log itself and comes back as is.
QString logPathFor(const QString &folder);

// tDocs without City, tCarrier without IsDefault: what a new file starts with.
db::TableDef docsTableAsCreated();
db::TableDef carrierTableAsCreated();
// The fields the upgrade adds, in the order it adds them.
db::FieldDef carrierIsDefaultField();
db::FieldDef docsCityField();
// The indexes the upgrade adds to tDocs, so that a carrier's highest
// consignment number (start or end of span) is one look-up however long the
// log has been kept. An index is invisible to every reader of the file.
QList<db::IndexDef> docsNumberIndexes();

} // namespace nv::localdb
