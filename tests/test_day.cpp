// A whole shipping day on real servers: documents read out of the ERP
// (PostgreSQL through the same ODBC path a SQL Server takes), labels printed
// on CUPS, each carrier's transfer file mailed over SMTP, and the log left
// with every document sent under the number of the file that holds it.

#include "CupsServer.h"
#include "EnvFile.h"
#include "ErpServer.h"
#include "LabelDesk.h"
#include "LogRowsOf.h"
#include "MailServer.h"
#include "PanelValues.h"
#include "Shown.h"
#include "ToolRun.h"
#include "common/Titles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QThread>

using namespace nv;
using namespace Qt::StringLiterals;
using namespace nv::test;

namespace {

const bool onPrintServer = useCupsServer();

// The desk always asks the driver manager for "SQL Server"; here that name
// leads to psqlODBC and the test server, through a driver list of our own.
QString pointSqlServerAtTestErp(const QString &folder)
{
    const QString driver = envFileValue(erpServerDir() + u"/odbcinst.ini"_s, u"Driver"_s);
    writeBytes(folder + u"/odbcinst.ini"_s, u"[SQL Server]\nDriver=%1\n"_s.arg(driver).toUtf8());
    qputenv("ODBCSYSINI", QFile::encodeName(folder));
    // A SQL Server name would carry its port after a comma; psqlODBC leaves
    // the port to libpq, which reads PGPORT.
    qputenv("PGPORT", erpServerSetting(u"PGPORT"_s).toLatin1());
    return u"127.0.0.1"_s;
}

const QString Labels = u"Label_Printer"_s;

// Waits (up to 20 s) until the label queue has written `count` jobs.
QStringList waitForJobs(int count)
{
    for (int i = 0; i < 200 && jobsOf(Labels).size() < count; ++i)
        QThread::msleep(100);
    return jobsOf(Labels);
}

struct Day : ::testing::Test {
    QTemporaryDir dir;
    QString server;
    std::unique_ptr<Desk> desk;
    QMap<int, QString> mailTo; // carrier code → its address on the mail server

    void SetUp() override
    {
        ASSERT_TRUE(onPrintServer) << "no CUPS test server (fixture CupsServer)";
        server = pointSqlServerAtTestErp(dir.path());
        qputenv("TEMP", QFile::encodeName(dir.path()));
        desk = std::make_unique<Desk>([this](MemorySettingsStore &s) {
            put(s, {{"ConnServer", server}, {"ConnUID", "sa"}, {"ConnPWD", "secret"}, {"ConnDataBase", "TESTCO"},
                    {"DBLocation", dir.path()}, {"ReadFromDate", "01/01/2026"}});
        });
    }
    Panel &panel() { return (*desk)->panel(); }
    void click(const char *command) { (*desk)->click(QString::fromLatin1(command)); }
    QString faults() const { return shown(desk->seam, {title::Fault, title::Error}); }

    // Each carrier the scan brought sends to a folder and an address of its own.
    void setUpCarriers()
    {
        db::Database d = db::Database::open((*desk)->PermDBFile());
        db::Recordset r = d.openRecordset(u"Select * From tCarrier"_s);
        for (; !r.eof(); r.moveNext()) {
            const int code = r.value(u"TrnspCode"_s).toInt();
            const QString folder = dir.path() + u"/out%1"_s.arg(code);
            QDir().mkpath(folder);
            mailTo[code] = uniqueAddress(u"carrier%1"_s.arg(code));
            r.edit();
            r.setValue(u"OutFile"_s, folder);
            r.setValue(u"Email"_s, mailTo[code]);
            r.setValue(u"IsDefault"_s, code == 5);
            r.update();
        }
    }
    void readAndLabel(int docType, int number)
    {
        panel().cmbDocType->setCurrentIndex(panel().cmbDocType->findData(docType));
        panel().txtInvNum->setText(QString::number(number));
        click("ShowTransButt");
        click("PrintButt");
    }
};

struct SentDoc {
    int type, ref, carrier, fileNum;
};

QList<SentDoc> documentsOf(const QString &log)
{
    QList<SentDoc> docs;
    eachRow(log, u"Select * From tDocs Order By WizFileID, Reference1"_s, [&](const db::Recordset &r) {
        docs << SentDoc{r.value(u"WizFileID"_s).toInt(), r.value(u"Reference1"_s).toInt(), r.value(u"TrnspCode"_s).toInt(),
                        r.value(u"WasSent"_s).toBool() ? r.value(u"FileNum"_s).toInt() : -1};
    });
    return docs;
}

} // namespace

TEST_F(Day, FromTheErpToTheCarriersMailboxes)
{
    // Morning: the log, the carriers, the default carrier.
    click("cmdInitSystem");
    ASSERT_FALSE((*desk)->PermDBFile().isEmpty()) << faults().toStdString();
    click("cmdReadTrnsp");
    setUpCarriers();
    ASSERT_EQ(mailTo.keys(), (QList<int>{1, 2, 3, 4, 5})) << "every carrier of the ERP";

    // Four documents of three types; one has no carrier and takes the default.
    panel().chkAutoPrint->setChecked(true);
    panel().cmbPrinter->setCurrentIndex(panel().cmbPrinter->findText(Labels));
    const int jobsBefore = jobsOf(Labels).size();
    readAndLabel(8, 1001);
    readAndLabel(8, 1002);
    readAndLabel(13, 1001);
    readAndLabel(1, 5001);
    ASSERT_EQ(faults(), QString());

    const QStringList printed = waitForJobs(jobsBefore + 4);
    ASSERT_EQ(printed.size(), jobsBefore + 4) << "one job per document on the label printer";
    const QString lastJob = jobFolder(Labels) + u'/' + printed.last();
    const QString pdf = dir.path() + u"/last-job.pdf"_s;
    QFile::copy(lastJob, pdf);
    EXPECT_TRUE(pdfText(pdf).contains(u"כהן ובניו"_s)) << "the order's customer on the last job";

    // Evening: the transfer files, mailed, the documents marked.
    panel().dtFromDate1->setDate(QDate(2026, 1, 1));
    panel().dtToDate1->setDate(QDate::currentDate());
    panel().OptAllDocs[1]->setChecked(true);
    panel().cmbCarrier->setCurrentIndex(-1);
    panel().cmbFileType->setCurrentIndex(2);
    panel().chkEmailOK->setCheckState(Qt::Checked);
    panel().txtSmtpServer->setText(u"127.0.0.1"_s);
    panel().txtSmtpPort->setText(QString::number(mailServerPort()));
    panel().txtSmtpSender->setText(u"משלוחים <desk@shipper.example>"_s);
    panel().txtSuppCode->setText(u"4711"_s);
    click("ExcelButt");
    ASSERT_EQ(faults(), QString());
    EXPECT_EQ(desk->lastText(), test::closingMessage(u"127.0.0.1"_s));

    const QList<SentDoc> sent = documentsOf((*desk)->PermDBFile());
    ASSERT_EQ(sent.size(), 4);
    QMap<int, QSet<int>> refsByCarrier;
    for (const SentDoc &d : sent) {
        ASSERT_GT(d.fileNum, 0) << d.type << "/" << d.ref << " is marked as sent";
        const QString file = dir.path() + u"/out%1/ups_spt.4711.%2.txt"_s.arg(d.carrier).arg(d.fileNum);
        const QByteArray bytes = readBytes(file);
        EXPECT_TRUE(bytes.contains(QByteArray::number(d.ref))) << file.toStdString() << " holds " << d.ref;
        refsByCarrier[d.carrier] << d.ref;
    }
    for (auto it = mailTo.begin(); it != mailTo.end(); ++it) {
        const QJsonArray got = mailFor(it.value());
        if (!refsByCarrier.contains(it.key())) {
            EXPECT_TRUE(got.isEmpty()) << "carrier " << it.key() << " had nothing to send";
            continue;
        }
        ASSERT_EQ(got.size(), 1) << "carrier " << it.key();
        const QJsonArray files = got[0]["attachments"].toArray();
        ASSERT_EQ(files.size(), 1);
        const QString name = files[0]["filename"].toString();
        EXPECT_EQ(QByteArray::fromBase64(files[0]["data"].toString().toLatin1()),
                  readBytes(dir.path() + u"/out%1/"_s.arg(it.key()) + name))
            << "the carrier gets exactly the file the desk kept";
        EXPECT_EQ(got[0]["subject"].toString(), u"קובץ משלוחים"_s);
    }

    // A second press the same evening finds nothing left to send.
    click("ExcelButt");
    for (const QString &address : mailTo)
        EXPECT_LE(mailFor(address).size(), 1) << address.toStdString();
    EXPECT_EQ(faults(), QString());
}
