#pragma once
// A shipping log on the suite's throwaway PostgreSQL (fixture "ErpServer",
// ErpServer.h): a database of the test's own, made fresh and dropped
// afterwards. A test that uses it declares FIXTURES_REQUIRED ErpServer, or
// names the folder of a server of its own (OwnErpServer).

#include "ErpServer.h"

#include <QString>
#include <gtest/gtest.h>

#include <atomic>
#include <libpq-fe.h>
#include <unistd.h>

namespace nv::test {

class LogServer {
public:
    explicit LogServer(const QString &serverDir = erpServerDir())
    {
        port_ = envFileValue(serverDir + QStringLiteral("/pg.env"), QStringLiteral("PGPORT"));
        if (port_.isEmpty()) {
            ADD_FAILURE() << "the test server is not running: no PGPORT in " << serverDir.toStdString()
                          << "/pg.env (run the test through ctest, which starts fixture ErpServer)";
            return;
        }
        static std::atomic<int> made{0};
        name_ = QStringLiteral("nvlog_%1_%2").arg(getpid()).arg(++made);
        if (!admin(QStringLiteral("CREATE DATABASE ") + name_))
            name_.clear();
    }
    ~LogServer()
    {
        if (!name_.isEmpty())
            admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
    }
    LogServer(const LogServer &) = delete;
    LogServer &operator=(const LogServer &) = delete;

    // The log's location as the desk is given it.
    QString location() const { return QStringLiteral("postgresql://sa:secret@127.0.0.1:%1/%2").arg(port_, name_); }

private:
    bool admin(const QString &sql) const
    {
        const QByteArray info =
            QStringLiteral("host=127.0.0.1 port=%1 user=sa password=secret dbname=postgres").arg(port_).toUtf8();
        PGconn *c = PQconnectdb(info.constData());
        PGresult *r = PQstatus(c) == CONNECTION_OK ? PQexec(c, sql.toUtf8().constData()) : nullptr;
        const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok)
            ADD_FAILURE() << sql.toStdString() << ": " << PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
        return ok;
    }

    QString port_;
    QString name_;
};

} // namespace nv::test
