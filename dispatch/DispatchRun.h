#pragma once
// The end-of-day dispatch run: for every carrier its file (HTML or CSV
// manifest, or the transfer file), mailed to the carrier, and the file's
// documents marked as sent under the carrier's next file number.
//
// Whatever can fail is done before the mail leaves, since a mail cannot be
// taken back: the file is built whole, the marks are written in a
// transaction that stays open, a journal entry is flushed beside the log;
// then the mail, then the commit. One run per log at a time.

#include "common/UiSeam.h"
#include "dispatch/Dispatch.h"
#include "platform/Mail.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace nv::dispatch {

// What the run reads from the panel, once, when it starts.
struct DispatchSettings {
    QString logFolder;                 // txtDBLocation
    FileType fileType = FileType::Html; // cmbFileType
    std::optional<qint16> onlyCarrier; // chkUseCarrier ticked with a carrier chosen
    bool withDriverTitle = false;      // chkDriverTitle
    bool emailOK = false;              // chkEmailOK
    QString suppCode;                  // txtSuppCode: the file name's supplier code when a carrier has none
    QString fontSize;                  // txtFontSize
    localdb::FileFilter filter;
    mail::Transport transport;
};

// What the run needs of the desk while it works.
struct DispatchHooks {
    std::function<void(const QString &)> status; // Message1
    Progress progress;
    std::function<void()> letEventsRun;
    std::function<bool()> stopRequested;
};

class DispatchRun {
public:
    DispatchRun(DispatchSettings settings, UiSeam &ui, DispatchHooks hooks);
    // The whole run. Failures that end it are nv::Error for the caller to
    // show; a carrier's own failure is shown here and leaves it out.
    void run();
    // The log the run worked on; empty until found, or when it could not
    // be made (already reported).
    const QString &logPath() const { return log_; }

private:
    // Where this run's mail goes, as the clerk is told: "בשרת הדואר ..." or
    // "בתיקיית הדואר היוצא ...".
    QString mailPlace() const;
    enum class Step { Done, NotDispatched, EndRun };
    Step carrier(const CarrierRow &c);
    BuildResult build(const CarrierRow &c, const QString &path, qint32 fileNum);
    Step handOver(const CarrierRow &c, const QString &path, qint32 fileNum, const QList<DocKey> &docs);
    Step mailAndMark(const CarrierRow &c, const QString &path, qint32 fileNum, const QList<qint32> &docIds);
    bool mailed(const CarrierRow &c, const QString &path);
    void settleLeftOverMail();
    QString folderOf(const CarrierRow &c) const;
    void leaveOut(const QString &file);
    void fault(const QString &text, const QString &title);
    Step afterFault(const Error &e) const;
    void say(const QString &text) const;
    void closing();

    DispatchSettings s_;
    UiSeam &ui_;
    DispatchHooks hooks_;
    QString log_;
    QStringList undispatched_;
    QStringList clashes_;
    // The files written so far in this run (by place), and their carrier.
    QHash<QString, QString> written_;
};

// A carrier as the clerk knows it: its name, else its code.
QString CarrierLabel(const CarrierRow &c);

// One carrier's file of `type` at `path`, built as the panel's settings
// say: the HTML manifest (titled `trnspName`), the CSV manifest, or the
// transfer file under `fileNum` with `suppCode` in its frame records.
BuildResult BuildCarrierFile(FileType type, const DispatchSettings &s, const DispatchHooks &h, const QString &path,
                             const QString &logPath, qint16 trnspCode, const QString &trnspName, qint32 fileNum,
                             const QString &suppCode);

} // namespace nv::dispatch
