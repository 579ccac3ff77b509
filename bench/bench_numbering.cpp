// Numbering 10,000 documents one after the other, as a day of label runs
// does, into a log that already holds 10,000 and 1,000,000 numbered
// documents of the same carrier, against a bare SQLite loop issuing the same
// numbers with the original query of both maxima ("Select Max(UPSNum),
// Max(ToUPSNum) ... Where TrnspCode = ...") on a copy of the same log. Each
// side starts from a fresh copy of the log, built once and kept in the build
// folder. A run numbers the first PerRun of the day's documents (each
// number costs a durable commit, and three runs of all 10,000 on each side
// take many minutes); the bare loop reads the whole carrier for every
// number, so on the large log it numbers the first 100. The counters compare
// the time per document. Medians of three runs.
//
// Counters: "x_sqlite" is the desk's time per document over the loop's
// (target on the large log: at most 0.6); "ms_per_doc" the desk's.

#include "BenchSupport.h"
#include "localdb/Numbering.h"
#include "platform/FileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

namespace {

constexpr int NewDocuments = 10000;
constexpr int FirstNumber = 500000;
constexpr int Runs = 3;
constexpr int PerRun = 1000;

struct Statement {
    sqlite3_stmt *st = nullptr;
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &st, nullptr); }
    ~Statement() { sqlite3_finalize(st); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
};

// `existing` documents numbered from FirstNumber and the day's new ones, all
// of carrier 1, written in one transaction straight through SQLite: a
// million rows through the record set would take minutes.
void fillLog(const QString &log, int existing)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(nv::fs::nativePath(log)).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN; INSERT INTO tCarrier (TrnspCode, TrnspName, FromShipNum) VALUES (1, 'שליחויות', 500000)",
                 nullptr, nullptr, nullptr);
    {
        Statement add(db, "INSERT INTO tDocs (WizFileID, Reference1, TrnspCode, Packs, UPSNum, ToUPSNum, UPSCode, OKToSend)"
                          " VALUES (8, ?1, 1, ?2, ?3, ?3, ?4, ?5)");
        for (int i = 0; i < existing + NewDocuments; ++i) {
            const bool old = i < existing;
            const QByteArray code = QByteArray::number(FirstNumber + i) + "-01";
            sqlite3_bind_int(add.st, 1, old ? 1000000 + i : 1 + i - existing);
            sqlite3_bind_int(add.st, 2, 1 + i % 3);
            if (old) {
                sqlite3_bind_double(add.st, 3, FirstNumber + i);
                sqlite3_bind_text(add.st, 4, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(add.st, 3);
                sqlite3_bind_null(add.st, 4);
            }
            sqlite3_bind_int(add.st, 5, old);
            sqlite3_step(add.st);
            sqlite3_reset(add.st);
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The log of `existing` documents, made once and kept beside the benchmark.
QString cachedLog(int existing)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-cache/numbering-%1").arg(existing);
    const QString log = folder + QStringLiteral("/nvship.ndb");
    if (QFile::exists(log))
        return log;
    QDir().mkpath(folder);
    nv::bench::SilentUi ui;
    const QString made = nv::test::makeLog(folder, ui);
    fillLog(made, existing);
    return log;
}

// A fresh copy of the cached log, gone with the object.
struct LogCopy {
    QTemporaryDir dir;
    QString log = dir.filePath(QStringLiteral("nvship.ndb"));
    explicit LogCopy(const QString &from) { QFile::copy(from, log); }
};

// Per document what the desk did before: open the file, read the
// document's carrier, then under a write lock the carrier's range start and
// both maxima in one query, read the document and write its number.
void bareNumber(sqlite3 *db, int ref)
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
    Statement doc(db, "SELECT Packs FROM tDocs WHERE WizFileID = 8 AND Reference1 = ?");
    sqlite3_bind_int(doc.st, 1, ref);
    sqlite3_step(doc.st);
    const int packs = sqlite3_column_int(doc.st, 0);
    Statement write(db, "UPDATE tDocs SET UPSNum = ?, UPSCode = ?, ToUPSNum = ?, PrintDate = ?, OKToSend = 1"
                        " WHERE WizFileID = 8 AND Reference1 = ?");
    const QByteArray code = QByteArray::number(qint64(next)) + "-01";
    sqlite3_bind_double(write.st, 1, next);
    sqlite3_bind_text(write.st, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(write.st, 3, next + packs - 1);
    sqlite3_bind_text(write.st, 4, "2026-12-08 10:00:00", -1, SQLITE_STATIC);
    sqlite3_bind_int(write.st, 5, ref);
    sqlite3_step(write.st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

double barePerDocument(const QString &cached, int documents)
{
    std::vector<double> runs;
    for (int i = 0; i < Runs; ++i) {
        LogCopy copy(cached);
        const QByteArray file = QFile::encodeName(copy.log);
        runs.push_back(nv::bench::medianSeconds(1, [&] {
            for (int ref = 1; ref <= documents; ++ref) {
                sqlite3 *db = nullptr;
                sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
                bareNumber(db, ref);
                sqlite3_close(db);
            }
        }) / documents);
    }
    return nv::bench::median(runs);
}

double deskPerDocument(const QString &cached)
{
    std::vector<double> runs;
    nv::bench::SilentUi ui;
    for (int i = 0; i < Runs; ++i) {
        LogCopy copy(cached);
        runs.push_back(nv::bench::medianSeconds(1, [&] {
            for (int ref = 1; ref <= PerRun; ++ref)
                nv::localdb::UpdateShipNum(copy.log, QString::number(ref), 8, ui);
        }) / PerRun);
    }
    return nv::bench::median(runs);
}

double smallLogPerDocument = 0;

void numbering(benchmark::State &state, int existing, int bareDocuments)
{
    const QString cached = cachedLog(existing);
    double desk = 0, bare = 0;
    for (auto _ : state) {
        desk = deskPerDocument(cached);
        bare = barePerDocument(cached, bareDocuments);
    }
    state.counters["x_sqlite"] = desk / bare;
    state.counters["ms_per_doc"] = desk * 1e3;
    state.counters["sqlite_ms_per_doc"] = bare * 1e3;
    if (existing == 10000)
        smallLogPerDocument = desk;
    else if (smallLogPerDocument > 0)
        state.counters["x_small_log"] = desk / smallLogPerDocument;
    state.SetItemsProcessed(state.iterations() * Runs * PerRun);
}

void BM_NumberingIntoLogOf10000(benchmark::State &state) { numbering(state, 10000, PerRun); }
BENCHMARK(BM_NumberingIntoLogOf10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NumberingIntoLogOf1000000(benchmark::State &state) { numbering(state, 1000000, 100); }
BENCHMARK(BM_NumberingIntoLogOf1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
