// Printing on a real CUPS server whose queues write every job to a file:
// the user's default printer is read, switched like `lpoptions -d` and put
// back; the label run prints one page per parcel on the chosen queue, and
// what comes out of the queue is read back as text and as barcodes.

#include "Caught.h"
#include "CupsServer.h"
#include "LabelDesk.h"
#include "ToolRun.h"
#include "labels/DefaultPrinter.h"
#include "labels/PrinterFunctions.h"
#include "platform/Process.h"
#include "platform/TextFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QProcess>
#include <QThread>
#include <csignal>

using namespace nv;
using namespace nv::test;

namespace {

const bool onTestServer = useCupsServer();

QStringList jobs(const QString &queue) { return jobsOf(queue); }

// Waits (up to 20 s) for the queue to write one more job than `before`.
QString nextJob(const QString &queue, int before)
{
    for (int i = 0; i < 200; ++i) {
        const QStringList now = jobs(queue);
        if (now.size() > before)
            return jobFolder(queue) + QLatin1Char('/') + now.last();
        QThread::msleep(100);
    }
    return QString();
}

struct Printing : LabelDesk {
    void SetUp() override
    {
        ASSERT_TRUE(onTestServer) << "no CUPS test server (fixture CupsServer)";
        SetDefPrinter(QStringLiteral("Office"));
        LabelDesk::SetUp();
        desk->panel().chkAutoPrint->setChecked(true);
    }
    void choosePrinter(const QString &name)
    {
        QComboBox *list = desk->panel().cmbPrinter;
        list->setCurrentIndex(list->findText(name));
        ASSERT_EQ(list->currentText(), name);
    }
};

TEST_F(Printing, DefaultPrinterIsReadSwitchedAndSeenByOtherPrograms)
{
    EXPECT_EQ(GetDefPrinter(), QStringLiteral("Office"));
    EXPECT_EQ(desk->WinDefPrinter, QStringLiteral("Office"));
    QComboBox *list = desk->panel().cmbPrinter;
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), QStringLiteral("Label_Printer"));
    EXPECT_EQ(list->itemText(1), QStringLiteral("Office"));

    SetDefPrinter(QStringLiteral("Label_Printer"));
    EXPECT_EQ(GetDefPrinter(), QStringLiteral("Label_Printer"));
    EXPECT_TRUE(runTool(QStringLiteral("lpstat"), {QStringLiteral("-d")}).contains(QStringLiteral("Label_Printer")));

    const Error e = caught([] { SetDefPrinter(QStringLiteral("No_Such_Printer")); });
    EXPECT_EQ(e.number(), 482);
    EXPECT_TRUE(e.description().contains(QStringLiteral("No_Such_Printer")));
    EXPECT_EQ(GetDefPrinter(), QStringLiteral("Label_Printer"));
    SetDefPrinter(QStringLiteral("Office"));
}

TEST_F(Printing, TwoParcelsPrintAsTwoPagesOnTheChosenPrinterAndTheDefaultComesBack)
{
    invoice(800, 2, {{QStringLiteral("CustName"), QStringLiteral("דני כהן ובניו")}});
    choose(800);
    choosePrinter(QStringLiteral("Label_Printer"));
    const int before = jobs(QStringLiteral("Label_Printer")).size();
    const int officeBefore = jobs(QStringLiteral("Office")).size();
    ASSERT_TRUE(desk->click(QStringLiteral("PrintButt")));
    EXPECT_TRUE(desk.seam.messages().isEmpty()) << desk.lastText().toStdString();
    EXPECT_EQ(message1(), QStringLiteral("המדבקות מוכנות להדפסה"));

    const QString job = nextJob(QStringLiteral("Label_Printer"), before);
    ASSERT_FALSE(job.isEmpty()) << "no job reached the label queue";
    EXPECT_EQ(GetDefPrinter(), QStringLiteral("Office"));
    EXPECT_EQ(jobs(QStringLiteral("Office")).size(), officeBefore);

    EXPECT_EQ(pdfPages(job), 2);
    const QString text = pdfText(job);
    EXPECT_TRUE(text.contains(QStringLiteral("5000-01"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("5000-02")));
    EXPECT_TRUE(text.contains(QStringLiteral("דני כהן ובניו")));

    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"), job,
                                         dir.path() + QStringLiteral("/printed")});
    EXPECT_EQ(scanBarcodes({dir.path() + QStringLiteral("/printed-1.png"), dir.path() + QStringLiteral("/printed-2.png")}),
              (QStringList{QStringLiteral("5000-01"), QStringLiteral("5000-02")}));
}

TEST_F(Printing, WithoutAChoiceTheDefaultPrintsAndTwoRunsSwitchTwice)
{
    invoice(801, 1);
    choose(801);
    desk->panel().cmbPrinter->setCurrentIndex(-1);
    int office = jobs(QStringLiteral("Office")).size();
    ASSERT_TRUE(desk->click(QStringLiteral("PrintButt")));
    EXPECT_FALSE(nextJob(QStringLiteral("Office"), office).isEmpty());

    choosePrinter(QStringLiteral("Label_Printer"));
    for (int run = 0; run < 2; ++run) {
        const int labels = jobs(QStringLiteral("Label_Printer")).size();
        ASSERT_TRUE(desk->click(QStringLiteral("PrintButt")));
        EXPECT_FALSE(nextJob(QStringLiteral("Label_Printer"), labels).isEmpty());
        EXPECT_EQ(GetDefPrinter(), QStringLiteral("Office"));
    }
    EXPECT_TRUE(desk.seam.messages().isEmpty()) << desk.lastText().toStdString();
}

TEST_F(Printing, AnUnknownPrinterIsSaidUnderFaultAndTheDefaultStays)
{
    invoice(802, 1);
    choose(802);
    desk->panel().cmbPrinter->addItem(QStringLiteral("Removed_Printer"));
    choosePrinter(QStringLiteral("Removed_Printer"));
    ASSERT_TRUE(desk->click(QStringLiteral("PrintButt")));
    ASSERT_EQ(desk.seam.messages().size(), 1);
    EXPECT_EQ(desk.lastTitle(), QStringLiteral("תקלה"));
    EXPECT_TRUE(desk.lastText().contains(QStringLiteral("Removed_Printer")));
    EXPECT_EQ(GetDefPrinter(), QStringLiteral("Office"));
}

TEST_F(Printing, ADeskKilledWhilePrintingLeavesTheDefaultForTheNextStartToPutBack)
{
    invoice(803, 1);
    const QString state = labels::DefaultPrinterStateFile();
    QProcess run;
    run.start(QStringLiteral(NVSHIP_BIN),
              {QStringLiteral("click"), QStringLiteral("PrintButt"), QStringLiteral("--set"), QStringLiteral("PermDBFile=") + log,
               QStringLiteral("--set"), QStringLiteral("txtInvNum=803"), QStringLiteral("--set"), QStringLiteral("cmbDocType=0"),
               QStringLiteral("--set"), QStringLiteral("cmbPrinter=0"), QStringLiteral("--set"), QStringLiteral("chkAutoPrint=1")});
    ASSERT_TRUE(run.waitForStarted());
    // The label printer is the default while the run prints; the printer
    // to put back is on the disk before the switch.
    for (int i = 0; i < 500 && GetDefPrinter() != QStringLiteral("Label_Printer"); ++i)
        QThread::msleep(10);
    ASSERT_EQ(GetDefPrinter(), QStringLiteral("Label_Printer")) << run.readAllStandardError().toStdString();
    EXPECT_TRUE(fromWindows1255(readBytes(state)).startsWith(QStringLiteral("Printer=Office\r\n")));
    ::kill(pid_t(run.processId()), SIGKILL);
    run.waitForFinished();
    EXPECT_EQ(GetDefPrinter(), QStringLiteral("Label_Printer"));

    Desk next;
    EXPECT_EQ(GetDefPrinter(), QStringLiteral("Office"));
    EXPECT_EQ(next->WinDefPrinter, QStringLiteral("Office")) << "not the label printer the killed desk left";
    EXPECT_FALSE(QFile::exists(state));

    // A desk still printing keeps its note; a desk starting meanwhile notes
    // the printer to put back, not the label printer, and touches nothing.
    SetDefPrinter(QStringLiteral("Label_Printer"));
    writeBytes(state, QStringLiteral("Printer=Office\r\nHost=%1\r\nPid=1\r\n").arg(proc::hostName()).toLatin1());
    Desk meanwhile;
    EXPECT_EQ(meanwhile->WinDefPrinter, QStringLiteral("Office"));
    EXPECT_EQ(GetDefPrinter(), QStringLiteral("Label_Printer"));
    EXPECT_TRUE(QFile::exists(state));
    QFile::remove(state);
    SetDefPrinter(QStringLiteral("Office"));
}

TEST_F(Printing, ShutDownPutsBackTheDefaultFoundAtStart)
{
    SetDefPrinter(QStringLiteral("Label_Printer"));
    desk->UserControl_Terminate();
    EXPECT_EQ(GetDefPrinter(), QStringLiteral("Office"));
}

} // namespace
