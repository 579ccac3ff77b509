#pragma once
// A shipping log to test or measure on: made current in a folder the way
// "איתחול מערכת" makes it, and filled with carriers and documents field by
// field. No test framework here, so the benchmarks share it too.

#include "LogRowsOf.h"
#include "common/UiSeam.h"
#include "localdb/LogFile.h"
#include "platform/LocalDb.h"

#include <QList>
#include <QPair>
#include <QTemporaryDir>
#include <QVariant>

namespace nv::test {

// Field values in the order they are set; a later one overrides an earlier,
// an invalid QVariant stores Null.
using Fields = QList<QPair<QString, QVariant>>;

// The current log (City and IsDefault included) in `folder`; empty after a
// failure, which `ui` was told of.
inline QString makeLog(const QString &folder, UiSeam &ui)
{
    return localdb::UpgradeDB(localdb::CheckCreateDB(folder, ui), ui);
}

// A new row of the open table: `defaults`, then `fields` over them.
inline void addRecord(db::Recordset &r, const Fields &defaults, const Fields &fields)
{
    r.addNew();
    for (const auto &f : defaults)
        r.setValue(f.first, f.second);
    for (const auto &f : fields)
        r.setValue(f.first, f.second);
    r.update();
}

// A document of carrier 3, type 8, ready to send.
inline const Fields ReadyDocument = {{QStringLiteral("WizFileID"), 8},
                                     {QStringLiteral("TrnspCode"), 3},
                                     {QStringLiteral("OKToSend"), true}};

inline void addDoc(db::Recordset &r, const Fields &fields) { addRecord(r, ReadyDocument, fields); }

inline void addDoc(const QString &log, const Fields &fields)
{
    db::Database d = db::Database::open(log);
    db::Recordset r = d.openRecordset(QStringLiteral("tDocs"));
    addDoc(r, fields);
}

// `count` documents in one transaction; document i (from 0) is `ReadyDocument`
// with `fields(i)` over it.
template <class F>
void addDocs(const QString &log, int count, F fields)
{
    db::Database d = db::Database::open(log);
    d.beginTrans();
    db::Recordset r = d.openRecordset(QStringLiteral("tDocs"));
    for (int i = 0; i < count; ++i)
        addDoc(r, fields(i));
    r.close();
    d.commitTrans();
}

inline void addCarrier(const QString &log, const Fields &fields)
{
    db::Database d = db::Database::open(log);
    db::Recordset r = d.openRecordset(QStringLiteral("tCarrier"));
    addRecord(r, {}, fields);
}

// A current log in a scratch folder of its own, gone with the object.
// `Seam` is what the log's routines report to (a scripted seam in the
// tests, a silent one in the benchmarks).
template <class Seam>
struct ScratchLog {
    QTemporaryDir dir;
    Seam ui;
    QString log = makeLog(dir.path(), ui);

    QString file(const QString &name) const { return dir.filePath(name); }
};

} // namespace nv::test
