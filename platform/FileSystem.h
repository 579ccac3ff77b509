#pragma once
// Files as the desk names them. Paths are built the way the clerk types them
// on the panel, with "\" between folders; here they meet the file system.

#include "common/Error.h"
#include "platform/PartFile.h"

#include <QString>

namespace nv::fs {

// The desk's error for a file the system refused: number 75, the path and
// the system's reason (errno `why`).
Error accessError(const QString &deskPath, int why);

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

// A folder of this process's own (mode 0700, a name nobody can guess) inside
// `parentDeskPath`, removed with everything in it when it goes out of scope.
// Files that libraries open by name (pictures, PDFs) are written here first:
// in a folder others share, a name written directly could be a link planted
// by someone else, and the write would go wherever it points. A finished file
// is renamed into place, which replaces a link instead of following it.
class ScratchFolder {
public:
    explicit ScratchFolder(const QString &parentDeskPath);
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    ~ScratchFolder();
    // The desk path of `name` inside the folder.
    QString file(const QString &name) const;

private:
    QString path_;
};

// The folder part of a desk path ("C:\out\a.txt" -> "C:\out"); "." for a
// bare name.
QString folderOf(const QString &deskPath);

// Writes `bytes` as the whole file `deskPath` so that it is either there
// complete or not at all, even across a power cut: written under a passing
// name of its own, flushed to the disk, renamed into place, and the folder
// flushed too. Throws nv::Error.
void writeFileDurably(const QString &deskPath, const QByteArray &bytes);

// A name beside `deskPath` that no other writer, here or at another desk,
// picks: for a file written under a passing name.
QString uniquePartName(const QString &deskPath);
// Writes `bytes` as a new file (never through an existing name or a link)
// and flushes it to the disk before returning. Throws nv::Error.
void writeNewFileDurably(const QString &deskPath, const QByteArray &bytes);
// Flushes the folder holding `deskPath`, so a rename into it survives a
// power cut.
void syncFolderOf(const QString &deskPath);

// The same identity of a file seen through two spellings of its path:
// folders resolved (links, "..", doubled separators), the name as given.
QString samePlaceKey(const QString &deskPath);

// Why a file written in `deskPath`'s folder may have been cut short, for a
// message: " (No space left on device)" when its disk is full, else nothing.
// Writers that cannot report their own failures (the PDF printer, the
// barcode library) are checked afterwards, and this names the cause.
QString fullDiskNote(const QString &deskPath);

// The environment variable TEMP when set; else a folder that belongs to the
// user alone: XDG_RUNTIME_DIR when it is the user's own, or "nvship-<user>"
// in the system's temporary folder (created with mode 0700 when missing). A
// folder of that name that another user owns, or that is a link, is refused
// (nv::Error): the user's labels would be written where someone else can
// read or replace them. Never with a trailing separator.
QString tempFolder();

} // namespace nv::fs
