// Definitions files (".nds") as the desk reads them: the bytes go to a file
// and the panel loads it through SetGetFileParams, the same way the "load
// from file" command does. A file may be refused (a value a control cannot
// take is an nv::Error); anything else escaping, a crash or a hang is a fault.
//
// A file that loads whole is then saved and loaded again: what the desk
// wrote itself must load without a complaint and give the same panel.

#include "FuzzSupport.h"
#include "platform/SettingsStore.h"
#include "shell/Card.h"
#include "shell/ParamStore.h"
#include "shell/ScriptedSeam.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QTemporaryDir>

using namespace nv;

namespace {

struct Desk {
    ScriptedSeam seam;
    MemorySettingsStore store;
    Card *card = nullptr;
    QTemporaryDir dir;
    QString input = dir.filePath(QStringLiteral("input.nds")), saved = dir.filePath(QStringLiteral("saved.nds")),
            blank = dir.filePath(QStringLiteral("blank.nds"));
};

Desk *desk = nullptr;

void writeFile(const QString &path, const char *data, qsizetype size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data, size) != size) {
        std::fprintf(stderr, "fuzz_definitions: cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

// Every setting row as the panel holds it now.
QStringList panelState()
{
    QStringList state;
    for (const SettingRow &row : SettingRows())
        state.append(desk->card->control(row.control).get(row.type));
    return state;
}

// A value the code page cannot hold is written as "?" by design; such a
// row cannot come back as it was.
bool survivesCodePage(const QString &s)
{
    return fromWindows1255(toWindows1255(s)) == s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_definitions";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives as long as the process, as the desk's host does
    desk = new Desk;
    if (!desk->dir.isValid())
        std::abort();
    writeFile(desk->blank, "", 0);
    desk->card = new Card(nullptr, CardServices{&desk->seam, &desk->store});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Card &card = *desk->card;
    // Each input starts from the same panel, so a finding replays alone.
    card.SetGetFileParams(ReadFromFile, desk->blank);
    card.panel().dtFromDate1->setDate(QDate(2020, 1, 1));
    card.panel().dtToDate1->setDate(QDate(2020, 1, 31));

    writeFile(desk->input, reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        card.SetGetFileParams(ReadFromFile, desk->input);
    } catch (const Error &) {
        return 0; // refused: the desk says why and the clerk fixes the file
    }
    const QStringList loaded = panelState();

    card.SetGetFileParams(WriteToFile, desk->saved);
    card.SetGetFileParams(ReadFromFile, desk->blank);
    try {
        card.SetGetFileParams(ReadFromFile, desk->saved);
    } catch (const Error &e) {
        fuzz::broken("a definitions file the desk wrote loads again",
                     QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size)), e.description());
    }
    const QStringList reloaded = panelState();
    const QList<SettingRow> &rows = SettingRows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A list with nothing selected writes no line, and a missing line
        // selects the first entry.
        if (rows[i].type == ObjType::ListIndex && loaded[i] == QLatin1String("-1"))
            continue;
        if (loaded[i] != reloaded[i] && survivesCodePage(loaded[i]))
            fuzz::broken(qPrintable(QStringLiteral("saving and loading keeps %1").arg(rows[i].key)), loaded[i],
                         reloaded[i]);
    }
    return 0;
}
