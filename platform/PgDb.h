#pragma once
// The shipping log on a PostgreSQL server: what Database (LocalDb.h) does
// when its location names a server (LogLocation.h). The database itself
// must exist; the log's tables are made in the connection's schema
// (current_schema()) and nothing outside that schema is read or touched.
//
// Types: Boolean -> boolean, Integer -> smallint, Long -> integer (an
// auto-increment field an identity), Double -> double precision, Date ->
// timestamp(0), Text(n) -> varchar(n) in Hebrew order with case ignored.

#include "platform/PgConnection.h"
#include "platform/RowStore.h"

namespace nv::db::pg {

// Begins the write transaction of a new log: 3204 when the schema already
// holds tables (another desk was first).
void beginCreate(Connection &c);

void appendTable(Connection &c, const TableDef &table);
void appendField(Connection &c, const QString &table, const FieldDef &field);
void appendIndex(Connection &c, const QString &table, const IndexDef &index);
QStringList tableNames(Connection &c);
QList<FieldDef> fields(Connection &c, const QString &table);
QList<IndexDef> indexes(Connection &c, const QString &table);

// An action query in the Jet dialect; the rows it changed.
int execute(Connection &c, const QString &statement);

// BEGIN with the log's write lock: an advisory lock for the whole log, held
// to the end of the transaction, so a read-then-write of one desk never
// interleaves with another's.
void beginTrans(Connection &c);
void commitTrans(Connection &c);
void rollback(Connection &c);
// Closing with a transaction open abandons it.
void abandon(Connection &c);

// A record set's rows (PgRecordset.cpp).
detail::LoadedSet openSet(const std::shared_ptr<Connection> &c, const QString &source, bool dynaset);

} // namespace nv::db::pg
