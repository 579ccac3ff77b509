#pragma once
// Files as the desk names them. Paths are built the way the clerk types them
// on the panel, with "\" between folders; here they meet the file system.

#include <QString>
#include <utility>

namespace nv::fs {

// "\" becomes "/" so that a path typed for the desk names a real file; a
// doubled separator stays harmless.
QString nativePath(const QString &deskPath);

// A directory look-up of the exact path that finds a normal file.
bool fileExists(const QString &deskPath);
bool folderExists(const QString &deskPath);
// Throws nv::Error when the file exists and cannot be removed.
void deleteFile(const QString &deskPath);
// Atomic within one folder; replaces the target.
void renameFile(const QString &fromDeskPath, const QString &toDeskPath);
// Puts a finished file under its real name unless a file of that name has
// appeared meanwhile (another desk got there first): then false, and the
// finished file is left where it was for the caller to remove.
bool moveIntoPlace(const QString &fromDeskPath, const QString &toDeskPath);

// A file being written under a passing name (`deskPath`), so that nobody
// takes it for a finished one: removed when it goes out of scope unless
// `keep` was called, which the writer does once it has put it in place.
class PartFile {
public:
    explicit PartFile(QString deskPath) : path_(std::move(deskPath)) {}
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;
    ~PartFile();
    const QString &path() const { return path_; }
    // Renames the finished file to `target` (replacing it) and keeps it.
    void moveTo(const QString &target);
    void keep() { kept_ = true; }

private:
    QString path_;
    bool kept_ = false;
};

// Why a file written in `deskPath`'s folder may have been cut short, for a
// message: " (No space left on device)" when its disk is full, else nothing.
// Writers that cannot report their own failures (the PDF printer, the
// barcode library) are checked afterwards, and this names the cause.
QString fullDiskNote(const QString &deskPath);

// The environment variable TEMP when set, else the platform's temporary
// folder; never with a trailing separator.
QString tempFolder();

} // namespace nv::fs
