// Reading 1,000 invoices out of a PostgreSQL company (the test server of the
// suite, started here and stopped at exit) into a fresh shipping log, one
// read per document as the clerk's reads go, each on a connection of its
// own. The references are measured in the same run on the same rows: psql
// running the same 1,000 document queries in one session ("x_psql") and
// with a new connection before each ("x_psql_reconnect", the desk's own
// pattern of work).

#include "BenchSupport.h"
#include "localdb/LogFile.h"
#include "platform/LocalDb.h"
#include "sbo/DocImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

constexpr int Documents = 1000;
constexpr int FirstNumber = 20001;

using nv::bench::SilentUi;

QString envValue(const QString &file, const QString &key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key.toLatin1() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1)).trimmed();
    return {};
}

class ErpServer {
public:
    ErpServer()
    {
        run(QStringLiteral("start"));
        port_ = envValue(dir_.filePath(QStringLiteral("pg.env")), QStringLiteral("PGPORT"));
        if (port_.isEmpty())
            return;
        // The desk's connection string asks for "SQL Server"; here that
        // name leads to psqlODBC.
        const QString driver = envValue(dir_.filePath(QStringLiteral("odbcinst.ini")), QStringLiteral("Driver"));
        QFile ini(odbc_.filePath(QStringLiteral("odbcinst.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringLiteral("[SQL Server]\nDriver=%1\n").arg(driver).toUtf8());
        ini.close();
        qputenv("ODBCSYSINI", QFile::encodeName(odbc_.path()));
        addInvoices();
    }
    ~ErpServer() { run(QStringLiteral("stop")); }
    bool up() const { return !port_.isEmpty(); }
    QString connectionString() const
    {
        return QStringLiteral("driver={SQL Server};server=127.0.0.1;Port=%1;uid=sa;pwd=secret;database=TESTCO").arg(port_);
    }
    // psql on `script`, the seconds it took; negative when it failed.
    double psql(const QString &script) const
    {
        QProcess p;
        p.setProcessEnvironment(psqlEnvironment());
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                         QStringLiteral("-d"), QStringLiteral("TESTCO"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                         QStringLiteral("-f"), script});
        if (!p.waitForFinished(300000) || p.exitCode() != 0)
            return -1;
        return t.nsecsElapsed() / 1e9;
    }

private:
    void run(const QString &action)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral("sh"), {QStringLiteral(NVSHIP_SOURCE_DIR "/tests/fixtures/pg-server.sh"), action, dir_.path()});
        p.waitForFinished(180000);
    }
    QProcessEnvironment psqlEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGHOST"), QStringLiteral("127.0.0.1"));
        env.insert(QStringLiteral("PGPORT"), port_);
        env.insert(QStringLiteral("PGUSER"), QStringLiteral("sa"));
        env.insert(QStringLiteral("PGPASSWORD"), QStringLiteral("secret"));
        env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
        return env;
    }
    void addInvoices()
    {
        const QString sql = dir_.filePath(QStringLiteral("invoices.sql"));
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
        if (psql(sql) < 0)
            port_.clear();
    }

    QTemporaryDir dir_, odbc_;
    QString port_;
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

// The document queries as the desk sends them, for psql; with `reconnect`
// each comes on a new connection, as each of the desk's reads does.
QString psqlScript(const QString &folder, bool reconnect)
{
    const QString path = folder + (reconnect ? QStringLiteral("/reconnect.sql") : QStringLiteral("/session.sql"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    for (int i = 0; i < Documents; ++i) {
        if (reconnect)
            f.write("\\c TESTCO\n");
        f.write(nv::sbo::DocumentQuery(8, QString::number(FirstNumber + i), importSettings()).toUtf8() + ";\n");
    }
    return path;
}

// The best of `n` runs, so one slow start does not flatter the desk.
double bestOf(int n, const std::function<double()> &run)
{
    double best = 1e9;
    for (int i = 0; i < n; ++i)
        best = std::min(best, run());
    return best;
}

void BM_Import1000DocumentsFromPostgreSQL(benchmark::State &state)
{
    if (!server().up()) {
        state.SkipWithError("the PostgreSQL test server did not start (needs PostgreSQL and root or the postgres user)");
        return;
    }
    QTemporaryDir scripts;
    const double session = bestOf(3, [&] { return server().psql(psqlScript(scripts.path(), false)); });
    const double reconnect = bestOf(2, [&] { return server().psql(psqlScript(scripts.path(), true)); });
    if (session <= 0 || reconnect <= 0) {
        state.SkipWithError("psql could not run the document queries");
        return;
    }
    const nv::sbo::ImportSettings settings = importSettings();
    double seconds = 0;
    qint64 imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        SilentUi ui;
        const QString log = nv::localdb::UpgradeDB(nv::localdb::CheckCreateDB(dir.path(), ui), ui);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < Documents; ++i)
            imported += nv::sbo::ReadStockSBO(server().connectionString(), log, 8, QString::number(FirstNumber + i), 1,
                                              settings, ui) != 0;
        seconds += t.nsecsElapsed() / 1e9;
    }
    const double perRun = seconds / state.iterations();
    if (imported != qint64(Documents) * state.iterations())
        state.SkipWithError("not every document was imported");
    state.counters["x_psql"] = perRun / session;
    state.counters["x_psql_reconnect"] = perRun / reconnect;
    state.counters["ms_per_doc"] = perRun * 1000 / Documents;
}
BENCHMARK(BM_Import1000DocumentsFromPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
