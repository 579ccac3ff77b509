#pragma once
// The throwaway PostgreSQL that ctest starts for tests of the ERP link
// (fixture "ErpServer", tests/fixtures/pg-server.sh), reached through
// psqlODBC. A test that uses it declares FIXTURES_REQUIRED ErpServer.
//
// The helpers read the server's port from DIR/pg.env and point unixODBC at
// the private driver list DIR/odbcinst.ini (ODBCSYSINI) of this process, so
// call one before the first connection is opened. Without a running server
// they fail the current test and answer an empty text.

#include "EnvFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace nv::test {

inline QString erpServerDir()
{
#ifdef NVSHIP_ERP_SERVER_DIR
    return QStringLiteral(NVSHIP_ERP_SERVER_DIR);
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../erp-server");
#endif
}

// A line KEY=value of DIR/pg.env; empty when absent.
inline QString erpServerSetting(const QString &key)
{
    return envFileValue(erpServerDir() + QStringLiteral("/pg.env"), key);
}

inline QString erpConnectionString(const QString &database = QStringLiteral("TESTCO"))
{
    const QString port = erpServerSetting(QStringLiteral("PGPORT"));
    if (port.isEmpty()) {
        ADD_FAILURE() << "the test ERP server is not running: no PGPORT in "
                      << erpServerDir().toStdString()
                      << "/pg.env (run the test through ctest, which starts fixture ErpServer)";
        return QString();
    }
    qputenv("ODBCSYSINI", QFile::encodeName(erpServerDir()));
    return QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;UID=sa;PWD=secret;"
                          "Database=%2")
        .arg(port, database);
}

// The server's company list database.
inline QString erpCommonConnectionString()
{
    return erpConnectionString(QStringLiteral("sbo-common"));
}

} // namespace nv::test
