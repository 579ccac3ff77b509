#pragma once
// One end-of-day dispatch per shipping log at a time. The lock is a row in
// the log itself (table tDispatchLock), so it holds between the processes
// and the machines that share the log's folder, the same way the log's own
// writes do. File numbers are taken while it is held, so two dispatches can
// never give out the same file number or mail the same documents.

#include "platform/LocalDb.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace nv::dispatch {

class DispatchLock {
public:
    // Takes the lock, or throws nv::Error: another desk holds it (the
    // message names the desk and when it began), or the log cannot be
    // written (the message names the log and the reason). Either way
    // nothing was changed.
    explicit DispatchLock(const QString &logPath);
    DispatchLock(const DispatchLock &) = delete;
    DispatchLock &operator=(const DispatchLock &) = delete;
    // Releases the lock; a desk killed before this is told apart by its
    // process (on its own machine) or by its silence (elsewhere).
    ~DispatchLock();

    // Tells other desks that this run still works: a lock whose holder on
    // another machine has been silent for StaleAfterMinutes may be taken.
    void beat();
    static constexpr int StaleAfterMinutes = 10;

private:
    void ownRow(const std::function<void(db::Recordset &)> &change) const;
    QString logPath_;
    QDateTime started_;
    QString token_; // this run's own, among this process's runs
};

} // namespace nv::dispatch
