// The desk's own window on a real X server, under a window manager, at a
// laptop's screen size (DeskScreen.h). The day on the demo company is
// clicked through with the mouse and the keyboard as a clerk would, each
// step's outcome read back from the shipping log, the label PDF and the test
// mail server; the record windows open inside the screen with their buttons
// shown, the document window is walked by the keyboard without changing what
// it does not touch, and the grids read as a clerk reads them. Every step is
// kept as a screenshot for people to look at; the windows must stay right to
// left and show every caption whole at the size they open in.

#include "DeskScreen.h"
#include "LabelDesk.h"
#include "LogRows.h"
#include "MailServer.h"
#include "PanelValues.h"
#include "Shown.h"
#include "ToolRun.h"
#include "app/Host.h"
#include "editors/DocEditor.h"
#include "platform/ErpDb.h"
#include "platform/FileSystem.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QHeaderView>
#include <QMainWindow>
#include <QPushButton>
#include <QToolButton>

using namespace nv;
using namespace nv::test;
using namespace Qt::StringLiterals;

namespace {

// The desk's window as nvship opens it, over a scripted seam and a store of
// the test's own.
struct DeskOnScreen : ::testing::Test {
    QTemporaryDir dir;
    ScriptedSeam seam;
    MemorySettingsStore store;
    std::unique_ptr<QMainWindow> window;
    Card *card = nullptr;

    void openDesk()
    {
        ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_s);
        window = createDeskWindow(CardServices{&seam, &store});
        card = qobject_cast<Card *>(window->centralWidget());
        ASSERT_NE(card, nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
    }
    void TearDown() override { window.reset(); }
    Panel &panel() { return card->panel(); }
    std::string said() const { return test::shown(seam, {}, u" | "_s).toStdString(); }
    // Runs `steps` in the window that `open` opens, shown on the screen; a
    // window the steps leave open is closed with its "אישור".
    void inWindowOpenedBy(const std::function<void()> &open, const std::function<void(QDialog &)> &steps)
    {
        seam.onNextModal([&](QDialog &w) {
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
            settle();
            steps(w);
            if (!::testing::Test::HasFatalFailure() && w.isVisible())
                click(w.findChild<QPushButton *>(u"cmdClose"_s));
            EXPECT_FALSE(w.isVisible()) << "the window is still open";
        });
        open();
    }
    void inWindow(QWidget *command, const std::function<void(QDialog &)> &steps)
    {
        inWindowOpenedBy([command] { click(command); }, steps);
    }
    void inWindow(const char *command, const std::function<void(QDialog &)> &steps)
    {
        inWindowOpenedBy([&] { ASSERT_TRUE(card->click(QString::fromLatin1(command))); }, steps);
    }
};

// ---- the day on the demo company ------------------------------------------

struct DeskWindow : DeskOnScreen {
    QString temp, logFolder, out, docWhere, carrier;

    void SetUp() override
    {
        temp = dir.filePath(u"temp"_s);
        logFolder = dir.filePath(u"log"_s);
        out = dir.filePath(u"out"_s);
        for (const QString &d : {temp, logFolder, out})
            ASSERT_TRUE(QDir().mkpath(d));
        qputenv("TEMP", QFile::encodeName(temp));
        // The demo company, as scripts/demo-profile names it; the log's
        // folder is typed in the window.
        put(store, {{"ConnServer", erp::DemoServer}, {"ConnUID", "sa"}, {"ConnDataBase", "DEMO01"},
                    {"ReadFromDate", "01/12/2024"}});
        openDesk();
    }
    QString log() const { return logFolder + u"/nvship.ndb"_s; }
    QString lastText() const { return seam.messages().isEmpty() ? QString() : seam.messages().last().text; }
    // A field of the document read in the day, and of its carrier.
    QVariant doc(const char *field) { return logValue(log(), u"Select * "_s + docWhere, field); }
    QVariant carrierField(const char *field)
    {
        return logValue(log(), u"Select * From tCarrier Where TrnspCode = "_s + carrier, field);
    }
    // The picker's calendar, opened by its arrow: Sunday first, every day
    // heading whole, the whole month on the screen.
    void expectHebrewCalendar(QDateEdit *picker)
    {
        QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, QPoint(picker->width() - 8, picker->height() / 2));
        QCalendarWidget *calendar = picker->calendarWidget();
        ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->isVisible(); }, 3000)) << "the calendar did not open";
        settle(200);
        auto *days = calendar->findChild<QTableView *>();
        ASSERT_NE(days, nullptr);
        const QString heading = days->model()->data(days->model()->index(0, 0), Qt::DisplayRole).toString();
        EXPECT_TRUE(heading.startsWith(QChar(0x05D0))) << "the first column is Sunday, א׳: " << heading.toStdString();
        for (int col = 0; col < 7; ++col) {
            const QString name = days->model()->index(0, col).data().toString();
            EXPECT_LE(days->fontMetrics().horizontalAdvance(name), days->columnWidth(col)) << "\"" << name.toStdString() << "\" is cut";
        }
        EXPECT_TRUE(calendar->window()->screen()->availableGeometry().contains(calendar->window()->frameGeometry()));
        screenshot(calendar->window(), u"calendar"_s);
        QTest::keyClick(calendar, Qt::Key_Escape);
        settle();
    }
};

TEST_F(DeskWindow, OpensRightToLeftWithEveryCaptionWholeOnEveryPage)
{
    EXPECT_EQ(window->size(), QSize(900, 560)) << "the window's contents do not fit its opening size";
    EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft);
    QTabWidget *tabs = panel().MainTab;
    EXPECT_EQ(tabs->layoutDirection(), Qt::RightToLeft);
    // The first page stands at the right edge, as Hebrew reads.
    EXPECT_GT(tabs->tabBar()->tabRect(0).x(), tabs->tabBar()->tabRect(1).x());
    for (int i = 0; i < tabs->count(); ++i) {
        showTab(tabs, i);
        screenshot(window.get(), u"page-%1"_s.arg(i));
        expectCaptionsWhole(window.get(), "page " + std::to_string(i) + " (" + tabs->tabText(i).toStdString() + ")");
    }
    // The label design page's stock and test label stand inside the window,
    // and the Tab key reaches them from the printer list.
    showTab(tabs, 5);
    const QStringList faults = placementFaults(window.get(), {panel().cmbLabelStock, panel().cmdTestLabel});
    EXPECT_TRUE(faults.isEmpty()) << joined(faults);
    panel().cmbPrinter->setFocus();
    QStringList walked;
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    EXPECT_TRUE(walked.contains(u"cmbLabelStock"_s) && walked.contains(u"cmdTestLabel"_s)) << joined(walked);
}

TEST_F(DeskWindow, TheDayClickedThroughOnTheDemoCompany)
{
    QTabWidget *tabs = panel().MainTab;
    const QString to = uniqueAddress(u"desk"_s);

    // -- the shipping log, and the mail server the day's files go out by
    showTab(tabs, 3);
    typeInto(panel().txtDBLocation, logFolder);
    click(panel().cmdInitSystem);
    EXPECT_EQ(fs::nativePath(card->PermDBFile()), log());
    EXPECT_EQ(lastText(), u"איתחול המערכת הסתיים"_s) << said();
    typeInto(panel().txtSmtpServer, u"127.0.0.1"_s);
    typeInto(panel().txtSmtpPort, QString::number(mailServerPort()));
    typeInto(panel().txtSmtpSender, u"desk@shipper.example"_s);
    screenshot(window.get(), u"log-created"_s);
    expectCaptionsWhole(window.get(), "after the log was created");
    ASSERT_FALSE(HasFatalFailure());

    // -- the carriers from the ERP, and the first made the default in their
    // window (End: the last column, "default?"; Space ticks it)
    showTab(tabs, 1);
    seam.clear();
    click(panel().cmdReadTrnsp);
    EXPECT_TRUE(seam.messages().isEmpty()) << said();
    EXPECT_EQ(logCount(log(), u"tCarrier"_s), 8) << "the demo company has 8 carriers";
    QString defaultCode;
    inWindow(panel().cmdCarrier, [&](QDialog &editor) {
        auto *grid = editor.findChild<QTableView *>(u"VSDocHeaders"_s);
        ASSERT_TRUE(grid && grid->model()->rowCount() > 0);
        defaultCode = grid->model()->index(0, 0).data().toString();
        clickCell(grid, grid->model()->index(0, 1));
        QTest::keyClick(grid, Qt::Key_End);
        ASSERT_EQ(grid->currentIndex(), grid->model()->index(0, 10));
        QTest::keyClick(grid, Qt::Key_Space);
        settle();
        EXPECT_EQ(grid->currentIndex().data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        screenshot(&editor, u"default-carrier"_s);
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(logValue(log(), u"Select TrnspCode From tCarrier Where IsDefault"_s, "TrnspCode").toString(), defaultCode);

    // -- the last delivery note, read by Enter in the number box and looked
    // over, one parcel added
    showTab(tabs, 0);
    chooseFromList(panel().cmbDocType, panel().cmbDocType->findData(13));
    ASSERT_FALSE(HasFatalFailure());
    click(panel().ImgLast);
    const QString number = panel().txtInvNum->text();
    EXPECT_EQ(number, u"30070"_s) << "the demo's last delivery note";
    seam.clear();
    const auto enterInTheNumber = [&] {
        click(panel().txtInvNum);
        QTest::keyClick(panel().txtInvNum, Qt::Key_Return);
        settle();
    };
    inWindowOpenedBy(enterInTheNumber, [&](QDialog &editor) {
        auto *packs = editor.findChild<QLineEdit *>(u"txtPacks"_s);
        ASSERT_TRUE(packs);
        EXPECT_EQ(editor.findChild<QLineEdit *>(u"txtField(0)"_s)->text(), number);
        click(editor.findChild<QToolButton *>(u"lblPacksUp"_s));
        EXPECT_EQ(packs->text(), u"2"_s);
        screenshot(&editor, u"document-read"_s);
        expectCaptionsWhole(&editor, "the document window");
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(seam.messages().isEmpty()) << said();
    docWhere = u"From tDocs Where WizFileID = 13 And Reference1 = "_s + number;
    carrier = doc("TrnspCode").toString();
    EXPECT_FALSE(carrier.isEmpty()) << "the document is in the log with its carrier";
    EXPECT_EQ(doc("Packs").toInt(), 2);

    // -- labels, on a machine without any printer: the PDF is the print
    click(panel().chkAutoPrint);
    click(panel().PrintButt);
    EXPECT_TRUE(seam.messages().isEmpty()) << said();
    const QString pdf = temp + u"/nvprint1.pdf"_s;
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(pdfPages(pdf), 2) << "one label per parcel";
    EXPECT_TRUE(panel().Message1->text().startsWith(u"אין מדפסת במערכת"_s)) << panel().Message1->text().toStdString();
    screenshot(window.get(), u"labels-printed"_s);
    expectCaptionsWhole(window.get(), "after the labels were printed");

    // -- the document's carrier sends to the test mailbox from a folder of
    // its own, typed into its row
    showTab(tabs, 1);
    inWindow(panel().cmdCarrier, [&](QDialog &editor) {
        auto *grid = editor.findChild<QTableView *>(u"VSDocHeaders"_s);
        const QModelIndex email = gridCell(grid, carrier, 4), folder = gridCell(grid, carrier, 7);
        ASSERT_TRUE(email.isValid() && folder.isValid()) << "no row for carrier " << carrier.toStdString();
        editCell(grid, email, to);
        editCell(grid, folder, out);
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(carrierField("Email").toString(), to);

    // -- the end of the day: the documents from the note's date, by mail
    showTab(tabs, 4);
    typeDate(panel().dtFromDate1, doc("RefDate").toDate());
    ASSERT_FALSE(HasFatalFailure());
    expectHebrewCalendar(panel().dtToDate1);
    click(panel().chkEmailOK);
    seam.clear();
    click(panel().ExcelButt);
    ASSERT_EQ(seam.messages().size(), 1) << said();
    EXPECT_EQ(lastText(), closingMessage(u"127.0.0.1"_s)) << "every carrier got its file";
    const QString file = u"nvprlog%1.htm"_s.arg(carrier);
    EXPECT_TRUE(QFile::exists(out + u'/' + file));
    const QJsonArray mail = mailFor(to);
    ASSERT_EQ(mail.size(), 1);
    EXPECT_EQ(mail[0][u"attachments"_s][0][u"filename"_s].toString(), file);
    EXPECT_TRUE(doc("WasSent").toBool());
    screenshot(window.get(), u"dispatched"_s);
    expectCaptionsWhole(window.get(), "after the dispatch");
}

// ---- the record windows -----------------------------------------------------

struct RecordWindows : DeskOnScreen {
    QString log;

    void SetUp() override
    {
        openDesk();
        card->control(u"txtDBLocation"_s).setText(dir.path());
        ASSERT_TRUE(card->InitSystem(false));
        log = card->PermDBFile();
    }
    QVariant stored(const char *field) { return logValue(log, u"Select * From tDocs Where Reference1 = 1001"_s, field); }
    // The window stands inside the screen with `buttons` shown, and its
    // captions are whole.
    void expectInsideTheScreen(QDialog &w, const QStringList &buttons)
    {
        QList<QWidget *> shown;
        for (const QString &name : buttons)
            shown << w.findChild<QPushButton *>(name);
        const QStringList faults = placementFaults(&w, shown);
        EXPECT_TRUE(faults.isEmpty()) << joined(faults);
        expectCaptionsWhole(&w, w.objectName().toStdString());
    }
};

// Whether a line is drawn at column `x` of row `y`: a pixel there that is
// neither what lies a few pixels to its one side nor to its other.
bool lineDrawnAt(const QImage &image, int x, int y)
{
    for (int at = x - 1; at <= x + 1; ++at)
        if (image.pixel(at, y) != image.pixel(x - 5, y) && image.pixel(at, y) != image.pixel(x + 5, y))
            return true;
    return false;
}

// The grid's headings stand clear of the row numbers (a line parts the
// first heading from the corner over them), and its columns fill its width.
void expectGridFilled(QTableView *grid)
{
    const QRect headings = grid->horizontalHeader()->geometry(), numbers = grid->verticalHeader()->geometry();
    EXPECT_FALSE(headings.intersects(numbers)) << "the headings overlap the row numbers";
    const int edge = grid->isRightToLeft() ? numbers.left() : numbers.right();
    EXPECT_TRUE(lineDrawnAt(grid->grab().toImage(), edge, headings.center().y()))
        << "the first heading runs on over the row numbers";
    int total = 0;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        total += grid->columnWidth(c);
    EXPECT_GE(total, grid->viewport()->width()) << "the columns leave part of the grid empty";
}

TEST_F(RecordWindows, TheDocumentWindowOpensOnTheParcelsAndTabWalksItTopToBottom)
{
    const QString remark = u"במזומן\r\nלשליח בלבד"_s, address = u"הרצל 1\r\nחיפה"_s;
    addRow(log, u"tDocs"_s, {{"WizFileID", 8}, {"Reference1", 1001}, {"Packs", 2}, {"CustName", u"כהן"_s},
                             {"Address1", address}, {"CODRemark", remark}, {"CargoDetails", u"?"_s}});
    card->control(u"txtInvNum"_s).setText(u"1001"_s);
    card->control(u"cmbDocType"_s).setListIndex(0);
    inWindow("cmdSelectForPrint", [&](QDialog &w) {
        auto &editor = static_cast<editors::DocEditor &>(w);
        expectInsideTheScreen(w, {u"cmdClose"_s});
        EXPECT_EQ(QApplication::focusWidget(), editor.txtPacks) << "the window opens on the parcels";
        EXPECT_EQ(editor.txtPacks->selectedText(), u"2"_s);
        screenshot(&w, u"document"_s);
        QStringList walked;
        for (int i = 0; i < 17; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        // The payment date and sum are locked while their boxes are clear;
        // the read-only number fields are passed over.
        EXPECT_EQ(walked, (QStringList{u"lblPacksUp"_s, u"lblPacksDown"_s, u"lblPacks1"_s, u"chkUsePlate"_s, u"chkUseCOD"_s,
                                       u"chkCODDate"_s, u"chkCODValue"_s, u"txtCODRemark"_s, u"cmdClose"_s, u"txtField(1)"_s,
                                       u"txtField(2)"_s, u"txtField(3)"_s, u"txtField(4)"_s, u"txtField(6)"_s,
                                       u"txtField(7)"_s, u"txtField(8)"_s, u"txtPacks"_s}));
        while (QApplication::focusWidget() != editor.cmdClose)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(editor.cmdClose, Qt::Key_Return); // Enter presses the focused "אישור"
        settle();
    });
    EXPECT_EQ(stored("CODRemark").toString(), remark) << "no tab character went into the remark";
    EXPECT_EQ(stored("Address1").toString(), address);
    EXPECT_EQ(stored("CargoDetails").toString(), u"?"_s);
    EXPECT_EQ(stored("Packs").toInt(), 2);
}

TEST_F(RecordWindows, TheGridWindowsOpenInsideTheScreenAndFillTheirWidth)
{
    const QString folder = dir.filePath(u"carrier1/"_s);
    addRow(log, u"tCarrier"_s, {{"TrnspCode", 1}, {"TrnspName", u"שליחויות הצפון"_s}, {"FromShipNum", 1000},
                                {"Email", u"orders@north-carrier.co.il"_s}, {"OutFile", folder}});
    addRow(log, u"tCarrier"_s, {{"TrnspCode", 2}, {"TrnspName", u"משלח כללי"_s}, {"OutFile", u"c:\\"_s}});
    for (int ref : {11, 12})
        addRow(log, u"tDocs"_s, {{"WizFileID", 13}, {"Reference1", ref}, {"TrnspCode", 1}, {"CustName", u"לקוח"_s},
                                 {"RefDate", QDate::currentDate()}, {"PrintDate", QDateTime::currentDateTime()}});
    inWindow("cmdCarrier", [&](QDialog &w) {
        expectInsideTheScreen(w, {u"cmdAddRecord"_s, u"DelAccountDef"_s, u"cmdClose"_s});
        auto *grid = w.findChild<QTableView *>(u"VSDocHeaders"_s);
        expectGridFilled(grid);
        const QModelIndex path = gridCell(grid, u"1"_s, 7);
        EXPECT_EQ(path.data().toString(), folder);
        grid->scrollTo(path);
        settle();
        EXPECT_LE(grid->fontMetrics().horizontalAdvance(folder) + 12, grid->columnWidth(7)) << "the folder shows whole";
        screenshot(&w, u"carriers"_s);
    });
    panel().cmbCarrier->addItem(u"שליחויות הצפון"_s, 1);
    panel().cmbCarrier->setCurrentIndex(0);
    inWindow("cmdSelectForFile", [&](QDialog &w) {
        expectInsideTheScreen(w, {u"cmdDelLine"_s, u"cmdClose"_s});
        auto *grid = w.findChild<QTableView *>(u"VSDocHeaders"_s);
        expectGridFilled(grid);
        screenshot(&w, u"picker"_s);
        QTest::keyClick(&w, Qt::Key_Escape);
        settle();
    });
}

} // namespace

int main(int argc, char **argv) { return nv::test::runUnderX(argc, argv, "desk"); }
