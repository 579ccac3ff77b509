#pragma once
// Text files as every carrier, viewer and definitions file expects them:
// windows-1255, a CR LF after every line. A character that windows-1255
// cannot hold is written as "?", one byte for one character, so fixed-width
// records never shift.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>

namespace nv {

QByteArray toWindows1255(const QString &text);
QString fromWindows1255(const QByteArray &bytes);

// The byte toWindows1255 writes for each UTF-16 unit on its own, all 65,536
// of them ("?" for a unit the code page lacks and for every surrogate; a
// pair of surrogates is one character, so one "?"). Writers of large files
// encode through it one unit at a time, with no conversion call per text.
const char *Windows1255Table();

class TextWriter {
public:
    TextWriter() = default;
    // Creates the file, or empties an existing one. Throws nv::Error.
    explicit TextWriter(const QString &deskPath);
    TextWriter(const TextWriter &) = delete;
    TextWriter &operator=(const TextWriter &) = delete;
    TextWriter(TextWriter &&other) noexcept;
    TextWriter &operator=(TextWriter &&other) noexcept;
    ~TextWriter();

    void open(const QString &deskPath);
    // Creates a file that must not exist yet: a name already taken, a link
    // planted there included, is an error instead of being written through.
    void create(const QString &deskPath);
    // One line, ended by CR LF.
    void writeLine(const QString &line);
    // Text without a line end.
    void write(const QString &text);
    // Flushes and closes; a write error surfaces here rather than being lost.
    void close();
    // Flushes what was written all the way to the disk, so that the file is
    // whole after a power cut too.
    void sync();
    bool isOpen() const { return f_ != nullptr; }
    const QString &path() const { return path_; }

private:
    void writeBytes(const QByteArray &bytes);
    std::FILE *f_ = nullptr;
    QString path_;
};

// All lines of a windows-1255 text file, without their line ends (CR LF, LF
// or a lone CR). A missing file is error 53 "File not found".
QStringList readTextLines(const QString &deskPath);
// The whole file as text, line ends kept.
QString readTextFile(const QString &deskPath);

} // namespace nv
