// Reading documents and carriers out of the ERP into the shipping log, and
// the logon window, on the fixture company.

#include "ErpFixture.h"
#include "ErpServer.h"
#include "TestSupport.h"
#include "localdb/LogFile.h"
#include "localdb/Schema.h"
#include "sbo/CarrierImport.h"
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

// ---- connection strings

TEST(ConnectionString, EachTypeByItsPieces)
{
    qint16 t = 1;
    EXPECT_EQ(sbo::BuildConnString(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("DB"), t),
              QStringLiteral("driver={SQL Server};server=srv;uid=sa;pwd=pw;database=DB"));
    t = 2;
    EXPECT_EQ(sbo::BuildConnString(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("DB"), t),
              QStringLiteral("Provider=sqloledb;Data Source=srv;User Id=sa;Password=pw;Initial Catalog=DB"));
    t = 3;
    EXPECT_EQ(sbo::BuildConnString(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("DB"), t),
              QStringLiteral("Provider=sqloledb;Data Source=srv;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=DB"));
    t = 7;
    EXPECT_EQ(sbo::BuildConnString(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("DB"), t), QString());
}

TEST(ConnectionString, AnEmptyUserMeansTheWindowsLoginAndSwitchesTheCaller)
{
    qint16 t = 1;
    const QString s = sbo::BuildConnString(QStringLiteral(" srv "), QString(), QStringLiteral("secret"), QStringLiteral("DB"), t);
    EXPECT_EQ(t, 3);
    EXPECT_TRUE(s.contains(QStringLiteral("Integrated Security=SSPI")));
    EXPECT_FALSE(s.contains(QStringLiteral("secret")));
    EXPECT_TRUE(s.contains(QStringLiteral("Data Source= srv ;"))) << "values are used exactly as they stand";
}

// ---- the query texts

TEST(DocumentQueryText, TheInvoiceExampleByteForByte)
{
    sbo::ImportSettings s;
    s.readFromDate = QStringLiteral("01/03/2006");
    EXPECT_EQ(sbo::DocumentQuery(8, QStringLiteral("1234"), s),
              QStringLiteral("SELECT OINV.DocEntry, OINV.DocNum, OINV.DocDate, OINV.DocDueDate, OINV.CardCode, OINV.CardName, "
                             "OINV.Ref1, OINV.TrnspCode, OINV.NumAtCard, OINV.DocTotal, OINV.Address As BillAddress, "
                             "OINV.Address2 As ShipAddress, 1 AS Packs, OCRD.City, OCRD.MailCity, OCRD.Phone1, OCRD.Cellular, "
                             "OCPR.Name CntctName, OCPR.Tel1 CntctTel1, OCPR.Cellolar CntctMobile FROM ((OINV LEFT JOIN OCRD "
                             "ON OCRD.CardCode = OINV.CardCode) LEFT JOIN OSHP ON OSHP.TrnspCode = OINV.TrnspCode) LEFT JOIN "
                             "OCPR ON OCPR.CntctCode = OINV.CntctCode WHERE OINV.DocNum = 1234 AND OINV.DocDate >= '03/01/2006'"));
}

TEST(DocumentQueryText, RemarkColumnAndParcelSources)
{
    sbo::ImportSettings s;
    s.codRemarkFromComments = true;
    s.boxesFrom = 1;
    const QString q = sbo::DocumentQuery(15, QStringLiteral("7"), s);
    EXPECT_TRUE(q.contains(QStringLiteral("ORDN.Address2 As ShipAddress, ORDN.Comments As CODRemark, ORDN.StampNum AS Packs, OCRD.City")));
    EXPECT_TRUE(q.endsWith(QStringLiteral("AND ORDN.DocDate >= '01/01/2000'"))) << "an empty read-from date";
    s.boxesFrom = 2;
    EXPECT_EQ(sbo::ParcelExpression(QStringLiteral("ODLN"), s), QStringLiteral("ODLN.TrackNo"));
    s.boxesFrom = 3;
    s.boxesField = QStringLiteral("U_Boxes");
    EXPECT_EQ(sbo::ParcelExpression(QStringLiteral("ODLN"), s), QStringLiteral("ODLN.U_Boxes"));
    s.boxesFrom = -1;
    EXPECT_EQ(sbo::ParcelExpression(QStringLiteral("ODLN"), s), QStringLiteral("1"));
    EXPECT_TRUE(sbo::DocumentQuery(99, QStringLiteral("7"), s).contains(QStringLiteral(" FROM ((OINV LEFT JOIN"))) << "unknown types read invoices";
    EXPECT_EQ(sbo::LastNumberQuery(13, s),
              QStringLiteral("SELECT MAX(ODLN.DocNum) AS MaxNum FROM ODLN WHERE ODLN.DocNum >= 0 AND ODLN.DocDate >= '01/01/2000'"));
}

TEST(DocumentQueryText, OnlyPlainColumnNamesMayNameTheParcelField)
{
    EXPECT_TRUE(sbo::IsPlainColumnName(QStringLiteral("U_Boxes")));
    EXPECT_TRUE(sbo::IsPlainColumnName(QStringLiteral("StampNum")));
    for (const char *bad : {"", "1abc", "U Boxes", "x;DROP TABLE OINV", "a.b", "Packs--", "(1)"})
        EXPECT_FALSE(sbo::IsPlainColumnName(QString::fromLatin1(bad))) << bad;
}

// ---- import and scan on the fixture company

namespace {

// The same company on both kinds of server: the embedded demo server and a
// real PostgreSQL reached through ODBC.
enum class Server { Demo, Postgres };
void PrintTo(Server s, std::ostream *os) { *os << (s == Server::Demo ? "demo server" : "PostgreSQL"); }

struct Company : ::testing::TestWithParam<Server> {
    DemoCompany demo;
    QTemporaryDir logDir;
    ScriptedSeam ui;
    QString log;
    QString erp;
    sbo::ImportSettings settings;

    void SetUp() override
    {
        erp = GetParam() == Server::Demo ? DemoCompany::connString() : erpConnectionString();
        ASSERT_FALSE(erp.isEmpty());
        log = localdb::UpgradeDB(localdb::CheckCreateDB(logDir.path(), ui), ui);
        settings.readFromDate = QStringLiteral("01/01/2026");
    }
    qint32 read(qint16 type, const char *num, qint16 defaultCarrier = 99)
    {
        return sbo::ReadStockSBO(erp, log, type, QString::fromLatin1(num), defaultCarrier, settings, ui);
    }
    db::Recordset rows(const QString &where = QString())
    {
        db::Database d = db::Database::open(log);
        return d.openRecordset(QStringLiteral("Select * From tDocs") + where + QStringLiteral(" Order By WizFileID, Reference1"),
                               db::RecordsetType::Snapshot);
    }
    QVariant field(int type, int ref, const char *name)
    {
        db::Recordset r = rows(QStringLiteral(" Where WizFileID = %1 And Reference1 = %2").arg(type).arg(ref));
        return r.eof() ? QVariant(QStringLiteral("<no row>")) : r.value(QString::fromLatin1(name));
    }
    void setLocal(int type, int ref, const char *name, const QVariant &v)
    {
        db::Database d = db::Database::open(log);
        db::Recordset r = d.openRecordset(QStringLiteral("Select * From tDocs Where WizFileID = %1 And Reference1 = %2").arg(type).arg(ref));
        r.edit();
        r.setValue(QString::fromLatin1(name), v);
        r.update();
    }
};

} // namespace

TEST_P(Company, ANewDocumentGetsTheStartingValuesAndTheErpDetails)
{
    EXPECT_EQ(read(8, "1001"), 101);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().value(0).text.toStdString();
    db::Recordset r = rows();
    ASSERT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.value(QStringLiteral("WizFileID")).toInt(), 8);
    EXPECT_EQ(r.value(QStringLiteral("Reference1")).toInt(), 1001);
    EXPECT_EQ(r.value(QStringLiteral("RefDate")).toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(r.value(QStringLiteral("DocDate")).toDateTime().date(), QDate(2026, 3, 1));
    EXPECT_EQ(r.value(QStringLiteral("DueDate")).toDateTime().date(), QDate(2026, 3, 31));
    EXPECT_EQ(r.value(QStringLiteral("CustNum")).toString(), QStringLiteral("C001"));
    EXPECT_EQ(r.value(QStringLiteral("CustName")).toString(), QStringLiteral("כהן ובניו בע\"מ"));
    EXPECT_EQ(r.value(QStringLiteral("Reference2")).toString(), QStringLiteral("R-1"));
    EXPECT_EQ(r.value(QStringLiteral("NumAtCard")).toString(), QStringLiteral("PO-77"));
    EXPECT_EQ(r.value(QStringLiteral("TrnspCode")).toInt(), 1);
    EXPECT_DOUBLE_EQ(r.value(QStringLiteral("DocTotal")).toDouble(), 1500.5);
    EXPECT_EQ(r.value(QStringLiteral("Address1")).toString(), QStringLiteral("רחוב הרצל 1\r\nתל אביב")) << "ship-to, CR becomes CR LF";
    EXPECT_EQ(r.value(QStringLiteral("Contact")).toString(), QStringLiteral("משה לוי"));
    EXPECT_EQ(r.value(QStringLiteral("Phone")).toString(), QStringLiteral("03-7654321"));
    EXPECT_EQ(r.value(QStringLiteral("Mobile")).toString(), QStringLiteral("052-2222222"));
    EXPECT_EQ(r.value(QStringLiteral("City")).toString(), QStringLiteral("רמת גן")) << "the mail city first";
    EXPECT_EQ(r.value(QStringLiteral("Weight")).toDouble(), 1);
    EXPECT_EQ(r.value(QStringLiteral("PayType")).toString(), QStringLiteral("P/P"));
    EXPECT_EQ(r.value(QStringLiteral("CargoDetails")).toString(), QStringLiteral("?"));
    EXPECT_EQ(r.value(QStringLiteral("Remarks")).toString(), QStringLiteral("?"));
    EXPECT_EQ(r.value(QStringLiteral("Packs")).toInt(), 1);
    EXPECT_FALSE(r.value(QStringLiteral("Plates")).toBool());
    EXPECT_TRUE(r.value(QStringLiteral("OKPrint")).toBool());
    EXPECT_FALSE(r.value(QStringLiteral("OKToSend")).toBool());
    EXPECT_FALSE(r.value(QStringLiteral("WasSent")).toBool());
    EXPECT_FALSE(r.value(QStringLiteral("PrintDate")).isValid());
    EXPECT_FALSE(r.value(QStringLiteral("CODRemark")).isValid()) << "the remark box is cleared";
}

TEST_P(Company, ReadingAgainRefreshesTheErpFieldsAndKeepsTheClerks)
{
    read(8, "1001");
    setLocal(8, 1001, "Packs", 6);
    setLocal(8, 1001, "Remarks", QStringLiteral("שביר"));
    setLocal(8, 1001, "UPSNum", 5000.0);
    setLocal(8, 1001, "CustName", QStringLiteral("שם שהפקיד שינה"));
    setLocal(8, 1001, "Address1", QStringLiteral("כתובת ישנה"));
    read(8, "1001");
    EXPECT_EQ(rows().recordCount(), 1) << "no second row";
    EXPECT_EQ(field(8, 1001, "Packs").toInt(), 6);
    EXPECT_EQ(field(8, 1001, "Remarks").toString(), QStringLiteral("שביר"));
    EXPECT_EQ(field(8, 1001, "UPSNum").toDouble(), 5000);
    EXPECT_EQ(field(8, 1001, "CustName").toString(), QStringLiteral("כהן ובניו בע\"מ"));
    EXPECT_EQ(field(8, 1001, "Address1").toString(), QStringLiteral("רחוב הרצל 1\r\nתל אביב"));
}

TEST_P(Company, FallbacksForAddressPhonesCityAndCarrier)
{
    read(8, "1002", 42);
    EXPECT_EQ(field(8, 1002, "Address1").toString(), QStringLiteral("שדרות הנשיא 10\r\nחיפה")) << "bill-to when no ship-to";
    EXPECT_EQ(field(8, 1002, "Phone").toString(), QStringLiteral("04-8888888")) << "the partner's phone when the contact has none";
    EXPECT_EQ(field(8, 1002, "Mobile").toString(), QStringLiteral("054-3333333"));
    EXPECT_EQ(field(8, 1002, "City").toString(), QStringLiteral("חיפה"));
    EXPECT_EQ(field(8, 1002, "TrnspCode").toInt(), 42) << "no carrier in the ERP: the default";
    EXPECT_FALSE(field(8, 1002, "Reference2").isValid()) << "an empty reference is not written";

    read(8, "1003", 42);
    EXPECT_EQ(field(8, 1003, "TrnspCode").toInt(), 42) << "a negative carrier: the default";
    EXPECT_FALSE(field(8, 1003, "Address1").isValid()) << "no address at all leaves it empty";
    EXPECT_FALSE(field(8, 1003, "CustName").isValid()) << "the ERP's \"?\" reads as empty";
    EXPECT_FALSE(field(8, 1003, "Phone").isValid());
}

TEST_P(Company, ParcelsComeFromTheChosenSourceOnNewRowsOnly)
{
    settings.boxesFrom = 1; // stamps
    read(8, "1001");
    read(8, "1002");
    read(8, "1003");
    EXPECT_EQ(field(8, 1001, "Packs").toInt(), 3);
    EXPECT_EQ(field(8, 1002, "Packs").toInt(), 1) << "empty stamp";
    EXPECT_EQ(field(8, 1003, "Packs").toInt(), 1) << "a stamp that is no number";
    settings.boxesFrom = 3;
    settings.boxesField = QStringLiteral("U_Boxes");
    read(8, "1001");
    EXPECT_EQ(field(8, 1001, "Packs").toInt(), 3) << "an existing row keeps its parcels";
    read(1, "5001");
    EXPECT_EQ(field(1, 5001, "Packs").toInt(), 2);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_P(Company, AHeaderFieldThatIsNoPlainNameIsRefusedBeforeTheQuery)
{
    settings.boxesFrom = 3;
    settings.boxesField = QStringLiteral("U_Boxes FROM OINV; --");
    EXPECT_EQ(read(8, "1001"), 0);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("שגיאה"));
    EXPECT_EQ(rows().recordCount(), 0);
}

TEST_P(Company, TheRemarkBoxTakesTheHeaderCommentsWhenThereAreAny)
{
    settings.codRemarkFromComments = true;
    read(8, "1001");
    read(8, "1002");
    EXPECT_EQ(field(8, 1001, "CODRemark").toString(), QStringLiteral("לגבות במזומן"));
    EXPECT_FALSE(field(8, 1002, "CODRemark").isValid());
}

TEST_P(Company, EveryTypeReadsFromItsOwnTable)
{
    const QList<QPair<qint16, const char *>> docs = {{1, "5001"}, {2, "6001"}, {8, "1001"}, {13, "7001"}, {14, "8001"}, {15, "9001"}, {13, "1001"}};
    for (const auto &[type, num] : docs)
        EXPECT_GT(read(type, num), 0) << type << " " << num;
    EXPECT_EQ(rows().recordCount(), 7);
    EXPECT_EQ(field(13, 1001, "CustNum").toString(), QStringLiteral("C002")) << "the delivery note 1001, not the invoice";
    EXPECT_EQ(read(8, "7001"), 0) << "a delivery note number is no invoice";
    EXPECT_EQ(read(8, "1004"), 0) << "dated before the read-from date";
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_P(Company, TheLastNumberOfAType)
{
    EXPECT_EQ(sbo::GetStockSBONum(erp, 8, settings, ui), 1003);
    settings.readFromDate = QStringLiteral("01/01/2000");
    EXPECT_EQ(sbo::GetStockSBONum(erp, 8, settings, ui), 1004);
    settings.readFromDate = QStringLiteral("01/01/2030");
    EXPECT_EQ(sbo::GetStockSBONum(erp, 8, settings, ui), 0);
    EXPECT_TRUE(ui.messages().isEmpty()) << "no document from that date is an answer, not an error";
}

TEST_P(Company, AMissingCompanyIsReportedAndWritesNothing)
{
    QString wrong = erp;
    wrong.replace(QStringLiteral("TESTCO"), QStringLiteral("NOSUCH"));
    EXPECT_EQ(sbo::ReadStockSBO(wrong, log, 8, QStringLiteral("1001"), 1, settings, ui), 0);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("שגיאה"));
    EXPECT_FALSE(ui.messages()[0].text.isEmpty());
    EXPECT_EQ(rows().recordCount(), 0);
}

TEST_P(Company, TheCarrierScanAddsMissingCarriersAndOnlyRenamesKnownOnes)
{
    EXPECT_EQ(sbo::ReadTrnspSBO(erp, log, ui), -1);
    db::Database d = db::Database::open(log);
    {
        db::Recordset c = d.openRecordset(QStringLiteral("Select * From tCarrier Order By TrnspCode"), db::RecordsetType::Snapshot);
        ASSERT_EQ(c.recordCount(), 5);
        EXPECT_EQ(c.value(QStringLiteral("TrnspName")).toString(), QStringLiteral("דואר ישראל"));
        EXPECT_EQ(c.value(QStringLiteral("FromShipNum")).toDouble(), 10000);
        EXPECT_EQ(c.value(QStringLiteral("ToShipNum")).toDouble(), 20000);
        EXPECT_EQ(c.value(QStringLiteral("Email")).toString(), sbo::PlaceholderEmail);
        EXPECT_EQ(c.value(QStringLiteral("EmailSubject")).toString(), QStringLiteral("קובץ משלוחים"));
        EXPECT_EQ(c.value(QStringLiteral("EmailMessage")).toString(), QStringLiteral("רצב קובץ משלוחים מחברתנו"));
        EXPECT_EQ(c.value(QStringLiteral("OutFile")).toString(), QStringLiteral("c:\\"));
        EXPECT_EQ(c.value(QStringLiteral("FromFileNum")).toInt(), 1);
        EXPECT_FALSE(c.value(QStringLiteral("SuppCode")).isValid());
        c.moveNext();
        EXPECT_EQ(c.value(QStringLiteral("TrnspName")).toString(), QStringLiteral("שליחויות מהירות")) << "trimmed";
        c.moveNext();
        EXPECT_EQ(c.value(QStringLiteral("TrnspName")).toString(), QStringLiteral("3")) << "a blank name: the code";
        c.moveNext();
        EXPECT_EQ(c.value(QStringLiteral("TrnspName")).toString(), QStringLiteral("4")) << "no name: the code";
    }
    d.execute(QStringLiteral("UPDATE tCarrier SET FromShipNum = 500, TrnspName = 'old' WHERE TrnspCode = 1"));
    EXPECT_EQ(sbo::ReadTrnspSBO(erp, log, ui), -1);
    db::Recordset c = d.openRecordset(QStringLiteral("Select * From tCarrier Where TrnspCode = 1"), db::RecordsetType::Snapshot);
    EXPECT_EQ(c.value(QStringLiteral("FromShipNum")).toDouble(), 500) << "a scan never overwrites the ranges";
    EXPECT_EQ(c.value(QStringLiteral("TrnspName")).toString(), QStringLiteral("דואר ישראל"));
    EXPECT_EQ(d.openRecordset(QStringLiteral("tCarrier")).recordCount(), 5);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_P(Company, TheCarrierListSkipsNamelessCarriers)
{
    const auto entries = sbo::CarrierListEntries(erp);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], qMakePair(QStringLiteral("דואר ישראל"), qint32(1)));
    EXPECT_EQ(entries[1], qMakePair(QStringLiteral("שליחויות מהירות"), qint32(2)));
    EXPECT_EQ(entries[2], qMakePair(QStringLiteral("UPS"), qint32(5)));
}

INSTANTIATE_TEST_SUITE_P(Servers, Company, ::testing::Values(Server::Demo, Server::Postgres),
                         [](const auto &info) { return info.param == Server::Demo ? std::string("Demo") : std::string("Postgres"); });

// ---- a server that refuses

struct RefusingServer : ::testing::Test {
    QTemporaryDir logDir;
    ScriptedSeam ui;
    QString log;
    sbo::ImportSettings settings;
    void SetUp() override { log = localdb::UpgradeDB(localdb::CheckCreateDB(logDir.path(), ui), ui); }
    void expectCleanFailure(const QString &conn, const char *driverText)
    {
        EXPECT_EQ(sbo::ReadStockSBO(conn, log, 8, QStringLiteral("1001"), 1, settings, ui), 0);
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_EQ(ui.messages()[0].title, QStringLiteral("שגיאה"));
        EXPECT_TRUE(ui.messages()[0].text.contains(QString::fromLatin1(driverText), Qt::CaseInsensitive))
            << ui.messages()[0].text.toStdString();
        db::Database d = db::Database::open(log);
        EXPECT_EQ(d.openRecordset(QStringLiteral("tDocs")).recordCount(), 0) << "nothing half-written";
        EXPECT_EQ(sbo::ReadTrnspSBO(conn, log, ui), 0);
        EXPECT_EQ(d.openRecordset(QStringLiteral("tCarrier")).recordCount(), 0);
    }
};

TEST_F(RefusingServer, AWrongPasswordIsTheDriversOwnWords)
{
    QString conn = erpConnectionString();
    conn.replace(QStringLiteral("PWD=secret"), QStringLiteral("PWD=wrong"));
    expectCleanFailure(conn, "password");
}

TEST_F(RefusingServer, AStoppedServerIsReportedNotWaitedOnForever)
{
    QString conn = erpConnectionString();
    conn.replace(QRegularExpression(QStringLiteral("Port=\\d+")), QStringLiteral("Port=1"));
    expectCleanFailure(conn, "connect");
}

// ---- the panel commands and the logon window

namespace {

void connectTo(MemorySettingsStore &s, const QString &database = QStringLiteral("TESTCO"))
{
    s.save(QStringLiteral("NVSHIP"), QStringLiteral("Params"), QStringLiteral("ConnServer"), QStringLiteral("nvship-demo"));
    s.save(QStringLiteral("NVSHIP"), QStringLiteral("Params"), QStringLiteral("ConnDataBase"), database);
    s.save(QStringLiteral("NVSHIP"), QStringLiteral("Params"), QStringLiteral("ReadFromDate"), QStringLiteral("01/01/2026"));
}

} // namespace

TEST(PanelCommands, StartUpFillsTheCarrierListFromTheErp)
{
    DemoCompany erp;
    Desk d([](MemorySettingsStore &s) { connectTo(s); });
    QComboBox *list = d->panel().cmbCarrier;
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(2), QStringLiteral("UPS"));
    EXPECT_EQ(list->itemData(2).toInt(), 5);
    EXPECT_EQ(list->itemData(0).toInt(), 1);

    Desk off([](MemorySettingsStore &s) { connectTo(s, QStringLiteral("norvak02")); });
    EXPECT_EQ(off->panel().cmbCarrier->count(), 0) << "the default company name makes no connection";
}

TEST(PanelCommands, ReadingADocumentFromThePanel)
{
    DemoCompany erp;
    QTemporaryDir logDir;
    Desk d([](MemorySettingsStore &s) { connectTo(s); });
    d.ctl("txtDBLocation").setText(logDir.path());
    d.ctl("txtInvNum").setText(QStringLiteral("12a"));
    d->click(QStringLiteral("ShowTransButt"));
    ASSERT_EQ(d.seam.messages().size(), 1);
    EXPECT_EQ(d.lastText(), QStringLiteral("לא הוקלד מספר חשבונית"));
    EXPECT_EQ(d.lastTitle(), QStringLiteral("שגיאה"));
    EXPECT_FALSE(QFile::exists(logDir.path() + QStringLiteral("/nvship.ndb"))) << "nothing else happens";

    d.ctl("txtInvNum").setText(QStringLiteral("1001"));
    d->click(QStringLiteral("ShowTransButt"));
    EXPECT_EQ(d.lastTitle(), QStringLiteral("תקלה")) << "a log only checked, never upgraded, has no default-carrier field";

    d->click(QStringLiteral("cmdReadTrnsp"));
    EXPECT_EQ(d->panel().Message1->text(), QStringLiteral("הסריקה הסתיימה"));
    d->click(QStringLiteral("ShowTransButt"));
    EXPECT_EQ(d.lastText(), QStringLiteral("לא הוגדר משלח ברירת מחדל")) << "no carrier is the default yet";
    {
        db::Database db = db::Database::open(d->PermDBFile);
        db.execute(QStringLiteral("UPDATE tCarrier SET IsDefault = True WHERE TrnspCode = 5"));
    }
    d.seam.clear();
    d.ctl("txtInvNum").setText(QStringLiteral("1002"));
    d->click(QStringLiteral("ShowTransButt"));
    EXPECT_TRUE(d.seam.messages().isEmpty()) << d.lastText().toStdString();
    EXPECT_EQ(d->panel().Message1->text(), QStringLiteral("קריאת הנתונים הסתיימה"));
    db::Database db = db::Database::open(d->PermDBFile);
    db::Recordset r = db.openRecordset(QStringLiteral("Select * From tDocs"), db::RecordsetType::Snapshot);
    ASSERT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.value(QStringLiteral("TrnspCode")).toInt(), 5);
}

TEST(PanelCommands, ReadingWithoutALogOrAfterStop)
{
    DemoCompany erp;
    QTemporaryDir logDir;
    Desk d([](MemorySettingsStore &s) { connectTo(s); });
    d.ctl("txtDBLocation").setText(logDir.path() + QStringLiteral("/absent"));
    d.ctl("txtInvNum").setText(QStringLiteral("1001"));
    d->click(QStringLiteral("ShowTransButt"));
    EXPECT_EQ(d.lastText(), QStringLiteral("הגדרות המערכת לא נמצאו. יש לבצע קודם איתחול מערכת"));
    EXPECT_EQ(d.lastTitle(), QStringLiteral("הודעה"));

    d.ctl("txtDBLocation").setText(logDir.path());
    d->click(QStringLiteral("cmdReadTrnsp"));
    {
        db::Database db = db::Database::open(d->PermDBFile);
        db.execute(QStringLiteral("UPDATE tCarrier SET IsDefault = True WHERE TrnspCode = 1"));
    }
    d->click(QStringLiteral("CmdStop"));
    d->click(QStringLiteral("ShowTransButt"));
    EXPECT_EQ(d->panel().Message1->text(), QStringLiteral("קורא מסמכים")) << "after a stop the read does not go on to the editor";
}

TEST(PanelCommands, TakeTheLastDocument)
{
    DemoCompany erp;
    Desk d([](MemorySettingsStore &s) { connectTo(s); });
    d.ctl("cmbDocType").setListIndex(1); // delivery notes
    d->click(QStringLiteral("ImgLast"));
    EXPECT_EQ(d.ctl("txtInvNum").text(), QStringLiteral("7001"));
    d.ctl("txtReadFromDate").setText(QStringLiteral("01/01/2031"));
    d->click(QStringLiteral("ImgLast"));
    EXPECT_EQ(d.ctl("txtInvNum").text(), QStringLiteral("0"));
    d.ctl("cmbDocType").setListIndex(-1);
    d->click(QStringLiteral("ImgLast"));
    EXPECT_EQ(d.lastText(), QStringLiteral("לא הוגדר סוג מסמך לקריאה"));
    EXPECT_EQ(d.seam.messages().size(), 1);
}

TEST(PanelCommands, AnEmptyUserSwitchesTheDeskToTheWindowsLogin)
{
    Desk d;
    d->ConnUID.clear();
    d->ConnServer = QStringLiteral("nowhere");
    d->ConnDataBase = QStringLiteral("X");
    d.ctl("cmbDocType").setListIndex(0);
    d->click(QStringLiteral("ImgLast"));
    EXPECT_EQ(d->ConnType, 3);
    EXPECT_EQ(d.lastTitle(), QStringLiteral("שגיאה"));
}

TEST(LogonWindow, ShowsTheValuesListsCompaniesAndKeepsTheTypedName)
{
    DemoCompany erp;
    ScriptedSeam ui;
    MemorySettingsStore store;
    sbo::ConnValues v{QStringLiteral("nvship-demo"), QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("typed"), 1};
    sbo::LogonWindow w(v, store, ui);
    w.Form_Load();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Connect to SAP Business One"));
    EXPECT_EQ(w.txtConnPWD->text(), QStringLiteral("pw"));
    EXPECT_EQ(w.txtConnPWD->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.LblMsg->text(), QStringLiteral("מומלץ לבצע בדיקה לאחר שינוי ערכי ההתחברות!"));
    w.cmdRefresh->click();
    ASSERT_EQ(w.cmbDataBase->count(), 3);
    EXPECT_EQ(w.cmbDataBase->itemText(0), QStringLiteral("ACME")) << "in name order";
    EXPECT_EQ(w.cmbDataBase->currentIndex(), 0);
    EXPECT_EQ(w.txtConnDatabase->text(), QStringLiteral("typed"));
    w.cmbDataBase->setCurrentIndex(2);
    w.cmbDataBase_Click();
    EXPECT_EQ(w.txtConnDatabase->text(), QStringLiteral("TESTCO"));
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST(LogonWindow, TheTestStopsAtTheFirstCompanyThatFails)
{
    DemoCompany erp;
    ScriptedSeam ui;
    MemorySettingsStore store;
    sbo::ConnValues v{QStringLiteral("nvship-demo"), QStringLiteral("sa"), QString(), QString(), 1};
    sbo::LogonWindow w(v, store, ui);
    w.Form_Load();
    w.txtConnDatabase->setText(QStringLiteral("TESTCO"));
    w.CmdCheck->click();
    EXPECT_EQ(w.LblMsg->text(), QStringLiteral("הבדיקה הסתיימה בהצלחה"));
    w.txtConnDatabase->setText(QStringLiteral(" TESTCO;NOSUCH;TESTCO "));
    w.CmdCheck->click();
    EXPECT_EQ(w.LblMsg->text(), QStringLiteral("הבדיקה לא הסתיימה בהצלחה"));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("תקלה"));
    EXPECT_EQ(ui.messages()[0].flags, 16);
    w.txtConnDatabase->setText(QStringLiteral("TESTCO; TESTCO"));
    w.CmdCheck->click();
    EXPECT_EQ(w.LblMsg->text(), QStringLiteral("הבדיקה לא הסתיימה בהצלחה")) << "the blank after ; stays in front of the name";
}

TEST(LogonWindow, OkSavesTheFourTextsExactlyAndCancelNothing)
{
    Desk d;
    d.seam.onNextModal([](QDialog &w) {
        auto &logon = static_cast<sbo::LogonWindow &>(w);
        logon.txtConnServer->setText(QStringLiteral(" srv\\sql "));
        logon.txtConnPWD->setText(QStringLiteral("p w"));
        logon.cmdCancel->click();
    });
    d->click(QStringLiteral("CmdConnect"));
    EXPECT_EQ(d->ConnServer, QStringLiteral("server"));
    EXPECT_FALSE(d.store.read(QStringLiteral("NVSHIP"), QStringLiteral("Params"), QStringLiteral("ConnServer")).has_value());

    d.seam.onNextModal([](QDialog &w) {
        auto &logon = static_cast<sbo::LogonWindow &>(w);
        EXPECT_EQ(logon.txtConnServer->text(), QStringLiteral("server"));
        logon.txtConnServer->setText(QStringLiteral(" srv\\sql "));
        logon.txtConnPWD->setText(QStringLiteral("p w"));
        logon.cmdOK->click();
    });
    d->ConnType = 2;
    d->click(QStringLiteral("CmdConnect"));
    EXPECT_EQ(d.seam.windowsShown().size(), 2);
    EXPECT_EQ(d->ConnServer, QStringLiteral(" srv\\sql "));
    EXPECT_EQ(d->ConnPWD, QStringLiteral("p w"));
    EXPECT_EQ(d->ConnType, 2);
    auto stored = [&](const char *k) { return d.store.read(QStringLiteral("NVSHIP"), QStringLiteral("Params"), QString::fromLatin1(k)); };
    EXPECT_EQ(stored("ConnServer"), QStringLiteral(" srv\\sql "));
    EXPECT_EQ(stored("ConnPWD"), QStringLiteral("p w"));
    EXPECT_EQ(stored("ConnUID"), QStringLiteral("sa"));
    EXPECT_EQ(stored("ConnDataBase"), QStringLiteral("norvak02"));
    EXPECT_FALSE(stored("ConnType").has_value());
}
