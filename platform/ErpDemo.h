#pragma once
// The embedded demo company: the SQLite file of the named company in the
// demo folder, read only, through the local engine's statement, type reader
// and date parser. Its connections need no pool.

#include "platform/ErpEngine.h"

namespace nv::erp {

std::unique_ptr<Connection::Impl> openDemo(const QString &database, Timeouts timeouts);

} // namespace nv::erp
