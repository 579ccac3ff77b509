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
#include "labels/LabelStock.h"
#include "labels/PrinterFunctions.h"
#include "platform/Process.h"
#include "platform/TextFile.h"
#include "platform/Zint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QThread>
#include <csignal>

using namespace nv;
using namespace Qt::StringLiterals;
using namespace nv::test;

namespace {

const bool onTestServer = useCupsServer();

int inkIn(const QImage &picture, const QRect &area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(picture.pixel(x, y)) < 128;
    return dark;
}

// One ZPL label per code as a 203-dpi printer prints it on 4 by 6 inches:
// its picture (read back by a script the way a printer reads ^GF) carries
// the text and leaves the barcode's box blank, so a scanner reads nothing
// in it; the printer's own Code 128 (^BC) of the code fills that box.
void expectZplLabels(const QString &job, const QStringList &codes, const QString &folder)
{
    runTool(u"/usr/bin/python3"_s, {NVSHIP_SOURCE_DIR u"/tests/fixtures/zpl_pictures.py"_s, job, folder});
    static const QRegularExpression bc(u"\\^FO(\\d+),(\\d+)\\^BY(\\d+)\\^BCN,(\\d+),N,N,N,A\\^FH_\\^FD([^^]*)\\^FS"_s);
    const QString text = QString::fromLatin1(readBytes(job));
    EXPECT_EQ(text.count(u"^XA"_s), codes.size());
    EXPECT_EQ(text.count(u"^XZ"_s), codes.size());
    QStringList read, pictures;
    for (auto it = bc.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        read << m.captured(5);
        pictures << folder + u"/label-%1.pbm"_s.arg(read.size());
        const QImage picture(pictures.last());
        const int modules = int(zint::code128Modules(read.last()).value_or(std::vector<bool>{}).size());
        const QRect bars(m.captured(1).toInt(), m.captured(2).toInt(), modules * m.captured(3).toInt(), m.captured(4).toInt());
        EXPECT_EQ(picture.size(), QSize(812, 1218));
        EXPECT_GT(inkIn(picture, picture.rect()), 2000) << "no text in the picture";
        ASSERT_TRUE(picture.rect().contains(bars));
        EXPECT_EQ(inkIn(picture, bars), 0) << "the barcode's box is not blank";
        EXPECT_TRUE(bars.width() > 250 && bars.height() > 100) << "bars far smaller than their box";
    }
    EXPECT_EQ(read, codes);
    EXPECT_EQ(scanBarcodes(pictures), QStringList());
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

TEST_F(Printing, DefaultPrinterIsReadSwitchedSeenByOtherProgramsAndPutBackAtShutDown)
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
    // Shut-down puts back the default found at start.
    desk->UserControl_Terminate();
    EXPECT_EQ(GetDefPrinter(), u"Office"_s);
}

TEST_F(Printing, TwoParcelsPrintAsTwoPagesOrTwoZplLabelsOnTheChosenPrinterAndTheDefaultComesBack)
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
    for (const QString &part : {u"5000-01"_s, u"5000-02"_s, u"דני כהן ובניו"_s})
        EXPECT_TRUE(text.contains(part)) << text.toStdString();

    runTool(u"pdftoppm"_s, {u"-r"_s, u"200"_s, u"-png"_s, job, dir.path() + u"/printed"_s});
    EXPECT_EQ(scanBarcodes({dir.path() + u"/printed-1.png"_s, dir.path() + u"/printed-2.png"_s}),
              (QStringList{u"5000-01"_s, u"5000-02"_s}));

    // Named in the settings as a ZPL printer (in any letter case), the same
    // queue gets the same labels in ZPL.
    desk.store.save(u"NVSHIP"_s, u"Params"_s, u"ZplPrinters"_s, u"Zebra_Shop; label_printer"_s);
    ASSERT_TRUE(desk->click(u"PrintButt"_s));
    EXPECT_TRUE(desk.seam.messages().isEmpty()) << desk.lastText().toStdString();
    const QString zpl = nextJob(u"Label_Printer"_s, before + 1);
    ASSERT_FALSE(zpl.isEmpty());
    expectZplLabels(zpl, {u"5000-01"_s, u"5000-02"_s}, dir.path());
}

TEST_F(Printing, WithoutAChoiceTheDefaultPrintsTwoRunsSwitchTwiceAndAnUnknownPrinterIsAFault)
{
    invoice(801, 1);
    choose(801);
    desk->panel().cmbPrinter->setCurrentIndex(-1);
    const int office = jobsOf(u"Office"_s).size();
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

    // A printer gone since the list was filled: one fault, the default stays.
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

TEST_F(Printing, ATestLabelPrintsOneLabelAsARunWouldAndLeavesNoFileBehind)
{
    const ExtraQueue zebra(u"Zebra"_s, u"drv:///sample.drv/zebra.ppd"_s);
    labels::PrintTestLabel(u"Zebra"_s, labels::LabelStock::Inch4x6);
    const QString zpl = nextJob(u"Zebra"_s, 0);
    ASSERT_FALSE(zpl.isEmpty()) << "no ZPL job for a printer whose model says ZPL";
    expectZplLabels(zpl, {u"1234567890-01"_s}, dir.path());

    choosePrinter(u"Office"_s);
    desk->panel().cmbLabelStock->setCurrentIndex(2);
    const int before = jobsOf(u"Office"_s).size();
    ASSERT_TRUE(desk->click(u"cmdTestLabel"_s));
    EXPECT_TRUE(desk.seam.messages().isEmpty()) << desk.lastText().toStdString();
    const QString pdf = nextJob(u"Office"_s, before);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(pdfPages(pdf), 1);
    EXPECT_TRUE(runTool(u"pdfinfo"_s, {pdf}).contains(u"283 x 283 pts"_s)) << "not the 100 by 100 mm stock";
    runTool(u"pdftoppm"_s, {u"-r"_s, u"300"_s, u"-png"_s, pdf, dir.path() + u"/test"_s});
    EXPECT_EQ(scanBarcodes({dir.path() + u"/test-1.png"_s}), QStringList{u"1234567890-01"_s});
    EXPECT_TRUE(QDir(temp).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

} // namespace
