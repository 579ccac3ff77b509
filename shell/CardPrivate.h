#pragma once
// What the control keeps behind its public face: the panel, the seams it
// talks through, its module-level values and its open definitions files.
// Only the control's own files include this.

#include "common/UiSeam.h"
#include "shell/Card.h"
#include "shell/DefinitionsFile.h"
#include "shell/Panel.h"

#include <QHash>
#include <QVariant>
#include <map>

namespace nv {

namespace labels {
struct LabelPanel;
struct LabelRunSettings;
} // namespace labels
namespace localdb {
struct FileFilter;
}
namespace sbo {
struct ImportSettings;
}

struct Card::Private {
    Panel panel;
    std::unique_ptr<UiSeam> ownedUi;
    // The seam the desk talks through: the host's (or its own), with the
    // status line cleared whenever a refusal or fault is shown, so a
    // stopped command never leaves "working" on the line.
    std::unique_ptr<UiSeam> watchedUi;
    std::unique_ptr<SettingsStore> ownedSettings;
    UiSeam *ui = nullptr;
    SettingsStore *settings = nullptr;
    QHash<QString, std::function<void()>> commands;
    bool terminated = false;

    // Public data properties.
    qint32 pubITMLocation = 0;
    QString pubSearchBy;
    QVariant pubSearchValue;
    bool ftpIsRunning = false;

    // Module-level state.
    QString CompanyDir;
    QString ConnServer, ConnUID, ConnPWD, ConnDataBase;
    qint16 ConnType = 0;
    QString DBFolder, PermDBFile;
    QString WinDefPrinter;
    bool StopRequested = false;
    // Handed to the record windows by the commands that open them.
    QString EditRef;
    qint16 EditDocType = 0;
    QString SelectWhere;

    // Definitions files opened by SetGetFileParams, by their file number.
    std::map<qint16, std::unique_ptr<DefinitionsFile>> defFiles;
    qint16 freeFileNumber() const;
    DefinitionsFile &defFile(qint16 fileId);
    void writeDefLine(qint16 fileId, const QString &section, const QString &key, const QString &value);
    QString readDefValue(qint16 fileId, const QString &section, const QString &key);

    // The label run's readings of the panel and the module values.
    labels::LabelRunSettings labelRunSettings() const;
};

// What the runs read off the panel when they start.
localdb::FileFilter fileFilterOf(const Panel &p);
sbo::ImportSettings importSettingsOf(const Panel &p);
labels::LabelPanel labelPanelOf(const Panel &p);

} // namespace nv
