#pragma once
// The print run of one document's labels: the document is numbered, its
// label page and barcode pictures are written into the temporary folder, and
// the labels go to the chosen printer, which is the user's default for the
// length of the print.
//
// The page, its pictures and the PDF keep their fixed names, which hosts
// and viewers rely on; so a run holds the temporary folder's label lock for
// its whole length, and a second run on the same folder (another window,
// another desk sharing TEMP) waits for it instead of writing over its files.

#include "common/UiSeam.h"
#include "labels/LabelPage.h"
#include "labels/LabelStock.h"
#include "platform/FileLock.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace nv::labels {

// What a run reads from the panel, once, when it starts.
struct LabelRunSettings {
    QString logPath;                // PermDBFile
    QString reference;              // txtInvNum
    std::optional<qint16> docType;  // cmbDocType's code; none chosen is an error
    qint16 labelFormat = -1;        // cmbLabelFormat's index
    bool showSender = false;        // chkSenderDetails checked
    bool showBarcode = false;       // chkShowBarcode checked
    bool printAtOnce = false;       // chkAutoPrint checked: no viewer asks first
    QString printer;                // cmbPrinter's choice; empty for none
    QString notedDefault;           // WinDefPrinter
    LabelPanel panel;
    LabelStock stock = LabelStock::Inch4x6; // the label design tab's stock
    QStringList zplPrinters;        // Params "ZplPrinters": queues sent ZPL
    // How long a run waits for another run's hold on the temporary folder.
    int lockWaitSeconds = 30;
};

// The temporary folder's label lock ("nvprint1.lock" beside the page),
// taken for as long as the object lives. Waits at most `waitSeconds` for
// another run to end, telling `status` so; then an nv::Error naming the run
// that holds it.
class WorkFilesLock {
public:
    WorkFilesLock(const QString &tempFolder, int waitSeconds, const Progress &status);

private:
    fs::FileLock lock_;
};

class LabelRun {
public:
    LabelRun(LabelRunSettings settings, UiSeam &ui, Progress status);
    // The whole run; every failure is an nv::Error for the panel to show.
    void run();

private:
    void print(const QString &pagePath);
    void say(const QString &text) const;

    LabelRunSettings s_;
    UiSeam &ui_;
    Progress status_;
};

// The labels' PDF beside their page (nvprint1.htm -> nvprint1.pdf).
QString LabelPdfFor(const QString &pagePath);

// Returns once the wall clock has crossed n whole-second boundaries; the
// panel neither repaints nor reacts meanwhile.
void WaitSeconds(qint16 n);

} // namespace nv::labels
