#include "dispatch/DispatchLock.h"

#include "common/Error.h"
#include "dispatch/Dispatch.h"
#include "localdb/LogFile.h"
#include "platform/LocalDb.h"
#include "platform/Transaction.h"
#include "platform/Process.h"

#include <QSet>
#include <QUuid>
#include <mutex>

namespace nv::dispatch {

namespace {

const QString LockTable = QStringLiteral("tDispatchLock");

// The runs of this process that hold a lock now. A row of this process
// whose token is not among them was left by a run that could not remove it
// (its log went read-only, say), and must not lock the desk out until it
// restarts; one that is among them belongs to another desk in this process.
std::mutex liveMutex;
QSet<QString> liveTokens;

bool isLive(const QString &token)
{
    std::lock_guard<std::mutex> g(liveMutex);
    return liveTokens.contains(token);
}

db::TableDef lockTable()
{
    using db::FieldType;
    db::TableDef t;
    t.name = LockTable;
    t.fields = {{QStringLiteral("Desk"), FieldType::Text, 200, false},
                {QStringLiteral("Host"), FieldType::Text, 200, false},
                {QStringLiteral("Pid"), FieldType::Long, 0, false},
                {QStringLiteral("Token"), FieldType::Text, 40, false},
                {QStringLiteral("Started"), FieldType::Date, 0, false},
                {QStringLiteral("Beat"), FieldType::Date, 0, false}};
    return t;
}

// Logs made before the lock existed get its table the first time. Looked
// for first: a server spoils the whole transaction on a refused statement.
void ensureLockTable(db::Database &d)
{
    if (d.tableNames().contains(LockTable, Qt::CaseInsensitive))
        return;
    try {
        d.appendTable(lockTable());
    } catch (const Error &e) {
        if (e.number() != err::TableExists)
            throw;
    }
}

// A holder on this machine is alive exactly while its process runs; one on
// another machine while it keeps beating.
bool holderIsGone(const db::Recordset &r)
{
    if (r.value(QStringLiteral("Host")).toString() == proc::hostName()) {
        const qint64 pid = r.value(QStringLiteral("Pid")).toLongLong();
        // This process's own number: one of its runs, or a killed desk's
        // row whose number came round again.
        if (pid == proc::processId())
            return !isLive(r.value(QStringLiteral("Token")).toString());
        return !proc::isRunning(pid);
    }
    const QDateTime beat = r.value(QStringLiteral("Beat")).toDateTime();
    return !beat.isValid() || beat.secsTo(QDateTime::currentDateTime()) > DispatchLock::StaleAfterMinutes * 60;
}

Error heldBy(const QString &logPath, const db::Recordset &r)
{
    return Error(err::PermissionDenied,
                 QStringLiteral("בניית הקבצים להעברה כבר פועלת ביומן המשלוחים %1 בעמדה %2 מאז %3. "
                                "לא נבנו ולא נשלחו קבצים; יש לנסות שוב לאחר שתסתיים.")
                     .arg(localdb::LogName(logPath), r.value(QStringLiteral("Desk")).toString(),
                          r.value(QStringLiteral("Started")).toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
}

} // namespace

DispatchLock::DispatchLock(const QString &logPath)
    : logPath_(logPath), started_(QDateTime::currentDateTime()), token_(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    try {
        db::Database d = db::Database::open(logPath);
        db::Transaction tx(d);
        ensureLockTable(d);
        db::Recordset r = d.openRecordset(QStringLiteral("Select * From ") + LockTable, db::RecordsetType::Dynaset);
        for (; !r.eof(); r.moveNext()) {
            if (!holderIsGone(r))
                throw heldBy(logPath, r);
            r.remove();
        }
        r.addNew();
        r.setValue(QStringLiteral("Desk"), proc::deskName());
        r.setValue(QStringLiteral("Host"), proc::hostName());
        r.setValue(QStringLiteral("Pid"), proc::processId());
        r.setValue(QStringLiteral("Token"), token_);
        r.setValue(QStringLiteral("Started"), started_);
        r.setValue(QStringLiteral("Beat"), started_);
        r.update();
        r.close();
        tx.commit();
    } catch (const Error &e) {
        if (e.number() == err::PermissionDenied)
            throw;
        throw LogWriteError(logPath, e);
    }
    std::lock_guard<std::mutex> g(liveMutex);
    liveTokens.insert(token_);
}

// Applies `change` to this run's own row, in a write transaction of its
// own. Failures are passed over: the row only ever speaks for a run that
// is still at work, and other desks tell a gone one apart by its process
// or its silence.
void DispatchLock::ownRow(const std::function<void(db::Recordset &)> &change) const
{
    try {
        db::Database d = db::Database::open(logPath_);
        db::Transaction tx(d);
        db::Recordset r = d.openRecordset(QStringLiteral("Select * From ") + LockTable, db::RecordsetType::Dynaset);
        for (; !r.eof(); r.moveNext())
            if (r.value(QStringLiteral("Token")).toString() == token_)
                change(r);
        r.close();
        tx.commit();
    } catch (...) {
    }
}

DispatchLock::~DispatchLock()
{
    {
        std::lock_guard<std::mutex> g(liveMutex);
        liveTokens.remove(token_);
    }
    ownRow([](db::Recordset &r) { r.remove(); });
}

void DispatchLock::beat()
{
    ownRow([](db::Recordset &r) {
        r.edit();
        r.setValue(QStringLiteral("Beat"), QDateTime::currentDateTime());
        r.update();
    });
}

} // namespace nv::dispatch
