#pragma once
// An exclusive lock between processes over a lock file, as flock(2) gives
// it: held while the object lives, released by the kernel when the process
// ends in any way, a kill included, so a stale lock can never outlive its
// holder on this machine.

#include <QString>

namespace nv::fs {

class FileLock {
public:
    // Opens the lock file, creating it when missing. A link planted at its
    // name is removed, not followed; anything but a plain file there is an
    // nv::Error. Does not take the lock yet.
    explicit FileLock(const QString &deskPath);
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    ~FileLock();

    // Takes the lock when nobody holds it; false at once otherwise. The
    // holder's `owner` text is written into the file for whoever waits.
    bool tryLock(const QString &owner);
    bool held() const { return held_; }
    // What the holder wrote into the file (empty when unknown).
    QString owner() const;

private:
    QString path_;
    int fd_ = -1;
    bool held_ = false;
};

} // namespace nv::fs
