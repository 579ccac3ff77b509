// A shipping log on a PostgreSQL server that several desks share: made
// there by the desk, its password kept off the panel, the day dispatched
// with the mail journal in the server, and a log moved onto it and back.

#include "DispatchSupport.h"
#include "HostRun.h"
#include "LogServer.h"
#include "common/Titles.h"
#include "dispatch/MailJournal.h"
#include "localdb/LogCopy.h"
#include "localdb/Schema.h"
#include "platform/LogLocation.h"
#include "platform/TextFile.h"

using namespace nv;
using namespace nv::test;
using namespace Qt::StringLiterals;

namespace {

struct ServerDesk : DispatchDesk {
    LogServer server;
    QString logLocation() override { return server.location(); }
    QString outbox() const { return dir.filePath(u"outbox"_s); }
};

// Every row of the log's two tables as text, in key order.
QStringList rowsOf(const QString &log)
{
    QStringList rows;
    for (const char *sql : {"Select * From tCarrier Order By TrnspCode", "Select * From tDocs Order By DocID"})
        eachRow(log, QString::fromLatin1(sql), [&](const db::Recordset &r) {
            QStringList fields;
            for (int i = 0; i < r.fieldCount(); ++i)
                fields << r.fieldNames().at(i) + u'=' + (r.value(i).isValid() ? r.value(i).toString() : u"Null"_s);
            rows << fields.join(u'|');
        });
    return rows;
}

} // namespace

TEST_F(ServerDesk, TheDayRunsOnTheServerLogWithThePasswordOffThePanel)
{
    EXPECT_FALSE(panel().txtDBLocation->text().contains(u"secret"_s)) << panel().txtDBLocation->text().toStdString();
    EXPECT_TRUE(readBytes(dir.filePath(u"pgpass"_s)).trimmed().endsWith(":sa:secret"));
    EXPECT_TRUE(db::isServerLocation(log));

    ASSERT_TRUE(QDir().mkpath(outbox()));
    dispatching(3, u"UPS"_s, out, u"ups@carrier.example"_s);
    ready(3, 100, 2);
    mailTo(1, outbox());
    click("ExcelButt");
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 7}, {101, 7}})) << shown(desk.seam).toStdString();
    EXPECT_EQ(QDir(outbox()).entryList({u"*.eml"_s}).size(), 1);
    EXPECT_TRUE(dispatch::LeftOverMailEntries(log).isEmpty());

    // A desk killed between its mail and its marks left its entry in the
    // server, where the next desk, on any machine, finds it.
    ready(3, 102);
    QList<qint32> ids;
    eachRow(log, u"Select DocID From tDocs Where Reference1 = 102"_s, [&](const db::Recordset &r) { ids << r.value(0).toInt(); });
    dispatch::MailEntry e{3, u"UPS"_s, 8, outFile(u"nvprlog3.htm"_s), ids, QDateTime::currentDateTime().addSecs(-60), {}, {}};
    dispatch::WriteMailEntry(log, e);
    ASSERT_EQ(dispatch::LeftOverMailEntries(log).size(), 1);
    desk.seam.clear();
    desk.seam.answer(true);
    click("ExcelButt");
    EXPECT_TRUE(oneSaying(desk.seam, u"שימו לב"_s, {u"UPS"_s, u"8"_s}));
    EXPECT_EQ(marks().value(102), 8) << "marked on the clerk's word, not mailed again";
    EXPECT_EQ(QDir(outbox()).entryList({u"*.eml"_s}).size(), 1);
    EXPECT_TRUE(dispatch::LeftOverMailEntries(log).isEmpty());
}

TEST_F(ServerDesk, ALogCopiedToTheServerAndBackComparesEqualAndAFullLogIsNotOverwritten)
{
    const QString a = dir.filePath(u"a"_s), b = dir.filePath(u"b"_s);
    ASSERT_TRUE(QDir().mkpath(a) && QDir().mkpath(b));
    const QString fileLog = makeLog(a, desk.seam);
    addRow(fileLog, u"tCarrier"_s, {{"TrnspCode", 3}, {"TrnspName", u"שליחויות \"הצפון\""_s}, {"FromShipNum", 5000.0}, {"IsDefault", true}});
    addRows(fileLog, u"tDocs"_s, 30, [](int i) {
        return QVariantMap{{"WizFileID", 8}, {"Reference1", 100 + i}, {"TrnspCode", 3}, {"CustName", u"כהן 'ובניו' %1"_s.arg(i)},
                           {"Address1", u"הרצל 5\r\nתל אביב"_s}, {"UPSNum", 5000.0 + i}, {"DocTotal", 1234.5 + i},
                           {"PrintDate", QDateTime(QDate(2026, 12, 8), QTime(9, 30, i))}, {"OKToSend", i % 2 == 0},
                           {"Remarks", i % 3 ? QVariant() : QVariant(u"ללא"_s)}};
    });
    db::Database::open(fileLog).execute(u"Delete From tDocs Where Reference1 = 105"_s); // a gap in the keys

    // The server log of the fixture holds nothing yet but a carrier-less log.
    const localdb::CopyCount up = localdb::CopyLog(fileLog, log);
    EXPECT_EQ(up.carriers, 1);
    EXPECT_EQ(up.documents, 29);
    const localdb::CopyCount down = localdb::CopyLog(log, b);
    EXPECT_EQ(down.documents, 29);
    EXPECT_EQ(rowsOf(localdb::logPathFor(b)), rowsOf(fileLog));
    EXPECT_EQ(rowsOf(log), rowsOf(fileLog));

    // A new document on the server log takes a key after the copied ones.
    addRow(log, u"tDocs"_s, {{"WizFileID", 8}, {"Reference1", 999}});
    EXPECT_EQ(logValue(log, u"Select DocID From tDocs Where Reference1 = 999"_s, "DocID").toInt(), 31);

    const QStringList before = rowsOf(log);
    try {
        localdb::CopyLog(fileLog, log);
        ADD_FAILURE() << "a log holding documents was overwritten";
    } catch (const Error &e) {
        EXPECT_TRUE(e.description().contains(u"כבר מכיל מסמכים"_s)) << e.description().toStdString();
        EXPECT_FALSE(e.description().contains(u"secret"_s));
    }
    EXPECT_EQ(rowsOf(log), before);
}

TEST(ServerLogStart, AServerThatDoesNotAnswerIsNamedWithoutItsPasswordAndTwoDesksMakeOneLog)
{
    QTemporaryDir dir;
    QProcessEnvironment env = hostEnvironment(dir.filePath(u"config"_s), dir.path());
    env.insert(u"PGPASSFILE"_s, dir.filePath(u"pgpass"_s));
    const HostRun down = runHost(hostArgs(u"call"_s, u"InitSystem"_s, {u"txtDBLocation=postgresql://sa:secret@127.0.0.1:1/nolog"_s})
                                     << u"false"_s,
                                 env, 60000);
    EXPECT_TRUE(down.said.contains(u"127.0.0.1:1/nolog"_s)) << down.said.toStdString();
    EXPECT_FALSE(down.said.contains(u"secret"_s)) << down.said.toStdString();
    EXPECT_TRUE(down.out.contains(u"False"_s));

    LogServer server;
    const QStringList init = hostArgs(u"call"_s, u"InitSystem"_s, {u"txtDBLocation="_s + server.location()}) << u"false"_s;
    for (const HostRun &r : hostsAtOnce({init, init, init}, env)) {
        EXPECT_EQ(r.code, 0) << r.said.toStdString();
        EXPECT_TRUE(r.out.contains(u"True"_s)) << r.said.toStdString();
    }
    const QStringList tables = db::Database::open(server.location()).tableNames();
    EXPECT_EQ(tables.count(u"tDocs"_s), 1);
    EXPECT_EQ(tables.count(u"tCarrier"_s), 1);
}
