/*
 * Reads this process's identity from the system for other desks' messages, and checks whether a
 * recorded process number still exists here.
 */
#include "platform/Process.h"

#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace nv::proc {

QString hostName()
{
    const QString h = QSysInfo::machineHostName();
    return h.isEmpty() ? QStringLiteral("localhost") : h;
}

QString userName()
{
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::geteuid());
}

qint64 processId() { return qint64(::getpid()); }

QString deskName()
{
    return QStringLiteral("%1@%2 (תהליך %3)").arg(userName(), hostName()).arg(processId());
}

bool isRunning(qint64 pid)
{
    // Zero or negative numbers would address process groups in kill, so they are refused, as are
    // numbers too large for pid_t.
    if (pid <= 0 || pid > qint64(INT32_MAX))
        return false;
    // Signal 0 sends nothing. EPERM means the process exists but belongs to another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace nv::proc
