#pragma once
// What the benchmarks share: a seam that answers nothing and shows nothing,
// a day of documents to build the end-of-day files from, the median of
// several timed runs, and the test suite's throwaway PostgreSQL, started on
// first use and stopped at exit.

#include "common/UiSeam.h"
#include "tests/LogFixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace nv::bench {

struct SilentUi : UiSeam {
    int msgBox(const QString &, int, const QString &) override { return mb::OK; }
    std::optional<QString> fileDialog(const FileDialogRequest &) override { return std::nullopt; }
    void doEvents() override {}
    void showModal(QDialog &) override {}
    void showPage(const QString &, const QString &) override {}
    bool confirmPrint(const QString &, const QString &) override { return false; }
};

// Ready document i of carrier 3 as a busy day has them: Hebrew names with
// quotes and commas, addresses on two lines, empty fields, now and then a
// character windows-1255 lacks.
inline test::Fields dayDocument(int i)
{
    const QVariant none;
    return {{QStringLiteral("Reference1"), 100000 + i},
            {QStringLiteral("Packs"), 1 + i % 3},
            {QStringLiteral("Plates"), i % 4 == 0},
            {QStringLiteral("UPSNum"), 1000000000.0 + 3 * i},
            {QStringLiteral("UPSCode"), QStringLiteral("%1-01").arg(1000000000 + 3 * i)},
            {QStringLiteral("CustNum"), QStringLiteral("C%1").arg(i % 5000)},
            {QStringLiteral("CustName"), QStringLiteral("לקוח מספר %1, \"בע\"מ\"").arg(i)},
            {QStringLiteral("Address1"), QStringLiteral("רחוב הרצל %1\r\nקומה 2").arg(i % 200)},
            {QStringLiteral("Address2"), i % 3 == 0 ? none : QVariant(QStringLiteral("כניסה ב"))},
            {QStringLiteral("City"), i % 50 == 0 ? QVariant(QStringLiteral("תל אביב \U0001F69A")) : QVariant(QStringLiteral("תל אביב"))},
            {QStringLiteral("Phone"), QStringLiteral("03-%1").arg(5000000 + i)},
            {QStringLiteral("Mobile"), i % 2 ? none : QVariant(QStringLiteral("+972-50-%1").arg(i))},
            {QStringLiteral("CODValue"), i % 7 == 0 ? QVariant(150.5 + i % 10) : none},
            {QStringLiteral("CODDate"), i % 7 == 0 ? QVariant(QDateTime(QDate(2026, 12, 8), QTime(10, 0))) : none},
            {QStringLiteral("CODRemark"), i % 7 == 0 ? QVariant(QStringLiteral("מזומן בלבד")) : none},
            {QStringLiteral("PayType"), i % 5 == 0 ? QVariant(QStringLiteral("C/C")) : none},
            {QStringLiteral("CargoDetails"), i % 9 == 0 ? QVariant(QStringLiteral("?")) : QVariant(QStringLiteral("שביר"))}};
}

inline QByteArray sha256Of(const QString &path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (f.open(QIODevice::ReadOnly))
        h.addData(&f);
    return h.result().toHex();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The median of `runs` timings of `once`, in seconds.
inline double medianSeconds(int runs, const std::function<void()> &once)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        once();
        t.push_back(clock.nsecsElapsed() / 1e9);
    }
    return median(t);
}

// The value of `key` in a file of key=value lines (pg-server.sh's pg.env).
inline QString envValue(const QString &file, const QString &key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key.toLatin1() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1)).trimmed();
    return {};
}

// The suite's PostgreSQL cluster (tests/fixtures/pg-server.sh) with its
// companies, user "sa". Its password is in a PostgreSQL password file that
// this process and its psql runs are pointed at, as a desk's would be.
class PgServer {
public:
    PgServer()
    {
        run(QStringLiteral("start"));
        port_ = envValue(file(QStringLiteral("pg.env")), QStringLiteral("PGPORT"));
        QFile pass(passFile_.filePath(QStringLiteral("pgpass")));
        if (pass.open(QIODevice::WriteOnly))
            pass.write(QStringLiteral("127.0.0.1:%1:*:sa:secret\n").arg(port_).toUtf8());
        pass.close();
        pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        qputenv("PGPASSFILE", QFile::encodeName(pass.fileName()));
    }
    ~PgServer() { run(QStringLiteral("stop")); }
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    bool up() const { return !port_.isEmpty(); }
    QString port() const { return port_; }
    // A file the start script left in the server's folder.
    QString file(const QString &name) const { return dir_.filePath(name); }
    // A database of the cluster as the desk names a server log.
    QString location(const QString &database) const
    {
        return QStringLiteral("postgresql://sa@127.0.0.1:%1/%2").arg(port_, database);
    }
    // psql in `database` with `args` (a script "-f FILE", commands "-c
    // TEXT"); the seconds it took, negative when it failed.
    double psql(const QString &database, const QStringList &args) const
    {
        QProcess p;
        p.setProcessEnvironment(psqlEnvironment());
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral("psql"), QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                                    QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), database,
                                                    QStringLiteral("-o"), QStringLiteral("/dev/null")}
                                            + args);
        if (!p.waitForFinished(300000) || p.exitCode() != 0)
            return -1;
        return t.nsecsElapsed() / 1e9;
    }
    double psqlScript(const QString &database, const QString &script) const
    {
        return psql(database, {QStringLiteral("-f"), script});
    }
    // A new empty database, or a copy of `from`; false when the server refused.
    bool createDatabase(const QString &name, const QString &from = {}) const
    {
        QStringList commands{QStringLiteral("-c"), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)};
        // A database is copied only while nobody is connected to it, and the
        // desk keeps a closed log's connection for a few seconds.
        if (!from.isEmpty())
            commands << QStringLiteral("-c")
                     << QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1'").arg(from);
        commands << QStringLiteral("-c")
                 << QStringLiteral("CREATE DATABASE ") + name + (from.isEmpty() ? QString() : QStringLiteral(" TEMPLATE ") + from);
        return psql(QStringLiteral("postgres"), commands) >= 0;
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
        env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
        // "does not exist, skipping" is no news in a benchmark's output.
        env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c client_min_messages=warning"));
        return env;
    }

    QTemporaryDir dir_, passFile_;
    QString port_;
};

inline PgServer &pgServer()
{
    static PgServer s;
    return s;
}

} // namespace nv::bench
