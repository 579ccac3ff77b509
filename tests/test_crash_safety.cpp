// A numbering desk killed (SIGKILL) at random moments, again and again, on
// one shipping log: after every kill the log is whole, no consignment number
// is held by two documents, no parcel span overlaps another, and a last run
// to the end leaves every document numbered without a gap.

#include "LabelDesk.h"
#include "platform/FileSystem.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <sqlite3.h>
#include <vector>

using namespace nv;
using namespace nv::test;

namespace {

constexpr int Documents = 300;
constexpr int Kills = 50;
constexpr int FirstNumber = 70000;

// Read-write, as the next desk opens it: a killed writer's journal is
// rolled back on the way in.
QString integrity(const QString &path)
{
    sqlite3 *db = nullptr;
    QString result;
    if (sqlite3_open_v2(QFile::encodeName(fs::nativePath(path)).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    if (result.isEmpty())
        result = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    return result;
}

struct Span {
    qint64 from, to;
    QString code;
};

// The numbered documents' spans, in number order.
std::vector<Span> spans(const QString &log)
{
    db::Database d = db::Database::open(log);
    db::Recordset r = d.openRecordset(QStringLiteral("Select UPSNum, ToUPSNum, UPSCode From tDocs Where UPSNum > 0"),
                                      db::RecordsetType::Snapshot);
    std::vector<Span> out;
    for (; !r.eof(); r.moveNext())
        out.push_back({qint64(r.value(QStringLiteral("UPSNum")).toDouble()), qint64(r.value(QStringLiteral("ToUPSNum")).toDouble()),
                       r.value(QStringLiteral("UPSCode")).toString()});
    std::sort(out.begin(), out.end(), [](const Span &a, const Span &b) { return a.from < b.from; });
    return out;
}

// Empty when every span is its document's own and the code matches it.
QString spanProblem(const std::vector<Span> &s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i].to < s[i].from || s[i].code != QStringLiteral("%1-01").arg(s[i].from))
            return QStringLiteral("document numbered %1 has span to %2 and code %3").arg(s[i].from).arg(s[i].to).arg(s[i].code);
        if (i > 0 && s[i].from <= s[i - 1].to)
            return QStringLiteral("numbers %1 and %2 overlap").arg(s[i - 1].from).arg(s[i].from);
    }
    return QString();
}

struct Killed : LabelDesk {
    void SetUp() override
    {
        LabelDesk::SetUp();
        carrier(8, FirstNumber);
        db::Database d = db::Database::open(log);
        d.beginTrans();
        db::Recordset r = d.openRecordset(QStringLiteral("tDocs"));
        for (int ref = 1; ref <= Documents; ++ref) {
            r.addNew();
            r.setValue(QStringLiteral("WizFileID"), 8);
            r.setValue(QStringLiteral("Reference1"), ref);
            r.setValue(QStringLiteral("TrnspCode"), 8);
            r.setValue(QStringLiteral("Packs"), 1 + ref % 3);
            r.update();
        }
        r.close();
        d.commitTrans();
    }
    QString worker() const
    {
        return QStringLiteral(NVSHIP_BIN).section(QLatin1Char('/'), 0, -3) + QStringLiteral("/tests/numbering_worker");
    }
};

TEST_F(Killed, NumberingKilledAtRandomNeverIssuesANumberTwice)
{
    QRandomGenerator random(20261207);
    int killedMidRun = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        QProcess p;
        p.start(worker(), {log, QStringLiteral("1"), QString::number(Documents)});
        ASSERT_TRUE(p.waitForStarted());
        QThread::msleep(random.bounded(5, 120));
        if (p.state() == QProcess::Running) {
            ::kill(pid_t(p.processId()), SIGKILL);
            ++killedMidRun;
        }
        p.waitForFinished();
        ASSERT_EQ(integrity(log), QStringLiteral("ok")) << "after kill " << kill;
        const QString problem = spanProblem(spans(log));
        ASSERT_TRUE(problem.isEmpty()) << "after kill " << kill << ": " << problem.toStdString();
    }
    EXPECT_GT(killedMidRun, Kills / 2) << "most kills must land while numbering runs";

    QProcess last;
    last.start(worker(), {log, QStringLiteral("1"), QString::number(Documents)});
    ASSERT_TRUE(last.waitForFinished(120000));
    ASSERT_EQ(last.exitCode(), 0) << last.readAllStandardError().toStdString();
    const std::vector<Span> all = spans(log);
    ASSERT_EQ(int(all.size()), Documents);
    EXPECT_TRUE(spanProblem(all).isEmpty());
    EXPECT_EQ(all.front().from, FirstNumber);
    for (size_t i = 1; i < all.size(); ++i)
        ASSERT_EQ(all[i].from, all[i - 1].to + 1) << "a gap after " << all[i - 1].to;
}

} // namespace
