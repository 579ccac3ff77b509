#include "platform/FileLock.h"

#include "common/Error.h"
#include "platform/FileSystem.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nv::fs {

namespace {

int openLockFile(const QByteArray &native, const QString &path)
{
    // O_NONBLOCK: a FIFO planted at the name must not hang the open.
    const int flags = O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(native.constData(), O_RDWR | flags, 0644);
        // Another user's lock file in a shared folder: a read-only open is
        // enough to wait for its lock.
        if (fd < 0 && errno == EACCES)
            fd = ::open(native.constData(), O_RDONLY | flags, 0644);
        if (fd >= 0)
            return fd;
        if (errno != ELOOP || attempt > 0)
            throw accessError(path, errno);
        // A link at the lock's name: it goes, its target stays untouched.
        if (::unlink(native.constData()) != 0 && errno != ENOENT)
            throw accessError(path, errno);
    }
    throw accessError(path, ELOOP);
}

} // namespace

FileLock::FileLock(const QString &deskPath) : path_(deskPath)
{
    const QByteArray native = QFile::encodeName(nativePath(deskPath));
    fd_ = openLockFile(native, deskPath);
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw Error(err::PathFileAccess, QStringLiteral("Path/File access error: %1 (not a plain file)").arg(deskPath));
    }
}

FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
}

bool FileLock::tryLock(const QString &owner)
{
    if (held_)
        return true;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK || errno == EINTR)
            return false;
        throw accessError(path_, errno);
    }
    held_ = true;
    // The owner's name is a courtesy for whoever waits; a file with more
    // than one name is left as it is, since writing it would write them all.
    struct stat st {};
    const QByteArray text = owner.toUtf8();
    if (::fstat(fd_, &st) == 0 && st.st_nlink == 1 && ::ftruncate(fd_, 0) == 0) {
        const ssize_t n = ::pwrite(fd_, text.constData(), size_t(text.size()), 0);
        (void)n;
    }
    return true;
}

QString FileLock::owner() const
{
    char buf[512];
    const ssize_t n = ::pread(fd_, buf, sizeof buf, 0);
    return n > 0 ? QString::fromUtf8(buf, int(n)).trimmed() : QString();
}

} // namespace nv::fs
