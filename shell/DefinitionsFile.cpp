// Definitions files (".nds"): the panel's settings as "Params.Key = value"
// lines, windows-1255 with CR LF, for moving a desk's set-up between users.

#include "shell/DefinitionsFile.h"
#include "shell/ParamStore.h"

namespace nv {

namespace {

// Blanks only, as the original Trim: a tab is part of the value.
QString trimBlanks(const QString &s)
{
    int b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

} // namespace

qint16 Card::freeFileNumber() const
{
    qint16 n = 1;
    while (defFiles_.count(n))
        ++n;
    return n;
}

Card::DefFile &Card::defFile(qint16 fileId)
{
    auto it = defFiles_.find(fileId);
    if (it == defFiles_.end())
        throw Error(52, QStringLiteral("Bad file name or number"));
    return *it->second;
}

void Card::writeDefLine(qint16 fileId, const QString &section, const QString &key, const QString &value)
{
    DefFile &f = defFile(fileId);
    if (!f.forOutput)
        throw Error(54, QStringLiteral("Bad file mode"));
    f.writer.writeLine(section + QLatin1Char('.') + key + QStringLiteral(" = ") + value);
}

QString Card::readDefValue(qint16 fileId, const QString &section, const QString &key)
{
    DefFile &f = defFile(fileId);
    if (f.forOutput)
        throw Error(54, QStringLiteral("Bad file mode"));
    const QString prefix = section + QLatin1Char('.') + key;
    for (const QString &line : f.lines) {
        if (!line.startsWith(prefix, Qt::CaseSensitive))
            continue;
        const int eq = line.indexOf(QLatin1Char('='), prefix.size());
        return eq < 0 ? QString() : trimBlanks(line.mid(eq + 1));
    }
    return QString();
}

void Card::SetGetFileParams(quint8 pAction, const QString &pFileName)
{
    const qint16 number = freeFileNumber();
    auto file = std::make_unique<DefFile>();
    if (pAction == WriteToFile) {
        file->forOutput = true;
        file->writer.open(pFileName);
    } else if (pAction == ReadFromFile) {
        file->lines = readTextLines(pFileName);
    }
    defFiles_[number] = std::move(file);
    // The file is closed whatever happens, so a failed run never keeps it
    // from being opened again.
    struct Closer {
        Card *card;
        qint16 n;
        ~Closer() { card->defFiles_.erase(n); }
    } closer{this, number};
    SetGetRegParams(pAction, number);
    DefFile &f = *defFiles_[number];
    if (f.forOutput)
        f.writer.close();
}

QString Card::GetDefFileName(bool save)
{
    FileDialogRequest r;
    r.save = save;
    r.flags = save ? 2 : 4;
    r.filter = QStringLiteral("All Files (*.*)|*.*|Norvak Definitions (*.nds)|*.nds");
    r.filterIndex = 2;
    try {
        const std::optional<QString> chosen = ui_->fileDialog(r);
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
