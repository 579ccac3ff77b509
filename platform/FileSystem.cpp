/*
 * Carries desk paths, typed with backslashes, onto POSIX calls: each routine first turns them into
 * native paths with nativePath and reports a refusal as accessError with the errno of the failing
 * call. Durable writes go in a fixed order. writeFileDurably makes a PartFile through
 * PartFile::beside, creates it exclusively with writeNewFileDurably, which also fsyncs it, moves
 * it to the target, and then flushes the folder with syncFolderOf. moveIntoPlace and ScratchFolder
 * keep writes off names that others may have created or linked, and tempFolder chooses where
 * passing files go.
 */
#include "platform/FileSystem.h"

#include "common/Error.h"
#include "platform/Process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace nv::fs {

Error accessError(const QString &deskPath, int why)
{
    // The path in the message is the desk path as typed, backslashes kept, not the native path
    // that the system refused.
    return Error(err::PathFileAccess, QStringLiteral("Path/File access error: %1 (%2)")
                         .arg(deskPath, QString::fromLocal8Bit(std::strerror(why))));
}

QString nativePath(const QString &deskPath)
{
    QString p = deskPath;
    // Only the separator changes, so "C:\out\a.txt" becomes "C:/out/a.txt", which this system
    // reads as a relative path.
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
    // stat follows links, so a link to a regular file counts as a file; any stat failure, not just
    // a missing name, gives 0.
    return ::stat(native.constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}
} // namespace

bool fileExists(const QString &deskPath) { return typeOf(deskPath) == S_IFREG; }

bool folderExists(const QString &deskPath) { return typeOf(deskPath) == S_IFDIR; }

void deleteFile(const QString &deskPath)
{
    const QByteArray native = nativePath(deskPath).toLocal8Bit();
    // A name that is already gone counts as deleted, so deleting twice is harmless.
    if (::remove(native.constData()) == 0 || errno == ENOENT)
        return;
    // A read-only file system refuses even a name it does not hold; with
    // nothing there, there is nothing to remove.
    const int why = errno;
    // errno was saved before this lstat overwrites it, so the reason reported is the one that
    // remove gave.
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 && errno == ENOENT)
        return;
    throw accessError(deskPath, why);
}

void renameFile(const QString &fromDeskPath, const QString &toDeskPath)
{
    const QByteArray from = nativePath(fromDeskPath).toLocal8Bit();
    const QByteArray to = nativePath(toDeskPath).toLocal8Bit();
    if (::rename(from.constData(), to.constData()) != 0)
        throw accessError(toDeskPath, errno);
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
    // These errors come from file systems that refuse hard links. The fallback treats any entry at
    // the target, a folder or link included, as taken.
    if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP) {
        // File systems without hard links: check, then rename.
        if (typeOf(toDeskPath) != 0)
            return false;
        renameFile(fromDeskPath, toDeskPath);
        return true;
    }
    throw accessError(toDeskPath, errno);
}

namespace {

QString withoutTrailingSeparators(QString t)
{
    // The loop stops at one character, so a bare "/" survives, while "/tmp//" becomes "/tmp".
    while (t.size() > 1 && (t.endsWith(QLatin1Char('/')) || t.endsWith(QLatin1Char('\\'))))
        t.chop(1);
    return t;
}

// A folder that is really a folder (not a link to one) and the user's own.
bool isOwnFolder(const QByteArray &native, struct stat *st)
{
    // lstat is used rather than stat, so a link to a folder fails the S_ISDIR test.
    return ::lstat(native.constData(), st) == 0 && S_ISDIR(st->st_mode) && st->st_uid == ::geteuid();
}

QString usersOwnTempFolder()
{
    const QString runtime = withoutTrailingSeparators(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    struct stat st {};
    // XDG_RUNTIME_DIR is used only when it is a real folder of the effective user with no group or
    // other permission bits: mode 0700 passes, 0750 does not.
    if (!runtime.isEmpty() && isOwnFolder(QFile::encodeName(runtime), &st) && (st.st_mode & 077) == 0)
        return runtime;

    const QString folder = withoutTrailingSeparators(QDir::tempPath()) + QStringLiteral("/nvship-") + proc::userName();
    const QByteArray native = QFile::encodeName(folder);
    // EEXIST is tolerated because the ownership check below decides whether an existing folder may
    // be reused.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw accessError(folder, errno);
    if (!isOwnFolder(native, &st))
        throw Error(err::PathFileAccess, QStringLiteral("התיקייה הזמנית %1 אינה של המשתמש %2 (היא שייכת למשתמש אחר או שהיא קישור). "
                                       "יש להגדיר את משתנה הסביבה TEMP לתיקייה של המשתמש.")
                            .arg(folder, proc::userName()));
    // An own folder left with wider bits, such as 0755, is narrowed to 0700 rather than refused.
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw accessError(folder, errno);
    return folder;
}

} // namespace

QString tempFolder()
{
    const QString t = qEnvironmentVariable("TEMP");
    // A set TEMP is taken as given, without the ownership checks that the fallback applies.
    return t.isEmpty() ? usersOwnTempFolder() : withoutTrailingSeparators(t);
}

QString folderOf(const QString &deskPath)
{
    // Both separators count because desk paths may mix them, and the later of the two wins.
    const qsizetype cut = std::max(deskPath.lastIndexOf(QLatin1Char('\\')), deskPath.lastIndexOf(QLatin1Char('/')));
    if (cut < 0)
        return QStringLiteral(".");
    // A separator at index 0 is kept, so "/a" gives "/" rather than an empty string, while "C:\a"
    // gives "C:".
    return cut == 0 ? deskPath.left(1) : deskPath.left(cut);
}

ScratchFolder::ScratchFolder(const QString &parentDeskPath)
{
    QByteArray tmpl = QFile::encodeName(nativePath(parentDeskPath) + QStringLiteral("/.nvship-XXXXXX"));
    // mkdtemp replaces the six X's in tmpl in place and creates the folder with mode 0700; it
    // fails rather than reuse an existing name.
    if (!::mkdtemp(tmpl.data()))
        throw accessError(parentDeskPath, errno);
    path_ = QFile::decodeName(tmpl);
}

ScratchFolder::~ScratchFolder()
{
    // Only what this process put there; a link inside is removed, never
    // followed.
    QDir(path_).removeRecursively();
}

QString ScratchFolder::file(const QString &name) const { return path_ + QLatin1Char('/') + name; }

void syncFolderOf(const QString &deskPath)
{
    const int fd = ::open(QFile::encodeName(nativePath(folderOf(deskPath))).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // An open failure is ignored, so flushing the folder is best effort and never throws.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString uniquePartName(const QString &deskPath)
{
    // The process id separates writers on this machine, and 32 random bits, as 8 zero-padded hex
    // digits, separate the rest: pid 4242 with 0x1f gives "a.txt.part-4242-0000001f".
    return deskPath + QStringLiteral(".part-%1-%2").arg(::getpid()).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

void writeNewFileDurably(const QString &deskPath, const QByteArray &bytes)
{
    const QByteArray native = QFile::encodeName(nativePath(deskPath));
    // O_EXCL together with O_NOFOLLOW makes the open fail on any existing name, a link included,
    // so nothing already there is written through.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        throw accessError(deskPath, errno);
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write may accept fewer bytes than asked, so the loop resumes at offset done until every
        // byte is written.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 without an errno is reported as a full disk.
            const int why = n < 0 ? errno : ENOSPC;
            ::close(fd);
            throw accessError(deskPath, why);
        }
        done += n;
    }
    const bool synced = ::fsync(fd) == 0;
    // The errno from fsync is kept before close can overwrite it. A close failure reports its own
    // errno; otherwise the fsync reason is given.
    const int why = errno;
    if (::close(fd) != 0 || !synced)
        throw accessError(deskPath, synced ? errno : why);
}

void writeFileDurably(const QString &deskPath, const QByteArray &bytes)
{
    // The data is flushed before the move, so the real name never holds partial contents, and the
    // folder is flushed after it, so the move itself persists.
    PartFile part = PartFile::beside(deskPath);
    writeNewFileDurably(part.path(), bytes);
    part.moveTo(deskPath);
    syncFolderOf(deskPath);
}

QString samePlaceKey(const QString &deskPath)
{
    const QFileInfo file(nativePath(deskPath));
    // canonicalFilePath resolves links and ".." but is empty for a missing folder, so the cleaned
    // absolute path stands in. The file name is never resolved, so a link keeps its own key.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? QDir::cleanPath(file.absolutePath()) : folder) + QLatin1Char('/') + file.fileName();
}

QString fullDiskNote(const QString &deskPath)
{
    const QString folder = QFileInfo(nativePath(deskPath)).absolutePath();
    struct statvfs st {};
    // f_bavail counts the blocks free to unprivileged users, so a disk with only reserved blocks
    // left already counts as full.
    if (::statvfs(QFile::encodeName(folder).constData(), &st) == 0 && st.f_bavail == 0)
        return QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(ENOSPC)));
    return QString();
}

} // namespace nv::fs
