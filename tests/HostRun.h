#pragma once
// The host program, nvship, run as scripts and other desks run it: a verb
// and a name (`click PrintButt`, `call InitSystem`) with --set NAME=VALUE
// for the panel, every message box it shows written to its standard error.

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace nv::test {

struct HostRun {
    int code = -1;
    QString out;
    QString said; // standard error: every message box shown
};

// The words of `line` split at spaces, as a shell passes them.
inline QStringList words(const QString &line) { return line.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// `verb name`, then --set for each assignment.
inline QStringList hostArgs(const QString &verb, const QString &name, const QStringList &assignments)
{
    QStringList args{verb, name};
    for (const QString &a : assignments)
        args << QStringLiteral("--set") << a;
    return args;
}

// A label run on invoice `ref` of the log at `log`, printed at once on
// the printer `more` may choose.
inline QStringList labelRunArgs(const QString &log, int ref, const QStringList &more = {})
{
    return hostArgs(QStringLiteral("click"), QStringLiteral("PrintButt"),
                    QStringList{QStringLiteral("PermDBFile=") + log, QStringLiteral("txtInvNum=%1").arg(ref),
                                QStringLiteral("cmbDocType=0")}
                        + more + QStringList{QStringLiteral("chkAutoPrint=1")});
}

// A desk of its own: its settings under `config`, its temporary folder
// `temp`, no screen.
inline QProcessEnvironment hostEnvironment(const QString &config, const QString &temp)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("TEMP"), temp);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DISPLAY"));
    return env;
}

// Started through `prefix` (a program that runs it, such as setpriv) when
// one is given.
inline void startHost(QProcess &p, const QStringList &args, const QProcessEnvironment &env, const QStringList &prefix = {})
{
    p.setProcessEnvironment(env);
    if (prefix.isEmpty())
        p.start(QStringLiteral(NVSHIP_BIN), args);
    else
        p.start(prefix.first(), prefix.mid(1) + QStringList{QStringLiteral(NVSHIP_BIN)} + args);
}

// The host program started once for each argument list, all at once, and
// waited for. `allButOneEnded`, when given, is called once every run but
// one has ended (or after 20 s at the latest), while that one still runs.
inline QList<HostRun> hostsAtOnce(const QList<QStringList> &runs, const QProcessEnvironment &env,
                                  const QStringList &prefix = {}, int timeoutMs = 180000,
                                  const std::function<void()> &allButOneEnded = {})
{
    std::vector<std::unique_ptr<QProcess>> started;
    for (const QStringList &args : runs) {
        started.push_back(std::make_unique<QProcess>());
        startHost(*started.back(), args, env, prefix);
    }
    if (allButOneEnded) {
        QElapsedTimer waited;
        waited.start();
        const auto ended = [&] {
            return std::count_if(started.begin(), started.end(),
                                 [](const auto &p) { return p->state() == QProcess::NotRunning || p->waitForFinished(10); });
        };
        while (ended() + 1 < qsizetype(started.size()) && waited.elapsed() < 20000) {
        }
        allButOneEnded();
    }
    QList<HostRun> done;
    for (size_t i = 0; i < started.size(); ++i) {
        QProcess &p = *started[i];
        EXPECT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(timeoutMs)) << runs[qsizetype(i)].join(QLatin1Char(' ')).toStdString();
        done << HostRun{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    return done;
}

inline HostRun runHost(const QStringList &args, const QProcessEnvironment &env, int timeoutMs)
{
    return hostsAtOnce({args}, env, {}, timeoutMs).first();
}

// The desk that numbers documents on its own, built beside the tests:
// numbering_worker LOG FIRSTREF COUNT.
inline QString numberingWorker()
{
    return QStringLiteral(NVSHIP_BIN).section(QLatin1Char('/'), 0, -3) + QStringLiteral("/tests/numbering_worker");
}

} // namespace nv::test
