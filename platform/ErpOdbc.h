#pragma once
// The ERP engine for real servers, through the unixODBC driver manager with
// its connection pooling: each routine still opens and closes its own
// connection, and the driver manager keeps the logged-on link between them.

#include "platform/ErpEngine.h"

namespace nv::erp {

std::unique_ptr<Connection::Impl> openOdbc(const QString &odbcConnectionString, Timeouts timeouts);

} // namespace nv::erp
