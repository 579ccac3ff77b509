#include "labels/DefaultPrinter.h"

#include "common/Error.h"
#include "labels/PrinterFunctions.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/SettingsStore.h"
#include "platform/TextFile.h"

#include <QFileInfo>
#include <optional>

namespace nv::labels {

namespace {

struct PrinterState {
    QString printer;
    QString host;
    qint64 pid = 0;

    bool ours() const { return host == proc::hostName() && pid == proc::processId(); }
    // A desk on another machine sharing the settings folder cannot be
    // asked; its file is left for it to clear.
    bool ownerGone() const { return host == proc::hostName() && !proc::isRunning(pid); }
};

std::optional<PrinterState> readState()
{
    const QString file = DefaultPrinterStateFile();
    if (!fs::fileExists(file))
        return std::nullopt;
    PrinterState s;
    try {
        for (const QString &line : readTextLines(file)) {
            const QString key = line.section(QLatin1Char('='), 0, 0);
            const QString value = line.section(QLatin1Char('='), 1);
            if (key == QLatin1String("Printer"))
                s.printer = value;
            else if (key == QLatin1String("Host"))
                s.host = value;
            else if (key == QLatin1String("Pid"))
                s.pid = value.toLongLong();
        }
    } catch (const Error &) {
        return std::nullopt;
    }
    if (s.printer.isEmpty())
        return std::nullopt;
    return s;
}

void writeState(const QString &printer)
{
    const QString text = QStringLiteral("Printer=%1\r\nHost=%2\r\nPid=%3\r\n").arg(printer, proc::hostName()).arg(proc::processId());
    const QString file = DefaultPrinterStateFile();
    const QString folder = QFileInfo(file).absolutePath();
    if (!fs::makeFolders(folder))
        throw Error(err::PathFileAccess, QStringLiteral("Cannot create the settings folder %1").arg(folder));
    fs::writeFileDurably(file, toWindows1255(text));
}

void removeState()
{
    try {
        fs::deleteFile(DefaultPrinterStateFile());
    } catch (const Error &) {
    }
}

} // namespace

QString DefaultPrinterStateFile()
{
    return QFileInfo(UserSettingsStore::fileFor(QStringLiteral("NVSHIP"))).absolutePath() + QStringLiteral("/default-printer.state");
}

QString NoteDefaultPrinterAtStart()
{
    if (const std::optional<PrinterState> left = readState()) {
        if (!left->ownerGone())
            return left->printer;
        try {
            SetDefPrinter(left->printer);
        } catch (const Error &) {
            // A printer that is gone cannot come back; the file would only
            // ask again at every start.
        }
        removeState();
    }
    return GetDefPrinter();
}

PrinterSwitch::PrinterSwitch(const QString &chosen, const QString &noted) : noted_(noted)
{
    if (chosen.isEmpty()) {
        target_ = GetDefPrinter();
        return;
    }
    // Recorded before the switch: a kill between the two must find it.
    // Another live desk's record already holds the printer to put back.
    const std::optional<PrinterState> left = readState();
    if (!noted_.isEmpty() && (!left || left->ownerGone() || left->ours())) {
        writeState(noted_);
        recorded_ = true;
    }
    try {
        SetDefPrinter(chosen);
    } catch (...) {
        if (recorded_)
            removeState(); // nothing was switched
        throw;
    }
    target_ = chosen;
}

PrinterSwitch::~PrinterSwitch()
{
    if (restored_)
        return;
    try {
        restore();
    } catch (...) {
        // A failed run must not leave every later print of the user on the
        // label printer; what the printing system refuses here is left to
        // the next start.
    }
}

void PrinterSwitch::restore()
{
    restored_ = true;
    if (!noted_.isEmpty())
        SetDefPrinter(noted_);
    if (recorded_) {
        if (const std::optional<PrinterState> s = readState(); s && s->ours())
            removeState();
    }
}

void ForgetOwnPrinterState()
{
    if (const std::optional<PrinterState> s = readState(); s && s->ours())
        removeState();
}

} // namespace nv::labels
