#pragma once
// A small ERP company (the rows of tests/fixtures/erp-rows.sql) as the
// embedded demo server holds it: SQLite files in a folder of their own that
// NVSHIP_DEMO_DIR points at while the test runs.

#include "common/Error.h"
#include "platform/ErpDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace nv::test {

inline QByteArray sourceText(const char *relative)
{
    QFile f(QStringLiteral(NVSHIP_SOURCE_DIR "/") + QString::fromLatin1(relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline void runScript(const QString &file, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    char *msg = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &msg);
    const std::string why = msg ? msg : "";
    sqlite3_free(msg);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << why;
}

struct DemoCompany {
    QTemporaryDir dir;
    QByteArray oldDemoDir = qgetenv("NVSHIP_DEMO_DIR");

    DemoCompany()
    {
        QByteArray rows = sourceText("tests/fixtures/erp-rows.sql");
        rows.replace("CHR(13)", "char(13)");
        runScript(dir.path() + QStringLiteral("/TESTCO.sqlite"), sourceText("data/erp-schema.sql") + rows);
        runScript(dir.path() + QStringLiteral("/sbo-common.sqlite"),
                  sourceText("data/common-schema.sql") + sourceText("tests/fixtures/common-rows.sql"));
        qputenv("NVSHIP_DEMO_DIR", dir.path().toLocal8Bit());
    }
    ~DemoCompany()
    {
        if (oldDemoDir.isEmpty())
            qunsetenv("NVSHIP_DEMO_DIR");
        else
            qputenv("NVSHIP_DEMO_DIR", oldDemoDir);
    }
    // A live company file the test may change (to simulate ERP edits).
    QString companyFile() const { return dir.path() + QStringLiteral("/TESTCO.sqlite"); }
    static QString connString(const QString &database = QStringLiteral("TESTCO"))
    {
        return QStringLiteral("driver={SQL Server};server=nvship-demo;uid=sa;pwd=;database=") + database;
    }
};

} // namespace nv::test
