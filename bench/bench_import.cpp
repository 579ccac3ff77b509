// Reading 1,000 invoices out of a PostgreSQL company (the test server of the
// suite, BenchSupport.h) into a fresh shipping log, one
// read per document as the clerk's reads go, each opening and closing its
// own connection (pooled by the driver manager). The reference is measured
// in the same run on the same rows: psql running the same 1,000 document
// queries in one session, plus a bare SQLite loop writing the rows the desk
// wrote into a fresh log of the same schema, one commit per document as the
// desk commits ("x_reference", the target is at most 2). "x_psql" compares
// with the queries alone.

#include "BenchSupport.h"
#include "localdb/LogFile.h"
#include "platform/FileSystem.h"
#include "platform/HebrewCollation.h"
#include "platform/LocalDb.h"
#include "sbo/DocImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <vector>

namespace {

constexpr int Documents = 1000;
constexpr int FirstNumber = 20001;

using nv::bench::SilentUi;

// The suite's server with the invoices to read, and psqlODBC set up for the
// desk's "SQL Server" connection string.
class ErpServer {
public:
    ErpServer()
    {
        if (!pg().up())
            return;
        // The desk's connection string asks for "SQL Server"; here that
        // name leads to psqlODBC, pooled as scripts/install-deps pools it.
        const QString driver = nv::bench::envValue(pg().file(QStringLiteral("odbcinst.ini")), QStringLiteral("Driver"));
        QFile ini(odbc_.filePath(QStringLiteral("odbcinst.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringLiteral("[ODBC]\nPooling=Yes\n\n[SQL Server]\nDriver=%1\nCPTimeout=60\n")
                          .arg(driver)
                          .toUtf8());
        ini.close();
        qputenv("ODBCSYSINI", QFile::encodeName(odbc_.path()));
        ready_ = addInvoices();
    }
    bool up() const { return ready_; }
    QString connectionString() const
    {
        return QStringLiteral("driver={SQL Server};server=127.0.0.1;Port=%1;uid=sa;pwd=secret;database=TESTCO").arg(pg().port());
    }
    // psql on `script` in the company, the seconds it took; negative when it failed.
    double psql(const QString &script) const { return pg().psqlScript(QStringLiteral("TESTCO"), script); }

private:
    static nv::bench::PgServer &pg() { return nv::bench::pgServer(); }
    bool addInvoices()
    {
        const QString sql = odbc_.filePath(QStringLiteral("invoices.sql"));
        QFile f(sql);
        if (f.open(QIODevice::WriteOnly))
            f.write(QStringLiteral("INSERT INTO OINV SELECT 10000 + g, %1 + g, DATE '2026-03-01' + (g %% 20), NULL, 'C001',"
                                   " 'לקוח ' || g || ' בע\"מ', 'R-' || g, 1 + g %% 2, 'PO-' || g, 100 + g,"
                                   " 'ת.ד. ' || g || ' רמת גן', 'רחוב הרצל ' || g || chr(13) || 'תל אביב', 'לגבות',"
                                   " (1 + g %% 4)::text, NULL, 10, NULL FROM generate_series(0, %2) g;\n")
                        .arg(FirstNumber)
                        .arg(Documents - 1)
                        .replace(QStringLiteral("%%"), QStringLiteral("%"))
                        .toUtf8());
        f.close();
        return psql(sql) >= 0;
    }

    QTemporaryDir odbc_;
    bool ready_ = false;
};

ErpServer &server()
{
    static ErpServer s;
    return s;
}

nv::sbo::ImportSettings importSettings()
{
    nv::sbo::ImportSettings s;
    s.readFromDate = QStringLiteral("01/01/2026");
    s.boxesFrom = 1;
    return s;
}

// The document queries as the desk sends them, for psql in one session.
QString psqlScript(const QString &folder)
{
    const QString path = folder + QStringLiteral("/session.sql");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    for (int i = 0; i < Documents; ++i)
        f.write(nv::sbo::DocumentQuery(8, QString::number(FirstNumber + i), importSettings()).toUtf8() + ";\n");
    return path;
}

QString freshLog(const QString &folder)
{
    SilentUi ui;
    return nv::localdb::UpgradeDB(nv::localdb::CheckCreateDB(folder, ui), ui);
}

// The rows of `log`'s tDocs written into a fresh log in `folder` by a bare
// SQLite loop, one commit per row; the seconds it took, negative on failure.
double bareWrite(const QString &log, const QString &folder)
{
    const QString target = freshLog(folder);
    sqlite3 *from = nullptr, *to = nullptr;
    sqlite3_stmt *read = nullptr, *write = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(nv::fs::nativePath(log)).constData(), &from, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
              && sqlite3_prepare_v2(from, "SELECT * FROM tDocs", -1, &read, nullptr) == SQLITE_OK;
    std::vector<std::vector<QByteArray>> rows;
    const int columns = ok ? sqlite3_column_count(read) : 0;
    while (ok && sqlite3_step(read) == SQLITE_ROW) {
        rows.emplace_back();
        for (int c = 0; c < columns; ++c)
            rows.back().push_back(sqlite3_column_type(read, c) == SQLITE_NULL
                                      ? QByteArray()
                                      : QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(read, c))));
    }
    QStringList marks;
    for (int c = 0; c < columns; ++c)
        marks << QStringLiteral("?");
    QElapsedTimer t;
    t.start();
    ok = ok && sqlite3_open_v2(QFile::encodeName(nv::fs::nativePath(target)).constData(), &to, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok)
        nv::db::detail::registerCollations(to);
    ok = ok && sqlite3_prepare_v2(to, QStringLiteral("INSERT INTO tDocs VALUES (%1)").arg(marks.join(',')).toUtf8(), -1,
                                  &write, nullptr) == SQLITE_OK;
    for (size_t r = 0; ok && r < rows.size(); ++r) {
        for (int c = 0; c < columns; ++c)
            rows[r][size_t(c)].isNull()
                ? sqlite3_bind_null(write, c + 1)
                : sqlite3_bind_text(write, c + 1, rows[r][size_t(c)].constData(), -1, SQLITE_STATIC);
        ok = sqlite3_exec(to, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK
             && sqlite3_step(write) == SQLITE_DONE
             && sqlite3_exec(to, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_reset(write);
    }
    const double seconds = t.nsecsElapsed() / 1e9;
    if (!ok)
        qWarning("bare SQLite loop: %s", to ? sqlite3_errmsg(to) : from ? sqlite3_errmsg(from) : "no file");
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    sqlite3_close(from);
    sqlite3_close(to);
    return ok && rows.size() == size_t(Documents) ? seconds : -1;
}

void BM_Import1000DocumentsFromPostgreSQL(benchmark::State &state)
{
    if (!server().up()) {
        state.SkipWithError("the PostgreSQL test server did not start (needs PostgreSQL and root or the postgres user)");
        return;
    }
    QTemporaryDir scripts;
    const double session = server().psql(psqlScript(scripts.path()));
    if (session <= 0) {
        state.SkipWithError("psql could not run the document queries");
        return;
    }
    const nv::sbo::ImportSettings settings = importSettings();
    double seconds = 0, reference = 0;
    qint64 imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir, bare;
        SilentUi ui;
        const QString log = freshLog(dir.path());
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < Documents; ++i)
            imported += nv::sbo::ReadStockSBO(server().connectionString(), log, 8, QString::number(FirstNumber + i), 1,
                                              settings, ui) != 0;
        seconds += t.nsecsElapsed() / 1e9;
        state.PauseTiming();
        const double written = bareWrite(log, bare.path());
        reference += session + written;
        if (written < 0) {
            state.SkipWithError("the bare SQLite loop could not write the rows");
            break;
        }
        state.ResumeTiming();
    }
    if (imported != qint64(Documents) * state.iterations())
        state.SkipWithError("not every document was imported");
    state.counters["x_reference"] = seconds / reference;
    state.counters["x_psql"] = seconds / (session * state.iterations());
    state.counters["ms_per_doc"] = seconds * 1000 / (Documents * state.iterations());
}
BENCHMARK(BM_Import1000DocumentsFromPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
