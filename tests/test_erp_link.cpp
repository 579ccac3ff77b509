// Reading documents and carriers out of the ERP into the shipping log, and
// the logon window, on the fixture company.

#include "ErpFixture.h"
#include "ErpServer.h"
#include "LogRows.h"
#include "TestSupport.h"
#include "localdb/LogFile.h"
#include "localdb/Schema.h"
#include "sbo/CarrierImport.h"
#include "platform/ErpDb.h"
#include "sbo/ConnString.h"
#include "sbo/DocImport.h"
#include "sbo/LogonWindow.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace nv;
using namespace nv::test;
using namespace Qt::StringLiterals;

// ---- connection strings

TEST(ConnectionString, EachTypeByItsPieces)
{
    // Connection types 1, 2 and 3 each give their own key set, and the unknown type 7 gives an
    // empty string.
    for (const auto &[type, text] :
         {std::pair<qint16, QString>{1, u"driver={SQL Server};server=srv;uid=sa;pwd=pw;database=DB"_s},
          {2, u"Provider=sqloledb;Data Source=srv;User Id=sa;Password=pw;Initial Catalog=DB"_s},
          {3, u"Provider=sqloledb;Data Source=srv;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=DB"_s},
          {7, QString()}}) {
        // BuildConnString takes the type by reference and may rewrite it, so each pass hands it a
        // copy instead of the loop's const binding.
        qint16 t = type;
        EXPECT_EQ(sbo::BuildConnString(u"srv"_s, u"sa"_s, u"pw"_s, u"DB"_s, t), text) << type;
    }
}

TEST(ConnectionString, AnEmptyUserMeansTheWindowsLoginAndSwitchesTheCaller)
{
    qint16 t = 1;
    // An empty user with type 1 asks for the Windows login.
    const QString s = sbo::BuildConnString(u" srv "_s, QString(), u"secret"_s, u"DB"_s, t);
    // The caller's type is switched from 1 to 3, the integrated-security form, so later calls
    // build that form without being told again.
    EXPECT_EQ(t, 3);
    EXPECT_TRUE(s.contains(u"Integrated Security=SSPI"_s));
    // With the Windows login the password is dropped from the text entirely.
    EXPECT_FALSE(s.contains(u"secret"_s));
    // The server " srv " is not trimmed: its blanks stay inside the Data Source value.
    EXPECT_TRUE(s.contains(u"Data Source= srv ;"_s)) << "values are used exactly as they stand";
}

TEST(ConnectionString, ValuesHoldingSeparatorsOrBracesAreBracedAndSurviveTranslation)
{
    qint16 t = 2;
    // Values that hold a semicolon or a brace are wrapped in braces, and each closing brace inside
    // is doubled. For example, "se;c{r}et" becomes "{se;c{r}}et}" and "DB;x" becomes "{DB;x}".
    const QString oleDb = sbo::BuildConnString(u"srv"_s, u"sa"_s, u"se;c{r}et"_s, u"DB;x"_s, t);
    EXPECT_EQ(oleDb, u"Provider=sqloledb;Data Source=srv;User Id=sa;Password={se;c{r}}et};Initial Catalog={DB;x}"_s);
    // The conversion from OLE DB to ODBC renames only the keys (Data Source to server, Password to
    // pwd, and so on). The braced values pass through unchanged.
    EXPECT_EQ(erp::toOdbcConnectionString(oleDb), u"driver={SQL Server};server=srv;uid=sa;pwd={se;c{r}}et};database={DB;x}"_s);
    t = 1;
    // A value that starts with an opening brace is braced too, but only closing braces are
    // doubled, so "{open" becomes "{{open}".
    EXPECT_EQ(sbo::BuildConnString(u"srv"_s, u"sa"_s, u"{open"_s, u"DB"_s, t),
              u"driver={SQL Server};server=srv;uid=sa;pwd={{open};database=DB"_s);
}

// ---- the query texts

TEST(DocumentQueryText, TheInvoiceExampleByteForByte)
{
    sbo::ImportSettings s;
    // The read-from date is typed as day/month/year but appears in the query month first.
    // "01/03/2006" is written as '03/01/2006'.
    s.readFromDate = u"01/03/2006"_s;
    // Type 8 reads the OINV table. With no parcel source chosen, the parcel column is the constant
    // 1 AS Packs.
    EXPECT_EQ(sbo::DocumentQuery(8, u"1234"_s, s),
              u"SELECT OINV.DocEntry, OINV.DocNum, OINV.DocDate, OINV.DocDueDate, OINV.CardCode, OINV.CardName, "
              "OINV.Ref1, OINV.TrnspCode, OINV.NumAtCard, OINV.DocTotal, OINV.Address As BillAddress, "
              "OINV.Address2 As ShipAddress, 1 AS Packs, OCRD.City, OCRD.MailCity, OCRD.Phone1, OCRD.Cellular, "
              "OCPR.Name CntctName, OCPR.Tel1 CntctTel1, OCPR.Cellolar CntctMobile FROM ((OINV LEFT JOIN OCRD "
              "ON OCRD.CardCode = OINV.CardCode) LEFT JOIN OSHP ON OSHP.TrnspCode = OINV.TrnspCode) LEFT JOIN "
              "OCPR ON OCPR.CntctCode = OINV.CntctCode WHERE OINV.DocNum = 1234 AND OINV.DocDate >= '03/01/2006'"_s);
}

TEST(DocumentQueryText, RemarkColumnAndParcelSources)
{
    sbo::ImportSettings s;
    // Asking for the remark from comments adds a Comments As CODRemark column just before the
    // parcel column.
    s.codRemarkFromComments = true;
    // Parcel source 1 is the StampNum column of the document table.
    s.boxesFrom = 1;
    // Type 15 reads the ORDN table.
    const QString q = sbo::DocumentQuery(15, u"7"_s, s);
    EXPECT_TRUE(q.contains(u"ORDN.Address2 As ShipAddress, ORDN.Comments As CODRemark, ORDN.StampNum AS Packs, OCRD.City"_s));
    // An empty read-from date falls back to '01/01/2000'.
    EXPECT_TRUE(q.endsWith(u"AND ORDN.DocDate >= '01/01/2000'"_s)) << "an empty read-from date";
    s.boxesFrom = 2;
    // Parcel source 2 is the TrackNo column.
    EXPECT_EQ(sbo::ParcelExpression(u"ODLN"_s, s), u"ODLN.TrackNo"_s);
    s.boxesFrom = 3;
    // Parcel source 3 takes its column name from boxesField.
    s.boxesField = u"U_Boxes"_s;
    EXPECT_EQ(sbo::ParcelExpression(u"ODLN"_s, s), u"ODLN.U_Boxes"_s);
    // Any other source, here -1, falls back to the constant 1.
    s.boxesFrom = -1;
    EXPECT_EQ(sbo::ParcelExpression(u"ODLN"_s, s), u"1"_s);
    // A type the query builder does not know reads the invoice table.
    EXPECT_TRUE(sbo::DocumentQuery(99, u"7"_s, s).contains(u" FROM ((OINV LEFT JOIN"_s)) << "unknown types read invoices";
    // Type 13 reads ODLN. The last-number query takes the maximum DocNum from 0 up, under the same
    // date bound.
    EXPECT_EQ(sbo::LastNumberQuery(13, s),
              u"SELECT MAX(ODLN.DocNum) AS MaxNum FROM ODLN WHERE ODLN.DocNum >= 0 AND ODLN.DocDate >= '01/01/2000'"_s);
}

TEST(DocumentQueryText, OnlyPlainColumnNamesMayNameTheParcelField)
{
    EXPECT_TRUE(sbo::IsPlainColumnName(u"U_Boxes"_s));
    EXPECT_TRUE(sbo::IsPlainColumnName(u"StampNum"_s));
    // These cases are rejected: empty, a leading digit, a blank, a semicolon with SQL after it, a
    // dot, trailing dashes, and parentheses. The parcel field is pasted into the query text, so
    // only a bare identifier may pass.
    for (const char *bad : {"", "1abc", "U Boxes", "x;DROP TABLE OINV", "a.b", "Packs--", "(1)"})
        EXPECT_FALSE(sbo::IsPlainColumnName(QString::fromLatin1(bad))) << bad;
}

// ---- import and scan on the fixture company

namespace {

// The same company on both kinds of server: the embedded demo server and a
// real PostgreSQL reached through ODBC.
enum class Server { Demo, Postgres };
// Lets GoogleTest print the server kind in failure messages instead of raw bytes.
void PrintTo(Server s, std::ostream *os) { *os << (s == Server::Demo ? "demo server" : "PostgreSQL"); }

// A shipping log of its own, checked and upgraded as the desk does.
struct NewLog {
    QTemporaryDir logDir;
    ScriptedSeam ui;
    // Members are built in declaration order, so logDir and ui must come before log, whose
    // initializer uses both. The log is created and then upgraded, as the desk does at start-up.
    QString log = localdb::UpgradeDB(localdb::CheckCreateDB(logDir.path(), ui), ui);
    sbo::ImportSettings settings;

    // The one message shown is an error whose text is not empty.
    void expectOneError()
    {
        // ASSERT in a void helper leaves only this helper, so the caller's later checks still run.
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_EQ(ui.messages()[0].title, u"שגיאה"_s);
        EXPECT_FALSE(ui.messages()[0].text.isEmpty());
    }
};

// A value-parameterised fixture: every TEST_P below runs once per server kind.
struct Company : ::testing::TestWithParam<Server>, NewLog {
    DemoCompany demo;
    QString erp;

    void SetUp() override
    {
        // The second server's connection string comes from the environment helper. An empty string
        // fails the setup instead of silently reading nothing.
        erp = GetParam() == Server::Demo ? DemoCompany::connString() : erpConnectionString();
        ASSERT_FALSE(erp.isEmpty());
        // The fixture company has document 1004 dated before this bound, so reads of it must come
        // back empty.
        settings.readFromDate = u"01/01/2026"_s;
    }
    // Returns the ERP import's own result. The default carrier 99 is used only when the ERP gives
    // none.
    qint32 read(qint16 type, const char *num, qint16 defaultCarrier = 99)
    {
        return sbo::ReadStockSBO(erp, log, type, QString::fromLatin1(num), defaultCarrier, settings, ui);
    }
    // The number of rows now in the log's tDocs table.
    int docs() { return logCount(log, u"tDocs"_s); }
    // The log's row of the document; at its end when there is none.
    db::Recordset doc(int type, int ref)
    {
        db::Database d = db::Database::open(log);
        // A row is keyed by document type and number together, so invoice 1001 and delivery note
        // 1001 are separate rows.
        return d.openRecordset(u"Select * From tDocs Where WizFileID = %1 And Reference1 = %2"_s.arg(type).arg(ref));
    }
    QVariant field(int type, int ref, const char *name) { return doc(type, ref).value(QString::fromLatin1(name)); }
    // Edits an existing row in place, as a clerk would, so a re-read can show which fields it
    // keeps.
    void setLocal(int type, int ref, FieldValues values)
    {
        db::Recordset r = doc(type, ref);
        r.edit();
        for (const auto &[name, value] : values)
            r.setValue(QString::fromLatin1(name), value);
        r.update();
    }
};

} // namespace

TEST_P(Company, ANewDocumentGetsTheStartingValuesAndTheErpDetails)
{
    // The first read of invoice 1001 must raise no message, and it adds exactly one row.
    EXPECT_EQ(read(8, "1001"), 101);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().value(0).text.toStdString();
    ASSERT_EQ(docs(), 1);
    const db::Recordset r = doc(8, 1001);
    ASSERT_FALSE(r.eof());
    // RefDate is the day of reading, while DocDate and DueDate come from the ERP document.
    EXPECT_EQ(r.value(u"RefDate"_s).toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(r.value(u"DocDate"_s).toDateTime().date(), QDate(2026, 3, 1));
    EXPECT_EQ(r.value(u"DueDate"_s).toDateTime().date(), QDate(2026, 3, 31));
    // The ship-to address with CR become CR LF; the mail city first; the
    // remark box cleared.
    EXPECT_TRUE(holds(r, {{"CustNum", u"C001"_s}, {"CustName", u"כהן ובניו בע\"מ"_s}, {"Reference2", u"R-1"_s},
                          {"NumAtCard", u"PO-77"_s}, {"TrnspCode", 1}, {"DocTotal", 1500.5},
                          {"Address1", u"רחוב הרצל 1\r\nתל אביב"_s}, {"Contact", u"משה לוי"_s},
                          {"Phone", u"03-7654321"_s}, {"Mobile", u"052-2222222"_s}, {"City", u"רמת גן"_s},
                          {"Weight", 1}, {"PayType", u"P/P"_s}, {"CargoDetails", u"?"_s}, {"Remarks", u"?"_s},
                          {"Packs", 1}, {"PrintDate", QVariant()}, {"CODRemark", QVariant()}}));
    // The flags a new row starts with: not a pallet, fit to print, not yet to send, not sent.
    EXPECT_FALSE(r.value(u"Plates"_s).toBool());
    EXPECT_TRUE(r.value(u"OKPrint"_s).toBool());
    EXPECT_FALSE(r.value(u"OKToSend"_s).toBool());
    EXPECT_FALSE(r.value(u"WasSent"_s).toBool());
}

TEST_P(Company, ReadingAgainRefreshesTheErpFieldsAndKeepsTheClerks)
{
    read(8, "1001");
    // Packs, Remarks and UPSNum are the desk's own fields. CustName and Address1 come from the
    // ERP.
    setLocal(8, 1001, {{"Packs", 6}, {"Remarks", u"שביר"_s}, {"UPSNum", 5000.0}, {"CustName", u"שם שהפקיד שינה"_s},
                       {"Address1", u"כתובת ישנה"_s}});
    // A second read of the same type and number updates the existing row instead of adding one.
    read(8, "1001");
    EXPECT_EQ(docs(), 1) << "no second row";
    // The clerk's values survive, and the ERP fields are overwritten back to the ERP's text.
    EXPECT_TRUE(holds(doc(8, 1001), {{"Packs", 6}, {"Remarks", u"שביר"_s}, {"UPSNum", 5000},
                                     {"CustName", u"כהן ובניו בע\"מ"_s}, {"Address1", u"רחוב הרצל 1\r\nתל אביב"_s}}));
}

TEST_P(Company, FallbacksForAddressPhonesCityAndCarrier)
{
    // Passes 42 as the default carrier, so a document without a carrier shows where the default
    // lands.
    read(8, "1002", 42);
    // Bill-to when there is no ship-to; the partner's phone when the contact
    // has none; no carrier in the ERP: the default; an empty reference is
    // not written.
    EXPECT_TRUE(holds(doc(8, 1002), {{"Address1", u"שדרות הנשיא 10\r\nחיפה"_s}, {"Phone", u"04-8888888"_s},
                                     {"Mobile", u"054-3333333"_s}, {"City", u"חיפה"_s}, {"TrnspCode", 42},
                                     {"Reference2", QVariant()}}));
    // Document 1003 has a negative carrier and no address, so it exercises the remaining
    // fallbacks.
    read(8, "1003", 42);
    // A negative carrier: the default; no address at all leaves it empty;
    // the ERP's "?" reads as empty.
    EXPECT_TRUE(holds(doc(8, 1003), {{"TrnspCode", 42}, {"Address1", QVariant()}, {"CustName", QVariant()},
                                     {"Phone", QVariant()}}));
}

TEST_P(Company, ParcelsAndRemarkComeFromTheChosenSourcesOnNewRowsOnly)
{
    // Parcels come from the stamp column, and the remark comes from the document's comments.
    settings.boxesFrom = 1; // stamps
    settings.codRemarkFromComments = true;
    for (const char *num : {"1001", "1002", "1003"})
        read(8, num);
    EXPECT_EQ(field(8, 1001, "CODRemark").toString(), u"לגבות במזומן"_s);
    EXPECT_FALSE(field(8, 1002, "CODRemark").isValid()) << "no comments";
    // Document 1001's stamp gives 3 parcels, while an empty stamp or one that is not a number
    // gives 1.
    EXPECT_EQ(field(8, 1001, "Packs").toInt(), 3);
    EXPECT_EQ(field(8, 1002, "Packs").toInt(), 1) << "empty stamp";
    EXPECT_EQ(field(8, 1003, "Packs").toInt(), 1) << "a stamp that is no number";
    settings.boxesFrom = 3;
    settings.boxesField = u"U_Boxes"_s;
    // The source is changed to a header field and 1001 is read again. As an existing row it keeps
    // 3 instead of taking the new source.
    read(8, "1001");
    EXPECT_EQ(field(8, 1001, "Packs").toInt(), 3) << "an existing row keeps its parcels";
    // Type 1, document 5001 is new, so it takes its parcel count of 2 from U_Boxes.
    read(1, "5001");
    EXPECT_EQ(field(1, 5001, "Packs").toInt(), 2);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_P(Company, AHeaderFieldThatIsNoPlainNameIsRefusedBeforeTheQuery)
{
    settings.boxesFrom = 3;
    // The configured field carries SQL after the column name.
    settings.boxesField = u"U_Boxes FROM OINV; --"_s;
    // The field is checked before any query runs. The read returns 0, shows one error and leaves
    // tDocs empty.
    EXPECT_EQ(read(8, "1001"), 0);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].title, u"שגיאה"_s);
    EXPECT_EQ(docs(), 0);
}

TEST_P(Company, EveryTypeReadsFromItsOwnTable)
{
    // Each type reads its own table. Number 1001 is listed twice, as an invoice and as a delivery
    // note.
    const QList<QPair<qint16, const char *>> all = {{1, "5001"}, {2, "6001"}, {8, "1001"}, {13, "7001"},
                                                    {14, "8001"}, {15, "9001"}, {13, "1001"}};
    for (const auto &[type, num] : all)
        EXPECT_GT(read(type, num), 0) << type << " " << num;
    EXPECT_EQ(docs(), 7);
    // The type 13 row for 1001 holds a different customer than the invoice 1001, so the two reads
    // did not mix tables.
    EXPECT_EQ(field(13, 1001, "CustNum").toString(), u"C002"_s) << "the delivery note 1001, not the invoice";
    // A number that exists only under another type is not found: the read returns 0 and shows no
    // message.
    EXPECT_EQ(read(8, "7001"), 0) << "a delivery note number is no invoice";
    EXPECT_EQ(read(8, "1004"), 0) << "dated before the read-from date";
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_P(Company, TheLastNumberOfAType)
{
    // Three read-from dates are tried. From 2026 the last invoice is 1003, from 2000 it is 1004
    // (the older one), and from 2030 it is 0.
    for (const auto &[from, last] : {std::pair{"01/01/2026", 1003}, {"01/01/2000", 1004}, {"01/01/2030", 0}}) {
        settings.readFromDate = QString::fromLatin1(from);
        EXPECT_EQ(sbo::GetStockSBONum(erp, 8, settings, ui), last) << from;
    }
    EXPECT_TRUE(ui.messages().isEmpty()) << "no document from that date is an answer, not an error";
}

TEST_P(Company, AMissingCompanyIsReportedAndWritesNothing)
{
    // Only the company name in the connection string is changed, so the server is reached but the
    // database is not.
    EXPECT_EQ(sbo::ReadStockSBO(QString(erp).replace(u"TESTCO"_s, u"NOSUCH"_s), log, 8, u"1001"_s, 1, settings, ui), 0);
    expectOneError();
    EXPECT_EQ(docs(), 0);
}

TEST_P(Company, TheCarrierScanAddsMissingCarriersAndOnlyRenamesKnownOnes)
{
    // A successful carrier scan returns -1.
    EXPECT_EQ(sbo::ReadTrnspSBO(erp, log, ui), -1);
    db::Database d = db::Database::open(log);
    {
        db::Recordset c = d.openRecordset(u"Select * From tCarrier Order By TrnspCode"_s, db::RecordsetType::Snapshot);
        // Five carriers come from the ERP. The first one shows the starting values a newly added
        // carrier gets.
        ASSERT_EQ(c.recordCount(), 5);
        EXPECT_TRUE(holds(c, {{"TrnspName", u"דואר ישראל"_s}, {"FromShipNum", 10000}, {"ToShipNum", 20000},
                              {"Email", sbo::PlaceholderEmail}, {"EmailSubject", u"קובץ משלוחים"_s},
                              {"EmailMessage", u"רצב קובץ משלוחים מחברתנו"_s}, {"OutFile", u"c:\\"_s},
                              {"FromFileNum", 1}, {"SuppCode", QVariant()}}));
        // Trimmed; a blank name or none: the code.
        for (const QString &name : {u"שליחויות מהירות"_s, u"3"_s, u"4"_s}) {
            // Rows are in code order. The names show trimming, and a blank or missing name is
            // replaced by the carrier's code.
            c.moveNext();
            EXPECT_EQ(c.value(u"TrnspName"_s).toString(), name);
        }
    }
    // The first carrier's number range and name are changed locally before scanning again.
    d.execute(u"UPDATE tCarrier SET FromShipNum = 500, TrnspName = 'old' WHERE TrnspCode = 1"_s);
    EXPECT_EQ(sbo::ReadTrnspSBO(erp, log, ui), -1);
    db::Recordset c = d.openRecordset(u"Select * From tCarrier Where TrnspCode = 1"_s, db::RecordsetType::Snapshot);
    // A scan never overwrites the ranges.
    EXPECT_TRUE(holds(c, {{"FromShipNum", 500}, {"TrnspName", u"דואר ישראל"_s}}));
    // The rescan adds no duplicates: there are still five carriers.
    EXPECT_EQ(d.openRecordset(u"tCarrier"_s).recordCount(), 5);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_P(Company, TheCarrierListSkipsNamelessCarriers)
{
    // The panel list leaves out the carriers whose names are blank or missing (codes 3 and 4) and
    // keeps ERP code order.
    EXPECT_EQ(sbo::CarrierListEntries(erp),
              (QList<QPair<QString, qint32>>{{u"דואר ישראל"_s, 1}, {u"שליחויות מהירות"_s, 2}, {u"UPS"_s, 5}}));
}

// The name generator gives the instantiated tests the readable suffixes Demo and Postgres.
INSTANTIATE_TEST_SUITE_P(Servers, Company, ::testing::Values(Server::Demo, Server::Postgres),
                         [](const auto &info) { return info.param == Server::Demo ? std::string("Demo") : std::string("Postgres"); });

// ---- a server that refuses

namespace {

struct RefusingServer : ::testing::Test, NewLog {
    void expectCleanFailure(const QString &conn, const char *driverText)
    {
        // With a refused connection the import returns 0, shows one error that quotes the driver's
        // text, and leaves tDocs empty.
        EXPECT_EQ(sbo::ReadStockSBO(conn, log, 8, u"1001"_s, 1, settings, ui), 0);
        expectOneError();
        EXPECT_TRUE(ui.messages().value(0).text.contains(QString::fromLatin1(driverText), Qt::CaseInsensitive))
            << ui.messages().value(0).text.toStdString();
        EXPECT_EQ(logCount(log, u"tDocs"_s), 0) << "nothing half-written";
        // The carrier scan fails the same way, returning 0 instead of -1 and adding no carrier.
        EXPECT_EQ(sbo::ReadTrnspSBO(conn, log, ui), 0);
        EXPECT_EQ(logCount(log, u"tCarrier"_s), 0);
    }
};

} // namespace

TEST_F(RefusingServer, AWrongPasswordOrAStoppedServerIsTheDriversOwnWords)
{
    // Only the password differs, so the error must come from the login step.
    expectCleanFailure(erpConnectionString().replace(u"PWD=secret"_s, u"PWD=wrong"_s), "password");
    // The scripted seam is cleared so the second case again expects exactly one message.
    ui.clear();
    // Reported, not waited on forever.
    expectCleanFailure(erpConnectionString().replace(QRegularExpression(u"Port=\\d+"_s), u"Port=1"_s), "connect");
}

// ---- the panel commands and the logon window

namespace {

void connectTo(MemorySettingsStore &s, const QString &database = u"TESTCO"_s)
{
    // Points the desk's stored settings at the demo server and company, with the read-from date
    // the fixture documents need.
    s.save(u"NVSHIP"_s, u"Params"_s, u"ConnServer"_s, u"nvship-demo"_s);
    s.save(u"NVSHIP"_s, u"Params"_s, u"ConnDataBase"_s, database);
    s.save(u"NVSHIP"_s, u"Params"_s, u"ReadFromDate"_s, u"01/01/2026"_s);
}

// A desk connected to the demo company, its log in a folder of its own.
struct DemoDesk : ::testing::Test {
    // The demo company lives as long as the fixture, so the desk can reach it throughout each
    // test.
    DemoCompany erp;
    QTemporaryDir logDir;
    // The desk is built with the settings already written, so its start-up sees a connection.
    Desk d{[](MemorySettingsStore &s) { connectTo(s); }};

    void setDefaultCarrier(int code)
    {
        // Marks one carrier as default directly in the desk's log, because the read from the panel
        // refuses to go on without one.
        db::Database db = db::Database::open(d->PermDBFile());
        db.execute(u"UPDATE tCarrier SET IsDefault = True WHERE TrnspCode = %1"_s.arg(code));
    }
};

} // namespace

TEST_F(DemoDesk, StartUpFillsTheCarrierListFromTheErp)
{
    QComboBox *list = d->panel().cmbCarrier;
    // Start-up fills the carrier list from the ERP: three named carriers, each carrying its code
    // as item data.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(2), u"UPS"_s);
    EXPECT_EQ(list->itemData(2).toInt(), 5);
    EXPECT_EQ(list->itemData(0).toInt(), 1);

    // A desk pointed at the company name norvak02 connects to nothing, and its list stays empty.
    Desk off([](MemorySettingsStore &s) { connectTo(s, u"norvak02"_s); });
    EXPECT_EQ(off->panel().cmbCarrier->count(), 0) << "the default company name makes no connection";
}

TEST_F(DemoDesk, ReadingADocumentFromThePanel)
{
    d.ctl("txtDBLocation").setText(logDir.path());
    // A number with a letter is refused before the log is even created.
    d.ctl("txtInvNum").setText(u"12a"_s);
    d->click(u"ShowTransButt"_s);
    ASSERT_EQ(d.seam.messages().size(), 1);
    EXPECT_EQ(d.lastText(), u"לא הוקלד מספר חשבונית"_s);
    EXPECT_EQ(d.lastTitle(), u"שגיאה"_s);
    EXPECT_FALSE(QFile::exists(logDir.path() + u"/nvship.ndb"_s)) << "nothing else happens";

    d.ctl("txtInvNum").setText(u"1001"_s);
    d->click(u"ShowTransButt"_s);
    // The log file exists now, but until a carrier scan upgrades it, reading ends in a fault
    // message.
    EXPECT_EQ(d.lastTitle(), u"תקלה"_s) << "a log only checked, never upgraded, has no default-carrier field";

    // The carrier scan upgrades the log and fills tCarrier. After it, the read stops only because
    // no carrier is the default yet.
    d->click(u"cmdReadTrnsp"_s);
    EXPECT_EQ(d->panel().Message1->text(), u"הסריקה הסתיימה"_s);
    d->click(u"ShowTransButt"_s);
    EXPECT_EQ(d.lastText(), u"לא הוגדר משלח ברירת מחדל"_s) << "no carrier is the default yet";
    setDefaultCarrier(5);
    d.seam.clear();
    d.ctl("txtInvNum").setText(u"1002"_s);
    d->click(u"ShowTransButt"_s);
    // With carrier 5 as default, document 1002 (which has no ERP carrier) is read without any
    // message and stored with carrier 5.
    EXPECT_TRUE(d.seam.messages().isEmpty()) << d.lastText().toStdString();
    EXPECT_EQ(d->panel().Message1->text(), u"קריאת הנתונים הסתיימה"_s);
    ASSERT_EQ(logCount(d->PermDBFile(), u"tDocs"_s), 1);
    EXPECT_EQ(logValue(d->PermDBFile(), u"Select * From tDocs"_s, "TrnspCode").toInt(), 5);

    // A number neither the ERP nor the log knows: said so by type and
    // number, with no editor to edit nothing in and no labels to print.
    bool editorOpened = false;
    // Records whether the next modal dialog opens; for a number nobody knows it must stay closed.
    d.seam.onNextModal([&](QDialog &) { editorOpened = true; });
    d.seam.clear();
    d.ctl("txtInvNum").setText(u"999999"_s);
    d->click(u"ShowTransButt"_s);
    // The expected text starts with the document type's name as shown in the panel's type list.
    const QString notFound = d->panel().cmbDocType->currentText() + u" מספר 999999 לא נמצא. יש לבדוק את סוג המסמך ואת מספרו."_s;
    EXPECT_EQ(d.lastText(), notFound);
    EXPECT_EQ(d.seam.messages().size(), 1);
    EXPECT_FALSE(editorOpened);
    EXPECT_EQ(d->panel().Message1->text(), u"המסמך לא נמצא"_s);
    d.seam.clear();
    // Printing a number that is not found repeats the same message and starts no label run.
    d->click(u"PrintButt"_s);
    EXPECT_EQ(d.lastText(), notFound);
    EXPECT_EQ(d->panel().Message1->text(), u"המסמך לא נמצא"_s) << "no run started";
    // The failed lookups added nothing: only document 1002 is in the log.
    EXPECT_EQ(logCount(d->PermDBFile(), u"tDocs"_s), 1);
}

TEST_F(DemoDesk, ReadingWithoutALogOrAfterStop)
{
    // A folder with no log gives the setup notice instead of an error.
    d.ctl("txtDBLocation").setText(logDir.path() + u"/absent"_s);
    d.ctl("txtInvNum").setText(u"1001"_s);
    d->click(u"ShowTransButt"_s);
    EXPECT_EQ(d.lastText(), u"הגדרות המערכת לא נמצאו. יש לבצע קודם איתחול מערכת"_s);
    EXPECT_EQ(d.lastTitle(), u"הודעה"_s);

    d.ctl("txtDBLocation").setText(logDir.path());
    d->click(u"cmdReadTrnsp"_s);
    setDefaultCarrier(1);
    // Stop is pressed before reading, so the read ends after the read message and never opens the
    // editor.
    d->click(u"CmdStop"_s);
    d->click(u"ShowTransButt"_s);
    EXPECT_EQ(d->panel().Message1->text(), u"קורא מסמכים"_s) << "after a stop the read does not go on to the editor";
}

TEST_F(DemoDesk, TakeTheLastDocument)
{
    // Index 1 of the type list is delivery notes, whose last number is 7001.
    d.ctl("cmbDocType").setListIndex(1); // delivery notes
    d->click(u"ImgLast"_s);
    EXPECT_EQ(d.ctl("txtInvNum").text(), u"7001"_s);
    // A read-from date after every document makes the last number 0.
    d.ctl("txtReadFromDate").setText(u"01/01/2031"_s);
    d->click(u"ImgLast"_s);
    EXPECT_EQ(d.ctl("txtInvNum").text(), u"0"_s);
    // With no type chosen, the command shows one message and leaves the number as it was.
    d.ctl("cmbDocType").setListIndex(-1);
    d->click(u"ImgLast"_s);
    EXPECT_EQ(d.lastText(), u"לא הוגדר סוג מסמך לקריאה"_s);
    EXPECT_EQ(d.seam.messages().size(), 1);
}

TEST(PanelCommands, AnEmptyUserSwitchesTheDeskToTheWindowsLogin)
{
    Desk d;
    // An empty user ID on a server that cannot be reached: the type switch to 3 happens while the
    // connection string is built, before the connection fails.
    d->setConnUID(QString());
    d->setConnServer(u"nowhere"_s);
    d->setConnDataBase(u"X"_s);
    d.ctl("cmbDocType").setListIndex(0);
    d->click(u"ImgLast"_s);
    EXPECT_EQ(d->ConnType(), 3);
    EXPECT_EQ(d.lastTitle(), u"שגיאה"_s);
}

namespace {

// The logon window on the demo company, opened with these values.
struct Logon : ::testing::Test {
    DemoCompany erp;
    ScriptedSeam ui;
    MemorySettingsStore store;
    sbo::ConnValues v;
    std::unique_ptr<sbo::LogonWindow> w;

    void open(const QString &password, const QString &database)
    {
        // Every open uses connection type 1 and the same server and user; only the password and
        // database vary.
        v = sbo::ConnValues{u"nvship-demo"_s, u"sa"_s, password, database, 1};
        w = std::make_unique<sbo::LogonWindow>(v, store, ui);
        // Form_Load is called by hand because the window is never shown modally here.
        w->Form_Load();
    }
};

} // namespace

TEST_F(Logon, ShowsTheValuesListsCompaniesAndKeepsTheTypedName)
{
    open(u"pw"_s, u"typed"_s);
    EXPECT_EQ(w->windowTitle(), u"Connect to SAP Business One"_s);
    EXPECT_EQ(w->txtConnPWD->text(), u"pw"_s);
    EXPECT_EQ(w->txtConnPWD->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w->LblMsg->text(), u"מומלץ לבצע בדיקה לאחר שינוי ערכי ההתחברות!"_s);
    // Refresh lists the demo server's three companies in name order and selects the first one.
    w->cmdRefresh->click();
    ASSERT_EQ(w->cmbDataBase->count(), 3);
    EXPECT_EQ(w->cmbDataBase->itemText(0), u"ACME"_s) << "in name order";
    EXPECT_EQ(w->cmbDataBase->currentIndex(), 0);
    // Filling the list leaves the typed database name alone; only clicking an entry replaces it.
    EXPECT_EQ(w->txtConnDatabase->text(), u"typed"_s);
    w->cmbDataBase->setCurrentIndex(2);
    w->cmbDataBase_Click();
    EXPECT_EQ(w->txtConnDatabase->text(), u"TESTCO"_s);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(Logon, TheTestStopsAtTheFirstCompanyThatFails)
{
    open(QString(), QString());
    // Types a company list into the database box, runs the check and returns the status line.
    const auto check = [&](const QString &databases) {
        w->txtConnDatabase->setText(databases);
        w->CmdCheck->click();
        return w->LblMsg->text();
    };
    EXPECT_EQ(check(u"TESTCO"_s), u"הבדיקה הסתיימה בהצלחה"_s);
    // The names are separated by semicolons and tried in order. The check fails at NOSUCH and
    // shows exactly one fault message with flags 16.
    EXPECT_EQ(check(u" TESTCO;NOSUCH;TESTCO "_s), u"הבדיקה לא הסתיימה בהצלחה"_s);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].title, u"תקלה"_s);
    EXPECT_EQ(ui.messages()[0].flags, 16);
    // The name after "; " keeps its leading blank and so names no company.
    EXPECT_EQ(check(u"TESTCO; TESTCO"_s), u"הבדיקה לא הסתיימה בהצלחה"_s) << "the blank after ; stays in front of the name";
}

TEST(LogonWindow, OkSavesTheFourTextsExactlyAndCancelNothing)
{
    Desk d;
    // Takes a pointer to one of the window's button members, so the same script can end with
    // Cancel or with OK.
    const auto type = [&](QPushButton *sbo::LogonWindow::*button) {
        d.seam.onNextModal([button](QDialog &w) {
            auto &logon = static_cast<sbo::LogonWindow &>(w);
            EXPECT_EQ(logon.txtConnServer->text(), u"server"_s);
            // Server and password get blanks, a backslash and an inner space, to show they are
            // saved exactly as typed.
            logon.txtConnServer->setText(u" srv\\sql "_s);
            logon.txtConnPWD->setText(u"p w"_s);
            (logon.*button)->click();
        });
        d->click(u"CmdConnect"_s);
    };
    type(&sbo::LogonWindow::cmdCancel);
    // Cancel leaves the desk's server unchanged and writes nothing to the store.
    EXPECT_EQ(d->ConnServer(), u"server"_s);
    EXPECT_FALSE(d.store.read(u"NVSHIP"_s, u"Params"_s, u"ConnServer"_s).has_value());

    // Type 2 is set beforehand, so the check afterwards shows that OK keeps it.
    d->setConnType(2);
    type(&sbo::LogonWindow::cmdOK);
    // Two logon windows were shown in all, one for Cancel and one for OK.
    EXPECT_EQ(d.seam.windowsShown().size(), 2);
    EXPECT_EQ(d->ConnServer(), u" srv\\sql "_s);
    EXPECT_EQ(d->ConnPWD(), u"p w"_s);
    EXPECT_EQ(d->ConnType(), 2);
    const auto stored = [&](const char *k) { return d.store.read(u"NVSHIP"_s, u"Params"_s, QString::fromLatin1(k)); };
    EXPECT_EQ(stored("ConnServer"), u" srv\\sql "_s);
    EXPECT_EQ(stored("ConnPWD"), u"p w"_s);
    EXPECT_EQ(stored("ConnUID"), u"sa"_s);
    // The database comes from the desk's default company name, because no test changed it.
    EXPECT_EQ(stored("ConnDataBase"), u"norvak02"_s);
    // The connection type is held by the desk but not written to the store.
    EXPECT_FALSE(stored("ConnType").has_value());
}
