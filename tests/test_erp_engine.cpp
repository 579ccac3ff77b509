/*
 * Checks the ERP access layer: turning OLE DB connection strings into the ODBC form, running the
 * import's document query and plain SQL through openQuery and Connection, and reporting failures
 * as an Error with err::ErpFailure and the engine's text. ErpQueries is parameterised, so each of
 * its tests runs twice: once on the PostgreSQL test server and once on a demo company built from
 * files in a folder. ErpServer, ErpDemo and ErpPool cover what only one backend can show: driver
 * texts, literal mapping, folder limits and pooled sessions. The `same` helpers compare values by
 * type as well as value.
 */
#include "platform/ErpDb.h"
#include "sbo/DocImport.h"

#include "Caught.h"
#include "ErpFixture.h"
#include "ErpServer.h"
#include "LogRows.h"
#include "QtPrint.h"
#include "SilentPort.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>

#include <atomic>
#include <chrono>
#include <thread>

using namespace nv;
using namespace nv::erp;
using Clock = std::chrono::steady_clock;

namespace {

using test::caught;
using test::DemoCompany;
using test::SilentPort;

// QVariant's == converts between types ("1500.5" equals 1500.5), but the
// type is half of what callers rely on.
::testing::AssertionResult same(const QList<QVariant> &actual, const QList<QVariant> &expected)
{
    // Both lists must have the same length. Each pair must then be both Null, or both valid with
    // the same type id and equal values. For example, "1500.5" against 1500.5 compares equal with
    // ==, but fails here on type.
    bool ok = actual.size() == expected.size();
    for (qsizetype i = 0; ok && i < actual.size(); ++i)
        ok = actual[i].isValid() == expected[i].isValid()
            && (!actual[i].isValid() || (actual[i].typeId() == expected[i].typeId() && actual[i] == expected[i]));
    if (ok)
        return ::testing::AssertionSuccess();
    // On failure, both lists are shown as text so the message gives the whole row.
    QStringList a, e;
    for (const QVariant &v : actual)
        a << test::shownValue(v);
    for (const QVariant &v : expected)
        e << test::shownValue(v);
    return ::testing::AssertionFailure() << "got " << a.join(", ").toStdString() << "; expected "
                                         << e.join(", ").toStdString();
}

::testing::AssertionResult same(const QVariant &actual, const QVariant &expected)
{
    return same(QList<QVariant>{actual}, QList<QVariant>{expected});
}

// The named fields of the current row, type and value alike.
::testing::AssertionResult same(const Recordset &rs, test::FieldValues expected)
{
    // rs.value throws when the result lacks a name, so a wrong expected name fails the test with
    // that error and not as a mismatch.
    QList<QVariant> got, want;
    for (const auto &[name, value] : expected) {
        got << rs.value(QString::fromLatin1(name));
        want << value;
    }
    return same(got, want);
}

// Collects the field from the current row to the end. The result is empty when the recordset is
// already at its end.
QList<QVariant> column(Recordset rs, const QString &field)
{
    QList<QVariant> values;
    for (; !rs.eof(); rs.moveNext())
        values.append(rs.value(field));
    return values;
}

// The import's own document query of an invoice read from 1 March 2026.
QString invoiceQuery(const char *docNum)
{
    sbo::ImportSettings s;
    // The date is read month-first, so this is 1 March 2026. Type 8 is the invoice type.
    s.codRemarkFromComments = true;
    s.readFromDate = QStringLiteral("01/03/2026");
    return sbo::DocumentQuery(8, QString::fromLatin1(docNum), s);
}

QString onPort(const QString &cs, int port)
{
    // Replaces the port setting the server was given. A string without that exact text comes back
    // unchanged.
    return QString(cs).replace("Port=" + test::erpServerSetting("PGPORT"), "Port=" + QString::number(port));
}

// The demo connection string for the default company. FailuresCarryTheEngineText replaces TESTCO
// in it.
const QString DemoTestco = DemoCompany::connString();

// The call fails with the ERP's error number and a text that holds every part.
void expectFailure(const std::function<void()> &f, const QStringList &parts, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    // caught runs f and returns the Error it threw.
    const Error e = caught(f);
    EXPECT_EQ(e.number(), err::ErpFailure) << e.description().toStdString();
    for (const QString &part : parts)
        EXPECT_TRUE(e.description().contains(part, cs)) << part.toStdString() << " in " << e.description().toStdString();
}

} // namespace

// ---------------------------------------------------------------------------
// Connection strings

TEST(ErpConnectionString, OleDbFormBecomesTheOdbcFormWithValuesUntouched)
{
    // Key names match without regard to case and leading spaces. Values keep their spaces, equals
    // signs and braces. Integrated Security becomes Trusted_Connection, and Persist Security Info
    // is dropped. A string that starts with driver= passes through as it is, even with a Provider
    // key inside. An empty string stays empty.
    const std::pair<QString, QString> cases[] = {
        {"Provider=sqloledb;Data Source=SRV\\SBO;User Id=manager;Password= p=ss {x} ;Initial Catalog=כהן_בעמ",
         "driver={SQL Server};server=SRV\\SBO;uid=manager;pwd= p=ss {x} ;database=כהן_בעמ"},
        {"Provider=sqloledb;Data Source=srv;User Id=;Password=;Initial Catalog=", "driver={SQL Server};server=srv;uid=;pwd=;database="},
        {"  PROVIDER=SQLOLEDB;data source=srv;USER ID=sa;password=x;INITIAL CATALOG=db",
         "driver={SQL Server};server=srv;uid=sa;pwd=x;database=db"},
        {"Provider=sqloledb;Data Source=srv;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=norvak02",
         "driver={SQL Server};server=srv;Trusted_Connection=yes;database=norvak02"},
        // Other forms pass through unchanged.
        {"driver={SQL Server};server= srv ;uid=;pwd=;database=norvak02", "driver={SQL Server};server= srv ;uid=;pwd=;database=norvak02"},
        {"driver={SQL Server};Provider=sqloledb;server=srv", "driver={SQL Server};Provider=sqloledb;server=srv"},
        {QString(), QString()}};
    for (const auto &[given, odbc] : cases)
        EXPECT_EQ(toOdbcConnectionString(given), odbc);
}

// ---------------------------------------------------------------------------
// The desk's queries, on the test server and on the demo company alike

enum class Backend { Server, Demo };

// Gives gtest a readable name for the parameter in failure messages.
void PrintTo(Backend b, std::ostream *os)
{
    *os << (b == Backend::Server ? "test server" : "demo company");
}

class ErpQueries : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        // The server settings come from the test environment. An empty string means no server is
        // set up, and the test stops.
        if (GetParam() == Backend::Server) {
            company = test::erpConnectionString();
            common = test::erpCommonConnectionString();
            ASSERT_FALSE(company.isEmpty());
        } else {
            // The demo company lives for the whole test and is removed with the fixture.
            demo = std::make_unique<DemoCompany>();
            company = DemoTestco;
            common = DemoCompany::connString("sbo-common");
        }
    }

    Recordset run(const QString &sql, Timeouts t = {}) { return openQuery(sql, company, t); }

    QString company, common;
    std::unique_ptr<DemoCompany> demo;
};

// Adds the suffix Server or Demo to each test name.
INSTANTIATE_TEST_SUITE_P(Erp, ErpQueries, ::testing::Values(Backend::Server, Backend::Demo),
                         [](const auto &info) { return info.param == Backend::Server ? "Server" : "Demo"; });

TEST_P(ErpQueries, ImportQueryReadsTheDocumentIntact)
{
    // Its texts as the import stores them are checked on the log (test_erp_link).
    Recordset rs = run(invoiceQuery("1001"));
    ASSERT_EQ(rs.recordCount(), 1);
    // The invoice query returns 21 columns.
    EXPECT_EQ(rs.fieldNames().size(), 21);
    EXPECT_TRUE(same(rs, {{"DocEntry", 101}, {"docnum", 1001}, {"DocDate", QDateTime(QDate(2026, 3, 1), QTime(0, 0))},
                          {"DocTotal", 1500.5}, {"Packs", 1}}));
    // Field names match without regard to case.
    EXPECT_TRUE(same(rs.value("cardname"), rs.value("CARDNAME")));
    const Error unknown = caught([&] { rs.value("NumAtCrd"); });
    // A name the query does not return is an ItemNotFound error whose text names the field.
    EXPECT_EQ(unknown.number(), err::ItemNotFound);
    EXPECT_TRUE(unknown.description().contains("NumAtCrd")) << unknown.description().toStdString();
}

TEST_P(ErpQueries, MissingValuesAreNullAndEmptyTextsAreNot)
{
    Recordset none = run(invoiceQuery("1003"));
    ASSERT_FALSE(none.eof());
    // No contact person: every joined contact column is Null.
    EXPECT_TRUE(same(none, {{"CntctName", {}}, {"CntctTel1", {}}, {"CntctMobile", {}}, {"City", {}},
                            {"BillAddress", {}}, {"DocDueDate", {}}, {"DocTotal", {}}, {"TrnspCode", -1}}));

    Recordset some = run(invoiceQuery("1002"));
    ASSERT_FALSE(some.eof());
    // A whole amount stays a decimal whatever the engine stored.
    EXPECT_TRUE(same(some, {{"CntctTel1", QString("")}, {"Ref1", QString("")}, {"CntctMobile", {}}, {"TrnspCode", {}},
                            {"DocTotal", 80.0}}));
}

TEST_P(ErpQueries, DateLiteralsReadMonthFirst)
{
    // Day-first reading would mean 3 February and return 1001 too.
    EXPECT_TRUE(same(column(run("SELECT DocNum FROM OINV WHERE DocDate >= '03/02/2026' ORDER BY DocNum"), "DocNum"),
                     {1002, 1003}));

    // 1004 is older than the read-from date: an empty result, not an error.
    Recordset old = run(invoiceQuery("1004"));
    // Both bof and eof are set on an empty result. Moving or reading there is a NoCurrentRecord
    // error, not a silent empty value.
    EXPECT_TRUE(old.eof() && old.bof());
    EXPECT_EQ(caught([&] { old.moveFirst(); }).number(), err::NoCurrentRecord);
    EXPECT_EQ(caught([&] { old.value("DocNum"); }).number(), err::NoCurrentRecord);
}

TEST_P(ErpQueries, CompanyAndCarrierListsInOrder)
{
    Recordset companies = openQuery("SELECT dbName, cmpName FROM SRGC ORDER BY dbName", common);
    // The company list comes from the common database. Any names the engine returns are kept as
    // given.
    EXPECT_TRUE(same(column(companies, "DBName"), {"ACME", "BETA", "TESTCO"}));
    EXPECT_TRUE(same(companies.value("CMPNAME"), QStringLiteral("אקמה")));

    Recordset carriers = run("SELECT TrnspCode, TrnspName FROM OSHP Order By TrnspCode");
    EXPECT_TRUE(same(column(carriers, "TrnspCode"), {1, 2, 3, 4, 5}));
    // Carrier names keep their leading and trailing spaces. A name of only spaces, and a Null
    // name, come through as they are.
    EXPECT_TRUE(same(column(carriers, "TrnspName"), {QStringLiteral("דואר ישראל"), QStringLiteral("  שליחויות מהירות  "),
                                                     "   ", QVariant(), "UPS"}));
}

TEST_P(ErpQueries, FailuresCarryTheEngineText)
{
    expectFailure([&] { run("SELECT NoSuchColumn FROM OINV"); }, {"nosuchcolumn"}, Qt::CaseInsensitive);
    // The error text names the database that could not be opened.
    expectFailure([&] { Connection::open(QString(company).replace("TESTCO", "NOPE")); }, {"NOPE"});

    Connection c = Connection::open(company);
    EXPECT_EQ(c.query("SELECT CardCode FROM OCRD").recordCount(), 3);
    EXPECT_EQ(c.query("SELECT CntctCode FROM OCPR").recordCount(), 2);
    c.close();
    EXPECT_FALSE(c.isOpen());
    // A closed connection refuses further queries with the ERP failure number.
    EXPECT_EQ(caught([&] { c.query("SELECT 1"); }).number(), err::ErpFailure);
}

TEST_P(ErpQueries, CommandTimeOutStopsALongQuery)
{
    // The server sleeps 5 seconds. On the demo company, the recursive query never ends by itself.
    const QString slow = GetParam() == Backend::Server
        ? QStringLiteral("SELECT pg_sleep(5)")
        : QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT max(x) FROM c");
    const auto start = Clock::now();
    // The first time-out covers connecting and the second covers the command. A 1-second command
    // time-out must stop both queries.
    expectFailure([&] { run(slow, Timeouts{15, 1}); }, {"timeout"}, Qt::CaseInsensitive);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
}

// ---------------------------------------------------------------------------
// The test server only: what the driver says, and what crosses the wire

TEST(ErpServer, RefusedConnectionsCarryTheDriverText)
{
    const QString good = test::erpConnectionString();
    ASSERT_FALSE(good.isEmpty());
    expectFailure([&] { Connection::open(QString(good).replace("PWD=secret", "PWD=wrong")); },
                  {"password authentication failed"});

    // A port that refuses connections, so the error must name that port.
    SilentPort closed(false);
    expectFailure([&] { Connection::open(onPort(good, closed.port), Timeouts{3, 3}); },
                  {"refused", QString::number(closed.port)}, Qt::CaseInsensitive);

    const Error driver = caught([&] { Connection::open("Driver={No Such Driver};Server=127.0.0.1"); });
    // An unknown driver is reported by the ODBC driver manager itself.
    EXPECT_TRUE(driver.description().contains("[unixODBC]")) << driver.description().toStdString();
}

TEST(ErpServer, ConnectTimeOutStopsASilentServer)
{
    const QString good = test::erpConnectionString();
    ASSERT_FALSE(good.isEmpty());
    // Accepts connections but never answers, so only the connect time-out can end the attempt.
    SilentPort silent;
    // Bounds the test should the time-out be ignored.
    std::atomic<bool> done = false;
    // If the time-out is ignored, the port is closed after at most 8 seconds (80 × 100 ms), so the
    // test cannot hang. The done flag ends the wait early once the attempt has failed.
    std::thread hangUp([&] {
        for (int i = 0; i < 80 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        silent.close();
    });
    const auto start = Clock::now();
    expectFailure([&] { Connection::open(onPort(good, silent.port), Timeouts{2, 30}); }, {"timeout"},
                  Qt::CaseInsensitive);
    const auto took = Clock::now() - start;
    done = true;
    hangUp.join();
    // With a 2-second connect time-out, 5 seconds leaves room for a slow machine.
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(ErpServer, LongTextsAndServerTypesArriveWhole)
{
    const QString cs = test::erpConnectionString();
    ASSERT_FALSE(cs.isEmpty());
    // A character outside the basic plane straddles the driver's pieces.
    Recordset rs = openQuery("SELECT repeat('א', 20000) || 'z' AS a, repeat('b', 4094) || '😀' || 'c' AS b, "
                             "COUNT(*) AS n, CAST(7 AS SMALLINT) AS s, 2147483648 AS big, CAST(2.25 AS REAL) AS r, "
                             "TIMESTAMP '2026-03-01 10:20:30.250' AS ts FROM OINV",
                             cs);
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.value("a").toString(), QString(20000, QChar(0x05D0)) + 'z');
    EXPECT_EQ(rs.value("b").toString(), QString(4094, 'b') + QStringLiteral("😀c"));
    // COUNT(*) and 2147483648 come back as 64-bit values, because the second is one past the int
    // range. SMALLINT comes back as int and REAL as double. The timestamp keeps its milliseconds.
    EXPECT_TRUE(same(rs, {{"n", qlonglong(4)}, {"s", 7}, {"big", qlonglong(2147483648LL)}, {"r", 2.25},
                          {"ts", QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30, 250))}}));
}

// ---------------------------------------------------------------------------
// The demo company only

class ErpDemo : public ::testing::Test {
protected:
    DemoCompany demo;
};

TEST_F(ErpDemo, OnlyWholeMonthDayYearLiteralsAreMapped)
{
    // Only a literal that is wholly MM/DD/YYYY, with two-digit month and day and four ASCII digits
    // for the year, is turned into an ISO date. A date inside other text, short or two-digit
    // forms, Arabic-Indic digits, quoted identifiers and comments are left as they are. Doubled
    // quotes inside a literal must not confuse the scan.
    Recordset rs = openQuery("SELECT '03/01/2026' AS whole, 'from 03/01/2026 on' AS inside, 'It''s 03/01/2026' AS quoted, "
                             "'a''', '12/31/1999' AS later, '3/1/2026' AS short, '03/01/26' AS twodigit, "
                             "'٠٣/٠١/٢٠٢٦' AS arabic, 1 AS \"x'03/01/2026'\" -- '03/01/2026'\n",
                             DemoTestco);
    ASSERT_FALSE(rs.eof());
    EXPECT_TRUE(same(rs, {{"whole", "2026-03-01"}, {"inside", "from 03/01/2026 on"}, {"quoted", "It's 03/01/2026"},
                          {"later", "1999-12-31"}, {"short", "3/1/2026"}, {"twodigit", "03/01/26"},
                          {"arabic", QStringLiteral("٠٣/٠١/٢٠٢٦")}}));
    // The quoted column name keeps its date text. A lookup by that name must find it.
    EXPECT_GE(rs.fieldIndex("x'03/01/2026'"), 0) << rs.fieldNames().join(" | ").toStdString();
}

TEST_F(ErpDemo, ReachedByEitherFormAndNeverBeyondItsFolder)
{
    // The OLE DB form also reaches the demo company.
    EXPECT_EQ(openQuery("SELECT CardCode FROM OCRD",
                        "Provider=sqloledb;Data Source=NVSHIP-DEMO;User Id=sa;Password=;Initial Catalog=TESTCO")
                  .recordCount(),
              3);

    // The company file sits one folder above the demo folder.
    const QString inner = demo.dir.path() + "/inner";
    QDir().mkpath(inner);
    // Points the demo at a folder one level below the company file. A name that climbs out with
    // either slash, or an empty name, is reported as not existing.
    qputenv("NVSHIP_DEMO_DIR", QFile::encodeName(inner));
    for (const QString &name : {QStringLiteral("NOPE"), QStringLiteral("../TESTCO"), QStringLiteral("..\\TESTCO"), QString()})
        expectFailure([&] { Connection::open(DemoCompany::connString(name)); }, {"does not exist"});
}

TEST_F(ErpDemo, ReadOnlyOneStatementAndRealDatabasesOnly)
{
    Connection c = Connection::open(DemoTestco);
    // The demo company refuses any change, as well as a second statement after a SELECT. The count
    // after these calls shows OINV still has its four invoices.
    EXPECT_EQ(caught([&] { c.query("DELETE FROM OINV"); }).number(), err::ErpFailure);
    EXPECT_EQ(caught([&] { c.query("SELECT 1; DELETE FROM OINV"); }).number(), err::ErpFailure);
    EXPECT_EQ(c.query("SELECT DocNum FROM OINV").recordCount(), 4);

    QFile bad(demo.dir.path() + "/BROKEN.sqlite");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // 4096 bytes that are not a database, under the demo's file naming.
    bad.write(QByteArray(4096, 'x'));
    bad.close();
    EXPECT_EQ(caught([&] { Connection::open(DemoCompany::connString("BROKEN")); }).number(), err::ErpFailure);
}

// ---------------------------------------------------------------------------
// Pooled connections: each read opens and closes its own, the driver manager
// keeps the logged-on link between them

TEST(ErpPool, ReadsShareOneServerSessionAndSurviveARestart)
{
    test::OwnErpServer server;
    ASSERT_TRUE(server.up);
    const QString cs = server.connectionString();
    // pg_backend_pid identifies the server session a read used.
    const auto session = [&] { return openQuery("SELECT pg_backend_pid() AS pid", cs).value("pid"); };
    const auto invoice = [&] {
        Recordset rs = openQuery(invoiceQuery("1001"), cs);
        QList<QVariant> row;
        for (const QString &name : rs.fieldNames())
            row << rs.value(name);
        return row;
    };
    const QList<QVariant> first = invoice();
    const QVariant pid = session();
    // A thousand reads, each opening and closing its own connection, must give the same row and
    // keep one session.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(same(invoice(), first)) << "read " << i;
    EXPECT_TRUE(same(session(), pid)) << "a closed connection is taken again, not logged on anew";

    // Restarting the server drops the pooled link. The next read must still succeed, on a new
    // session.
    ASSERT_TRUE(server.restart());
    EXPECT_TRUE(same(invoice(), first)) << "the dropped link is replaced by a fresh one";
    EXPECT_FALSE(same(session(), pid));
}
