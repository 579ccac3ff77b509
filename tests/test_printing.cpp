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
#include <QPainter>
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

// One label of a ZPL job: its picture, read back by a script the way a
// printer reads ^GF, and the barcode the printer draws itself (^BC).
struct ZplLabel {
    QImage picture;
    QString code;
    int module = 0;
    QRect bars; // where the printer puts them, whole modules of `module` dots
};

QList<ZplLabel> zplLabels(const QString &job, const QString &folder)
{
    runTool(u"/usr/bin/python3"_s, {NVSHIP_SOURCE_DIR u"/tests/fixtures/zpl_pictures.py"_s, job, folder});
    static const QRegularExpression bc(u"\\^FO(\\d+),(\\d+)\\^BY(\\d+)\\^BCN,(\\d+),N,N,N,A\\^FH_\\^FD([^^]*)\\^FS"_s);
    const QString text = QString::fromLatin1(readBytes(job));
    EXPECT_EQ(text.count(u"^XA"_s), text.count(u"^XZ"_s));
    QList<ZplLabel> labels;
    for (const QString &format : text.split(u"^XZ"_s).mid(0, text.count(u"^XA"_s))) {
        ZplLabel l{QImage(folder + u"/label-%1.pbm"_s.arg(labels.size() + 1)), {}, 0, {}};
        if (const auto m = bc.match(format); m.hasMatch()) {
            l = {l.picture, m.captured(5), m.captured(3).toInt(), {}};
            const int modules = int(zint::code128Modules(l.code).value_or(std::vector<bool>{}).size());
            l.bars = QRect(m.captured(1).toInt(), m.captured(2).toInt(), modules * l.module, m.captured(4).toInt());
        }
        labels << l;
    }
    return labels;
}

int inkIn(const QImage &picture, const QRect &area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(picture.pixel(x, y)) < 128;
    return dark;
}

// Each label as it comes out of a 203-dpi printer on 4 by 6 inches: text in
// its picture, the box of its barcode blank there (a scanner reads nothing
// in the picture alone) and the printer's own bars on whole dots there,
// which a scanner reads as the parcel's code.
void expectPrintedLabels(const QList<ZplLabel> &labels, const QStringList &codes, const QString &folder)
{
    ASSERT_EQ(labels.size(), codes.size());
    for (int i = 0; i < labels.size(); ++i) {
        const ZplLabel &l = labels[i];
        EXPECT_EQ(l.code, codes[i]);
        EXPECT_EQ(l.picture.size(), QSize(812, 1218));
        EXPECT_GT(inkIn(l.picture, l.picture.rect()), 2000) << "no text in the picture";
        ASSERT_TRUE(l.picture.rect().contains(l.bars)) << l.bars.x() << "," << l.bars.y();
        EXPECT_GE(l.module, 2);
        EXPECT_EQ(inkIn(l.picture, l.bars), 0) << "the barcode's box is not blank";
        QImage printed = l.picture.convertToFormat(QImage::Format_RGB32);
        QPainter p(&printed);
        const std::vector<bool> modules = zint::code128Modules(l.code).value_or(std::vector<bool>{});
        for (size_t m = 0; m < modules.size(); ++m)
            if (modules[m])
                p.fillRect(l.bars.x() + int(m) * l.module, l.bars.y(), l.module, l.bars.height(), Qt::black);
        p.end();
        ASSERT_TRUE(printed.save(folder + u"/printed-%1.png"_s.arg(i)));
    }
    QStringList bare, printed;
    for (int i = 0; i < labels.size(); ++i)
        bare << folder + u"/label-%1.pbm"_s.arg(i + 1), printed << folder + u"/printed-%1.png"_s.arg(i);
    EXPECT_EQ(scanBarcodes(bare), QStringList());
    EXPECT_EQ(scanBarcodes(printed), codes);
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

TEST_F(Printing, APrinterNamedInTheSettingsForZplGetsOneZplLabelPerParcel)
{
    desk.store.save(u"NVSHIP"_s, u"Params"_s, u"ZplPrinters"_s, u"Zebra_Shop; label_printer"_s);
    invoice(810, 3);
    choose(810);
    choosePrinter(u"Label_Printer"_s);
    const int before = jobsOf(u"Label_Printer"_s).size();
    ASSERT_TRUE(desk->click(u"PrintButt"_s));
    EXPECT_TRUE(desk.seam.messages().isEmpty()) << desk.lastText().toStdString();
    const QString job = nextJob(u"Label_Printer"_s, before);
    ASSERT_FALSE(job.isEmpty());
    expectPrintedLabels(zplLabels(job, dir.path()), {u"5000-01"_s, u"5000-02"_s, u"5000-03"_s}, dir.path());
    EXPECT_EQ(GetDefPrinter(), u"Office"_s);
}

TEST_F(Printing, ATestLabelPrintsOneLabelAsARunWouldAndLeavesNoFileBehind)
{
    const ExtraQueue zebra(u"Zebra"_s, u"drv:///sample.drv/zebra.ppd"_s);
    labels::PrintTestLabel(u"Zebra"_s, labels::LabelStock::Inch4x6);
    const QString zpl = nextJob(u"Zebra"_s, 0);
    ASSERT_FALSE(zpl.isEmpty()) << "no ZPL job for a printer whose model says ZPL";
    expectPrintedLabels(zplLabels(zpl, dir.path()), {u"1234567890-01"_s}, dir.path());

    choosePrinter(u"Office"_s);
    desk->panel().cmbLabelStock->setCurrentIndex(2);
    const int before = jobsOf(u"Office"_s).size();
    ASSERT_TRUE(desk->click(u"cmdTestLabel"_s));
    EXPECT_TRUE(desk.seam.messages().isEmpty()) << desk.lastText().toStdString();
    const QString pdf = nextJob(u"Office"_s, before);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(pdfPages(pdf), 1);
    const QString info = runTool(u"pdfinfo"_s, {pdf});
    EXPECT_TRUE(info.contains(u"283 x 283 pts"_s)) << "not the 100 by 100 mm stock:\n" << info.toStdString();
    runTool(u"pdftoppm"_s, {u"-r"_s, u"300"_s, u"-png"_s, pdf, dir.path() + u"/test"_s});
    EXPECT_EQ(scanBarcodes({dir.path() + u"/test-1.png"_s}), QStringList{u"1234567890-01"_s});
    EXPECT_TRUE(QDir(temp).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

} // namespace
