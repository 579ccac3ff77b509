#include "platform/FileSystem.h"

#include "common/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace nv::fs {

QString nativePath(const QString &deskPath)
{
    QString p = deskPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

namespace {
// The file type bits of what the path names, 0 when nothing is there.
mode_t typeOf(const QString &deskPath)
{
    if (deskPath.isEmpty())
        return 0;
    struct stat st {};
    const QByteArray native = nativePath(deskPath).toLocal8Bit();
    return ::stat(native.constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}
} // namespace

bool fileExists(const QString &deskPath) { return typeOf(deskPath) == S_IFREG; }

bool folderExists(const QString &deskPath) { return typeOf(deskPath) == S_IFDIR; }

void deleteFile(const QString &deskPath)
{
    const QByteArray native = nativePath(deskPath).toLocal8Bit();
    if (::remove(native.constData()) == 0 || errno == ENOENT)
        return;
    // A read-only file system refuses even a name it does not hold; with
    // nothing there, there is nothing to remove.
    const int why = errno;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 && errno == ENOENT)
        return;
    throw Error(75, QStringLiteral("Path/File access error: %1 (%2)")
                            .arg(deskPath, QString::fromLocal8Bit(std::strerror(why))));
}

void renameFile(const QString &fromDeskPath, const QString &toDeskPath)
{
    const QByteArray from = nativePath(fromDeskPath).toLocal8Bit();
    const QByteArray to = nativePath(toDeskPath).toLocal8Bit();
    if (::rename(from.constData(), to.constData()) != 0)
        throw Error(75, QStringLiteral("Path/File access error: %1 (%2)")
                            .arg(toDeskPath, QString::fromLocal8Bit(std::strerror(errno))));
}

bool moveIntoPlace(const QString &fromDeskPath, const QString &toDeskPath)
{
    const QByteArray from = nativePath(fromDeskPath).toLocal8Bit();
    const QByteArray to = nativePath(toDeskPath).toLocal8Bit();
    // A hard link never replaces an existing name, unlike rename.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP) {
        // File systems without hard links: check, then rename.
        if (typeOf(toDeskPath) != 0)
            return false;
        renameFile(fromDeskPath, toDeskPath);
        return true;
    }
    throw Error(75, QStringLiteral("Path/File access error: %1 (%2)")
                        .arg(toDeskPath, QString::fromLocal8Bit(std::strerror(errno))));
}

QString tempFolder()
{
    QString t = qEnvironmentVariable("TEMP");
    if (t.isEmpty())
        t = QDir::tempPath();
    while (t.size() > 1 && (t.endsWith(QLatin1Char('/')) || t.endsWith(QLatin1Char('\\'))))
        t.chop(1);
    return t;
}

PartFile::~PartFile()
{
    if (!kept_)
        QFile::remove(nativePath(path_));
}

void PartFile::moveTo(const QString &target)
{
    renameFile(path_, target);
    kept_ = true;
}

QString fullDiskNote(const QString &deskPath)
{
    const QString folder = QFileInfo(nativePath(deskPath)).absolutePath();
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) == 0 && st.f_bavail == 0)
        return QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(ENOSPC)));
    return QString();
}

} // namespace nv::fs
