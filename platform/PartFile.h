#pragma once
// A file written under a passing name, so that nobody takes it for a
// finished one, and put under its real name only once it is whole. Every
// writer of the desk that must never leave half a file under a real name
// (the end-of-day files, the log being created, pictures, PDFs, mails)
// writes through this.

#include <QByteArray>
#include <QString>

namespace nv::fs {

class PartFile {
public:
    // `deskPath` is the passing name; nothing is created yet. The file is
    // removed when the object goes out of scope unless it was put in place
    // or `keep` was called.
    explicit PartFile(QString deskPath);
    // A passing name beside `target` that no other writer, here or at
    // another desk, picks.
    static PartFile beside(const QString &target);
    PartFile(PartFile &&other) noexcept;
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;
    PartFile &operator=(PartFile &&) = delete;
    ~PartFile();

    const QString &path() const { return path_; }

    // Creates the file for writing (never through an existing name or a
    // link planted there). Throws nv::Error: 76 for a missing folder, else 75.
    void create();
    // Creates the file by taking over `old`, when that is a plain file of
    // the user's own that no other name shares: it is renamed to the
    // passing name and written over from its start, so that the file
    // system neither frees its room nor finds new room for it (the same
    // few dozen pictures again on every run). Anything else of that name
    // (a link, a file another name shares, another user's) is removed and
    // a new file is created as create() does. Errors as create().
    void createOver(const QString &old);
    // Bytes gathered in large pieces and written when enough have come.
    void write(const char *bytes, qsizetype size);
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    // Writes `bytes` over what was written from byte `at` on, leaving where
    // the next write goes as it is: a header whose totals are known only
    // once the rest is written.
    void rewrite(qint64 at, const QByteArray &bytes);

    // Renames the file to `target`, replacing it, and keeps it.
    void moveTo(const QString &target);
    // Puts the file under `target` unless a file of that name has appeared
    // meanwhile (another desk got there first): then false, and the file
    // is removed with the object.
    bool moveIntoPlace(const QString &target);
    // Flushes what was written to the disk, then moveTo(target) and flushes
    // the folder: the file is there whole after a power cut too, or not at
    // all. A write error surfaces here, before the rename.
    void commit(const QString &target);
    void keep() { kept_ = true; }
    // Writes out what was gathered, cuts the file where the writing ended
    // (a file taken over may have been longer) and closes it: a write
    // error surfaces here, before the file is put in place.
    void close();

private:
    void flush();
    void writeOut(const char *bytes, qsizetype size, qint64 at = -1);
    void closeFile();
    QString path_;
    QByteArray pending_;
    int fd_ = -1;
    bool kept_ = false;
    qint64 takenOverSize_ = -1; // the size of the file taken over, -1 for none
};

} // namespace nv::fs
