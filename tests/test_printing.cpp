// Printing on a real CUPS server whose queues write every job to a file:
// the user's default printer is read, switched like `lpoptions -d` and put
// back; the label run prints one page per parcel on the chosen queue, and
// what comes out of the queue is read back as text and as barcodes.

#include "Caught.h"
#include "CupsServer.h"
#include "HostRun.h"
#include "LabelDesk.h"
#include "ToolRun.h"
#include "labels/DefaultPrinter.h"
#include "labels/PrinterFunctions.h"
#include "platform/Process.h"
#include "platform/TextFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QThread>
#include <csignal>

using namespace nv;
using namespace Qt::StringLiterals;
using namespace nv::test;

namespace {

const bool onTestServer = useCupsServer();

// Waits (up to 20 s) for the queue to write one more job than `before`.
QString nextJob(const QString &queue, int before)
{
    for (int i = 0; i < 200; ++i) {
        const QStringList now = jobsOf(queue);
        if (now.size() > before)
            return jobFolder(queue) + u'/' + now.last();
        QThread::msleep(100);
    }
    return QString();
}

struct Printing : LabelDesk {
    void SetUp() override
    {
        ASSERT_TRUE(onTestServer) << "no CUPS test server (fixture CupsServer)";
        SetDefPrinter(u"Office"_s);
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
    EXPECT_EQ(GetDefPrinter(), u"Office"_s);
    EXPECT_EQ(desk->WinDefPrinter(), u"Office"_s);
    QComboBox *list = desk->panel().cmbPrinter;
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), u"Label_Printer"_s);
    EXPECT_EQ(list->itemText(1), u"Office"_s);

    SetDefPrinter(u"Label_Printer"_s);
    EXPECT_EQ(GetDefPrinter(), u"Label_Printer"_s);
    EXPECT_TRUE(runTool(u"lpstat"_s, {u"-d"_s}).contains(u"Label_Printer"_s));

    const Error e = caught([] { SetDefPrinter(u"No_Such_Printer"_s); });
    EXPECT_EQ(e.number(), 482);
    EXPECT_TRUE(e.description().contains(u"No_Such_Printer"_s));
    EXPECT_EQ(GetDefPrinter(), u"Label_Printer"_s);
    SetDefPrinter(u"Office"_s);
}

TEST_F(Printing, TwoParcelsPrintAsTwoPagesOnTheChosenPrinterAndTheDefaultComesBack)
{
    invoice(800, 2, {{u"CustName"_s, u"דני כהן ובניו"_s}});
    choose(800);
    choosePrinter(u"Label_Printer"_s);
    const int before = jobsOf(u"Label_Printer"_s).size();
    const int officeBefore = jobsOf(u"Office"_s).size();
    ASSERT_TRUE(desk->click(u"PrintButt"_s));
    EXPECT_TRUE(desk.seam.messages().isEmpty()) << desk.lastText().toStdString();
    EXPECT_EQ(message1(), u"המדבקות מוכנות להדפסה"_s);

    const QString job = nextJob(u"Label_Printer"_s, before);
    ASSERT_FALSE(job.isEmpty()) << "no job reached the label queue";
    EXPECT_EQ(GetDefPrinter(), u"Office"_s);
    EXPECT_EQ(jobsOf(u"Office"_s).size(), officeBefore);

    EXPECT_EQ(pdfPages(job), 2);
    const QString text = pdfText(job);
    EXPECT_TRUE(text.contains(u"5000-01"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"5000-02"_s));
    EXPECT_TRUE(text.contains(u"דני כהן ובניו"_s));

    runTool(u"pdftoppm"_s, {u"-r"_s, u"200"_s, u"-png"_s, job, dir.path() + u"/printed"_s});
    EXPECT_EQ(scanBarcodes({dir.path() + u"/printed-1.png"_s, dir.path() + u"/printed-2.png"_s}),
              (QStringList{u"5000-01"_s, u"5000-02"_s}));
}

TEST_F(Printing, WithoutAChoiceTheDefaultPrintsAndTwoRunsSwitchTwice)
{
    invoice(801, 1);
    choose(801);
    desk->panel().cmbPrinter->setCurrentIndex(-1);
    int office = jobsOf(u"Office"_s).size();
    ASSERT_TRUE(desk->click(u"PrintButt"_s));
    EXPECT_FALSE(nextJob(u"Office"_s, office).isEmpty());

    choosePrinter(u"Label_Printer"_s);
    for (int run = 0; run < 2; ++run) {
        const int labels = jobsOf(u"Label_Printer"_s).size();
        ASSERT_TRUE(desk->click(u"PrintButt"_s));
        EXPECT_FALSE(nextJob(u"Label_Printer"_s, labels).isEmpty());
        EXPECT_EQ(GetDefPrinter(), u"Office"_s);
    }
    EXPECT_TRUE(desk.seam.messages().isEmpty()) << desk.lastText().toStdString();
}

TEST_F(Printing, AnUnknownPrinterIsSaidUnderFaultAndTheDefaultStays)
{
    invoice(802, 1);
    choose(802);
    desk->panel().cmbPrinter->addItem(u"Removed_Printer"_s);
    choosePrinter(u"Removed_Printer"_s);
    ASSERT_TRUE(desk->click(u"PrintButt"_s));
    ASSERT_EQ(desk.seam.messages().size(), 1);
    EXPECT_EQ(desk.lastTitle(), u"תקלה"_s);
    EXPECT_TRUE(desk.lastText().contains(u"Removed_Printer"_s));
    EXPECT_EQ(GetDefPrinter(), u"Office"_s);
}

TEST_F(Printing, ADeskKilledWhilePrintingLeavesTheDefaultForTheNextStartToPutBack)
{
    invoice(803, 1);
    const QString state = labels::DefaultPrinterStateFile();
    QProcess run;
    run.start(QStringLiteral(NVSHIP_BIN), labelRunArgs(log, 803, {u"cmbPrinter=0"_s}));
    ASSERT_TRUE(run.waitForStarted());
    // The label printer is the default while the run prints; the printer
    // to put back is on the disk before the switch.
    for (int i = 0; i < 500 && GetDefPrinter() != u"Label_Printer"_s; ++i)
        QThread::msleep(10);
    ASSERT_EQ(GetDefPrinter(), u"Label_Printer"_s) << run.readAllStandardError().toStdString();
    EXPECT_TRUE(fromWindows1255(readBytes(state)).startsWith(u"Printer=Office\r\n"_s));
    ::kill(pid_t(run.processId()), SIGKILL);
    run.waitForFinished();
    EXPECT_EQ(GetDefPrinter(), u"Label_Printer"_s);

    Desk next;
    EXPECT_EQ(GetDefPrinter(), u"Office"_s);
    EXPECT_EQ(next->WinDefPrinter(), u"Office"_s) << "not the label printer the killed desk left";
    EXPECT_FALSE(QFile::exists(state));

    // A desk still printing keeps its note; a desk starting meanwhile notes
    // the printer to put back, not the label printer, and touches nothing.
    SetDefPrinter(u"Label_Printer"_s);
    writeBytes(state, u"Printer=Office\r\nHost=%1\r\nPid=1\r\n"_s.arg(proc::hostName()).toLatin1());
    Desk meanwhile;
    EXPECT_EQ(meanwhile->WinDefPrinter(), u"Office"_s);
    EXPECT_EQ(GetDefPrinter(), u"Label_Printer"_s);
    EXPECT_TRUE(QFile::exists(state));
    QFile::remove(state);
    SetDefPrinter(u"Office"_s);
}

TEST_F(Printing, ShutDownPutsBackTheDefaultFoundAtStart)
{
    SetDefPrinter(u"Label_Printer"_s);
    desk->UserControl_Terminate();
    EXPECT_EQ(GetDefPrinter(), u"Office"_s);
}

} // namespace
