#pragma once
// A definitions file (".nds"): the panel's settings as "Params.Key = value"
// lines, windows-1255 with CR LF, for moving a desk's set-up between users.
// The format alone, without a panel: which line a key takes, what its value
// is, and the number a list or check box makes of it.

#include "platform/TextFile.h"

#include <QString>
#include <QStringList>

namespace nv {

class DefinitionsFile {
public:
    // A file of these lines, open for reading.
    explicit DefinitionsFile(QStringList lines = {});
    // The file at `deskPath` read whole; a missing file is error 53.
    static DefinitionsFile openForReading(const QString &deskPath);
    // The file at `deskPath` created, or emptied, for writing. Throws nv::Error.
    static DefinitionsFile openForWriting(const QString &deskPath);

    bool isForWriting() const { return writing_; }
    const QStringList &lines() const { return lines_; }

    // "Section.Key = value".
    static QString lineOf(const QString &section, const QString &key, const QString &value);
    // Writes the line of `key` at once, so that the lines before a failure
    // stay in the file.
    void write(const QString &section, const QString &key, const QString &value);
    // The value of the first line that begins with "Section.Key" (exact
    // case): the text after the first "=" that follows the key, without the
    // blanks at its ends. Empty when no line begins so or it has no "=".
    QString value(const QString &section, const QString &key) const;
    // The number at the start of a value, as a list index or check-box state
    // takes it (0 when there is none). One beyond int's range stays beyond
    // every list and check box, so the control refuses it.
    static int leadingNumber(const QString &value);

    // Flushes and closes a file being written; a write error surfaces here.
    void close();

    // An empty file kept in memory for writing, for checking the format.
    static DefinitionsFile inMemory();

private:
    QStringList lines_;
    TextWriter writer_;
    bool writing_ = false;
};

} // namespace nv
