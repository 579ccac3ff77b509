/*
 * Writes a file under a passing name through a raw descriptor and puts it under its real name once
 * whole. Small writes gather in `pending_` and go out through `writeOut` when 64 KiB have come, or
 * on `flush`, `rewrite`, `close` or `commit`. The order is create() or createOver(), then writes,
 * then close() or commit(), then a move. The destructor closes any open descriptor and removes the
 * file unless `kept_` is set.
 */
#include "platform/PartFile.h"

#include "common/Error.h"
#include "platform/FileSystem.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nv::fs {

namespace {
// 65536 bytes; the buffer reserves 4096 more so a small piece that pushes it past this line fits
// without growing.
constexpr qsizetype FlushAt = 1 << 16;
}

PartFile::PartFile(QString deskPath) : path_(std::move(deskPath)) {}

PartFile PartFile::beside(const QString &target) { return PartFile(uniquePartName(target)); }

PartFile::PartFile(PartFile &&other) noexcept
    : path_(std::move(other.path_)), pending_(std::move(other.pending_)), fd_(other.fd_), kept_(other.kept_), takenOverSize_(other.takenOverSize_)
{
    other.fd_ = -1;
    other.kept_ = true; // the moved-from object owns nothing
}

PartFile::~PartFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!kept_)
        QFile::remove(nativePath(path_));
}

void PartFile::create()
{
    const QByteArray native = QFile::encodeName(nativePath(path_));
    fd_ = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        const int why = errno;
        Error e = accessError(path_, why);
        // errno is saved first because building the error may change it; only a missing folder
        // becomes PathNotFound.
        throw why == ENOENT ? Error(err::PathNotFound, e.description()) : e;
    }
    pending_.reserve(FlushAt + 4096);
}

void PartFile::createOver(const QString &old)
{
    const QByteArray native = QFile::encodeName(nativePath(path_));
    if (::rename(QFile::encodeName(nativePath(old)).constData(), native.constData()) != 0) {
        // ENOENT means `old` was not there, so nothing needs removing before a plain create().
        if (errno != ENOENT)
            deleteFile(old); // fails as removing it always did, or is gone
        create();
        return;
    }
    // O_NOFOLLOW: a link renamed here is never opened through.
    fd_ = ::open(native.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    // Only a regular file with one link, owned by the effective user, is written over; anything
    // else is unlinked below and replaced by a new file.
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid()) {
        takenOverSize_ = st.st_size;
        pending_.reserve(FlushAt + 4096);
        return;
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (::unlink(native.constData()) != 0)
        throw accessError(old, errno);
    create();
}

void PartFile::write(const char *bytes, qsizetype size)
{
    // A large piece goes straight out: copying it into the buffer first
    // gains nothing.
    if (pending_.isEmpty() && size >= FlushAt) {
        // Only with an empty buffer, so bytes still reach the file in the order they were written.
        writeOut(bytes, size);
        return;
    }
    pending_.append(bytes, size);
    if (pending_.size() >= FlushAt)
        flush();
}

void PartFile::rewrite(qint64 at, const QByteArray &bytes)
{
    // Flushed first so the bytes at `at` are already in the file; pwrite leaves the file offset,
    // and so the next write, where it was.
    flush();
    writeOut(bytes.constData(), bytes.size(), at);
}

void PartFile::flush()
{
    writeOut(pending_.constData(), pending_.size());
    pending_.clear();
}

// All of `bytes`, at the end of what was written, or from `at` on.
void PartFile::writeOut(const char *bytes, qsizetype size, qint64 at)
{
    if (fd_ < 0)
        throw Error(err::BadFileNameOrNumber, QStringLiteral("Bad file name or number"));
    qsizetype done = 0;
    while (done < size) {
        const size_t rest = size_t(size - done);
        const ssize_t n = at < 0 ? ::write(fd_, bytes + done, rest) : ::pwrite(fd_, bytes + done, rest, off_t(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as a full disk, else the loop would never end.
        if (n <= 0) {
            const int why = n < 0 ? errno : ENOSPC;
            throw Error(err::DiskFull, accessError(path_, why).description());
        }
        done += n;
    }
}

void PartFile::closeFile()
{
    const int fd = fd_;
    // Cleared before close so a failing close leaves nothing for the destructor to close again.
    fd_ = -1;
    if (::close(fd) != 0)
        throw Error(err::DiskFull, accessError(path_, errno).description());
}

void PartFile::close()
{
    if (fd_ < 0)
        return;
    flush();
    if (takenOverSize_ >= 0) {
        // The offset is where writing ended: a 10000-byte file taken over and given 6000 bytes is
        // cut to 6000; if the two sizes match, nothing is cut.
        const off_t end = ::lseek(fd_, 0, SEEK_CUR);
        if (end < 0 || (end != takenOverSize_ && ::ftruncate(fd_, end) != 0))
            throw Error(err::DiskFull, accessError(path_, errno).description());
    }
    closeFile();
}

void PartFile::moveTo(const QString &target)
{
    renameFile(path_, target);
    kept_ = true;
}

bool PartFile::moveIntoPlace(const QString &target)
{
    // False leaves `kept_` unset, so the destructor removes the file.
    kept_ = fs::moveIntoPlace(path_, target);
    return kept_;
}

void PartFile::commit(const QString &target)
{
    if (fd_ >= 0) {
        flush();
        // The contents reach the disk before the rename makes them visible under the real name.
        if (::fsync(fd_) != 0)
            throw Error(err::DiskFull, accessError(path_, errno).description());
        closeFile();
    }
    moveTo(target);
    syncFolderOf(target);
}

} // namespace nv::fs
