// The definitions-file members of the desk: SetGetFileParams, which runs the
// settings table against an open file, its file dialog and the two commands.

#include "shell/CardPrivate.h"

#include "shell/ParamStore.h"

#include "common/Error.h"

namespace nv {

qint16 Card::Private::freeFileNumber() const
{
    // Returns the lowest positive number not already in defFiles. With 1 and 2 open the answer is
    // 3; with 1 and 3 open it is 2.
    qint16 n = 1;
    while (defFiles.count(n))
        ++n;
    return n;
}

DefinitionsFile &Card::Private::defFile(qint16 fileId)
{
    auto it = defFiles.find(fileId);
    // An id that is not open raises the bad-file-number Error. Both readers and writers go through
    // this lookup.
    if (it == defFiles.end())
        throw Error(err::BadFileNameOrNumber, QStringLiteral("Bad file name or number"));
    return *it->second;
}

void Card::Private::writeDefLine(qint16 fileId, const QString &section, const QString &key, const QString &value)
{
    DefinitionsFile &f = defFile(fileId);
    // Writing needs a file that was opened for writing; readDefValue refuses a file opened for
    // writing.
    if (!f.isForWriting())
        throw Error(err::BadFileMode, QStringLiteral("Bad file mode"));
    f.write(section, key, value);
}

QString Card::Private::readDefValue(qint16 fileId, const QString &section, const QString &key)
{
    const DefinitionsFile &f = defFile(fileId);
    if (f.isForWriting())
        throw Error(err::BadFileMode, QStringLiteral("Bad file mode"));
    return f.value(section, key);
}

void Card::SetGetFileParams(quint8 pAction, const QString &pFileName)
{
    // The number is chosen before opening, so it cannot clash with a definitions file that is
    // already open.
    const qint16 number = d_->freeFileNumber();
    auto file = std::make_unique<DefinitionsFile>();
    // An action that is neither WriteToFile nor ReadFromFile leaves the default-constructed file
    // registered.
    if (pAction == WriteToFile)
        *file = DefinitionsFile::openForWriting(pFileName);
    else if (pAction == ReadFromFile)
        *file = DefinitionsFile::openForReading(pFileName);
    DefinitionsFile &opened = *file;
    // The file is registered before SetGetRegParams runs, because the settings table reaches it
    // only by this number, through defFile.
    d_->defFiles[number] = std::move(file);
    // The file is closed whatever happens, so a failed run never keeps it
    // from being opened again.
    struct Closer {
        Private &d;
        qint16 n;
        ~Closer() { d.defFiles.erase(n); }
    } closer{*d_, number};
    // close runs only when the table finishes without throwing. On an exception, Closer still
    // erases the entry.
    SetGetRegParams(pAction, number);
    opened.close();
}

QString Card::GetDefFileName(bool save)
{
    FileDialogRequest r;
    r.save = save;
    r.flags = save ? 2 : 4;
    r.filter = QStringLiteral("All Files (*.*)|*.*|Norvak Definitions (*.nds)|*.nds");
    // The dialog starts on the definitions filter, the second pair of the filter string. A
    // cancelled or failing dialog gives an empty name, and the callers treat that as doing
    // nothing.
    r.filterIndex = 2;
    try {
        const std::optional<QString> chosen = d_->ui->fileDialog(r);
        return chosen ? *chosen : QString();
    } catch (...) {
        return QString();
    }
}

void Card::cmdSaveToFile_Click()
{
    const QString name = GetDefFileName(true);
    if (!name.isEmpty())
        SetGetFileParams(WriteToFile, name);
}

void Card::cmdGetFromFile_Click()
{
    const QString name = GetDefFileName(false);
    if (!name.isEmpty())
        SetGetFileParams(ReadFromFile, name);
}

} // namespace nv
