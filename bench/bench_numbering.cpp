// Numbering 10,000 documents one after the other, as a day of label runs
// does, against a bare SQLite loop doing the same reads and writes on the
// same kind of file. The counter "x_sqlite" is the desk's time over the
// loop's.

#include "BenchSupport.h"
#include "localdb/LogFile.h"
#include "localdb/Numbering.h"
#include "localdb/Schema.h"
#include "platform/FileSystem.h"
#include "platform/LocalDb.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int Documents = 10000;

struct NumberingLog {
    QTemporaryDir dir;
    QString path;
    NumberingLog()
    {
        nv::bench::SilentUi ui;
        path = nv::localdb::UpgradeDB(nv::localdb::CheckCreateDB(dir.path(), ui), ui);
        nv::db::Database d = nv::db::Database::open(path);
        d.beginTrans();
        nv::db::Recordset c = d.openRecordset(QStringLiteral("tCarrier"));
        c.addNew();
        c.setValue(QStringLiteral("TrnspCode"), 1);
        c.setValue(QStringLiteral("TrnspName"), QStringLiteral("שליחויות"));
        c.setValue(QStringLiteral("FromShipNum"), 500000);
        c.update();
        nv::db::Recordset r = d.openRecordset(QStringLiteral("tDocs"));
        for (int i = 1; i <= Documents; ++i) {
            r.addNew();
            r.setValue(QStringLiteral("WizFileID"), 8);
            r.setValue(QStringLiteral("Reference1"), i);
            r.setValue(QStringLiteral("TrnspCode"), 1);
            r.setValue(QStringLiteral("Packs"), 1 + i % 3);
            r.update();
        }
        r.close();
        d.commitTrans();
    }
};

double deskSeconds()
{
    NumberingLog log;
    nv::bench::SilentUi ui;
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= Documents; ++i)
        nv::localdb::UpdateShipNum(log.path, QString::number(i), 8, ui);
    return t.nsecsElapsed() / 1e9;
}

struct Statement {
    sqlite3_stmt *st = nullptr;
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &st, nullptr); }
    ~Statement() { sqlite3_finalize(st); }
};

// Per document what the desk does: open the file, read the document's
// carrier, then under a write lock the carrier's range start and the
// highest number issued, read the document and write its number.
void bareNumber(const QByteArray &file, int ref)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    {
        Statement carrier(db, "SELECT TrnspCode FROM tDocs WHERE WizFileID = 8 AND Reference1 = ?");
        sqlite3_bind_int(carrier.st, 1, ref);
        sqlite3_step(carrier.st);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        Statement from(db, "SELECT FromShipNum FROM tCarrier WHERE TrnspCode = 1");
        sqlite3_step(from.st);
        Statement top(db, "SELECT Max(UPSNum), Max(ToUPSNum) FROM tDocs WHERE TrnspCode = 1");
        sqlite3_step(top.st);
        const double highest = std::max(sqlite3_column_double(top.st, 0), sqlite3_column_double(top.st, 1));
        const double next = highest == 0 ? sqlite3_column_double(from.st, 0) : highest + 1;
        Statement doc(db, "SELECT * FROM tDocs WHERE WizFileID = 8 AND Reference1 = ?");
        sqlite3_bind_int(doc.st, 1, ref);
        sqlite3_step(doc.st);
        Statement write(db, "UPDATE tDocs SET UPSNum = ?, UPSCode = ?, ToUPSNum = ?, PrintDate = ?, OKToSend = 1"
                            " WHERE WizFileID = 8 AND Reference1 = ?");
        const QByteArray code = QByteArray::number(qint64(next)) + "-01";
        sqlite3_bind_double(write.st, 1, next);
        sqlite3_bind_text(write.st, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(write.st, 3, next + 1 + ref % 3 - 1);
        sqlite3_bind_text(write.st, 4, "2026-12-07 10:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_int(write.st, 5, ref);
        sqlite3_step(write.st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

double bareSeconds()
{
    NumberingLog log;
    const QByteArray file = QFile::encodeName(nv::fs::nativePath(log.path));
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= Documents; ++i)
        bareNumber(file, i);
    return t.nsecsElapsed() / 1e9;
}

void BM_Numbering10000Documents(benchmark::State &state)
{
    const double reference = bareSeconds();
    double desk = 0;
    for (auto _ : state)
        desk += deskSeconds(); // the log's set-up is not timed
    state.SetIterationTime(desk / state.iterations());
    state.counters["x_sqlite"] = desk / state.iterations() / reference;
    state.counters["sqlite_s"] = reference;
    state.SetItemsProcessed(state.iterations() * Documents);
}
BENCHMARK(BM_Numbering10000Documents)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace
