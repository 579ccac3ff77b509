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
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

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

inline QString erpConnectionString(const QString &database = QStringLiteral("TESTCO"),
                                   const QString &serverDir = erpServerDir())
{
    const QString port = envFileValue(serverDir + QStringLiteral("/pg.env"), QStringLiteral("PGPORT"));
    if (port.isEmpty()) {
        ADD_FAILURE() << "the test ERP server is not running: no PGPORT in "
                      << serverDir.toStdString()
                      << "/pg.env (run the test through ctest, which starts fixture ErpServer)";
        return QString();
    }
    qputenv("ODBCSYSINI", QFile::encodeName(serverDir));
    return QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;UID=sa;PWD=secret;"
                          "Database=%2")
        .arg(port, database);
}

// The server's company list database.
inline QString erpCommonConnectionString()
{
    return erpConnectionString(QStringLiteral("sbo-common"));
}

#ifdef NVSHIP_SOURCE_DIR
// A server of the test's own, made by the same script, for a test that
// restarts it while the shared one goes on serving the others.
struct OwnErpServer {
    QTemporaryDir dir;
    QString script = QStringLiteral(NVSHIP_SOURCE_DIR "/tests/fixtures/pg-server.sh");
    bool up = run(QStringLiteral("sh '%1' start '%2' >/dev/null").arg(script, dir.path()));
    ~OwnErpServer() { run(QStringLiteral("sh '%1' stop '%2' >/dev/null").arg(script, dir.path())); }

    static bool run(const QString &command) { return std::system(command.toLocal8Bit().constData()) == 0; }
    QString connectionString() const { return erpConnectionString(QStringLiteral("TESTCO"), dir.path()); }
    // Every connection to it dropped, as a restart of the company's server does.
    bool restart() const
    {
        const QString cluster = envFileValue(dir.path() + QStringLiteral("/pg.env"), QStringLiteral("PGCLUSTER"));
        const QStringList bins = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (cluster.isEmpty() || bins.isEmpty())
            return false;
        const QString ctl = QStringLiteral("'/usr/lib/postgresql/%1/bin/pg_ctl' -D '%2/data' -m fast -w restart >/dev/null")
                                .arg(bins.last(), cluster);
        return run(geteuid() == 0 ? QStringLiteral("su postgres -s /bin/sh -c \"%1\"").arg(ctl) : ctl);
    }
};
#endif

} // namespace nv::test
