#pragma once
// The throwaway CUPS that ctest starts for printing tests (fixture
// "CupsServer", tests/fixtures/cups-server.sh). `useCupsServer` points this
// process's CUPS client at it; call it before the first printer is asked
// for, since the client library reads its settings once.

#include "EnvFile.h"
#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <sys/stat.h>

namespace nv::test {

inline QString cupsServerSetting(const QString &key)
{
    return envFileValue(QStringLiteral(NVSHIP_CUPS_SERVER_DIR "/cups.env"), key);
}

// The server, and a home of this process's own, so neither the machine's
// nor the user's printer choices are touched.
inline bool useCupsServer()
{
    static QTemporaryDir home;
    for (const char *key : {"CUPS_SERVER", "CUPS_SERVERROOT"})
        qputenv(key, cupsServerSetting(QString::fromLatin1(key)).toUtf8());
    qputenv("HOME", QFile::encodeName(home.path()));
    return !cupsServerSetting(QStringLiteral("CUPS_SERVER")).isEmpty();
}

// The folder where queue `queue` writes its jobs.
inline QString jobFolder(const QString &queue)
{
    const QString own = cupsServerSetting(QStringLiteral("JOBS_") + queue);
    return own.isEmpty() ? cupsServerSetting(QStringLiteral("CUPSROOT")) + QStringLiteral("/out/") + queue : own;
}

// The jobs queue `queue` has written so far, oldest first: by job number,
// since by name job-10 would come before job-9.
inline QStringList jobsOf(const QString &queue)
{
    QStringList names = QDir(jobFolder(queue)).entryList({QStringLiteral("job-*.out")}, QDir::Files);
    const auto number = [](const QString &n) { return n.section(QLatin1Char('-'), 1).section(QLatin1Char('.'), 0, 0).toInt(); };
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) { return number(a) < number(b); });
    return names;
}

// Waits (up to 20 s) for the queue to write one more job than `before`; the
// new job's file, or empty.
inline QString nextJob(const QString &queue, int before)
{
    for (int i = 0; i < 200; ++i) {
        const QStringList now = jobsOf(queue);
        if (now.size() > before)
            return jobFolder(queue) + QLatin1Char('/') + now.last();
        QThread::msleep(100);
    }
    return QString();
}

// One more queue of the driver `model` (lpadmin -m) that writes its jobs
// like the others, for as long as the object lives.
struct ExtraQueue {
    QString name;
    ExtraQueue(const QString &queue, const QString &model) : name(queue)
    {
        QDir().mkpath(jobFolder(queue));
        ::chmod(QFile::encodeName(jobFolder(queue)).constData(), 0777); // the backend runs as lp
        runTool(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                                            QStringLiteral("capture:") + jobFolder(queue), QStringLiteral("-m"), model});
    }
    ~ExtraQueue()
    {
        runTool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
        QDir(jobFolder(name)).removeRecursively();
    }
};

} // namespace nv::test
