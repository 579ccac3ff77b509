// The desk's own window on a real X server, under a window manager, at a
// laptop's screen size (DeskScreen.h). The day on the demo
// company is clicked through with the mouse and the keyboard as a clerk
// would, each step's outcome is read back from the shipping log, the label
// PDF and the test mail server, and every step is kept as a screenshot for
// people to look at. The window must stay right to left and show every
// caption whole at the size it opens in.

#include "LogRows.h"
#include "MailServer.h"
#include "PanelValues.h"
#include "Shown.h"
#include "DeskScreen.h"
#include "TestSupport.h"
#include "ToolRun.h"
#include "app/Host.h"
#include "platform/ErpDb.h"
#include "platform/FileSystem.h"
#include "platform/LocalDb.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QToolButton>

using namespace nv;

namespace {

using namespace nv::test;

// ---- the desk ----------------------------------------------------------------

struct DeskWindow : ::testing::Test {
    QTemporaryDir dir;
    QString temp, logFolder, out;
    ScriptedSeam seam;
    MemorySettingsStore store;
    std::unique_ptr<QMainWindow> window;
    Card *card = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        temp = dir.filePath(QStringLiteral("temp"));
        logFolder = dir.filePath(QStringLiteral("log"));
        out = dir.filePath(QStringLiteral("out"));
        for (const QString &d : {temp, logFolder, out})
            ASSERT_TRUE(QDir().mkpath(d));
        qputenv("TEMP", QFile::encodeName(temp));
        // The demo company, as scripts/demo-profile names it; the log's
        // folder is typed in the window.
        test::put(store, {{"ConnServer", erp::DemoServer}, {"ConnUID", "sa"}, {"ConnDataBase", "DEMO01"},
                          {"ReadFromDate", "01/12/2024"}});

        window = createDeskWindow(CardServices{&seam, &store});
        card = qobject_cast<Card *>(window->centralWidget());
        ASSERT_NE(card, nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
    }
    void TearDown() override { window.reset(); }

    Panel &panel() { return card->panel(); }
    QString log() const { return logFolder + QStringLiteral("/nvship.ndb"); }
    QString lastText() const { return seam.messages().isEmpty() ? QString() : seam.messages().last().text; }
    std::string shown() const { return test::shown(seam, {}, QStringLiteral(" | ")).toStdString(); }
    QVariant value(const QString &sql, const char *field) { return test::logValue(log(), sql, field); }
    // A field of the document read in the day, and of its carrier.
    QVariant doc(const char *field) { return value(QStringLiteral("Select * ") + docWhere, field); }
    QVariant carrierField(const char *field)
    {
        return value(QStringLiteral("Select * From tCarrier Where TrnspCode = ") + carrier, field);
    }
    // Runs `steps` in the window the panel's `command` opens, shown on the
    // screen, and closes it with its close button.
    void inWindow(QWidget *command, const std::function<void(QDialog &)> &steps)
    {
        inWindowOpenedBy([command] { click(command); }, steps);
    }
    void inWindowOpenedBy(const std::function<void()> &open, const std::function<void(QDialog &)> &steps)
    {
        seam.onNextModal([&](QDialog &window) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            steps(window);
            if (::testing::Test::HasFatalFailure())
                return;
            click(window.findChild<QPushButton *>(QStringLiteral("cmdClose")));
            EXPECT_FALSE(window.isVisible());
        });
        open();
    }
    QString docWhere, carrier;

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
        EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Sunday);
        const QString sunday = days->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString();
        const QString heading = days->model()->data(days->model()->index(0, 0), Qt::DisplayRole).toString();
        EXPECT_TRUE(heading.startsWith(QChar(0x05D0))) << "the first column is Sunday, א׳: " << heading.toStdString() << sunday.toStdString();
        for (int col = 0; col < 7; ++col) {
            const QString name = days->model()->index(0, col).data().toString();
            const int need = days->fontMetrics().horizontalAdvance(name);
            EXPECT_LE(need, days->columnWidth(col)) << "the heading \"" << name.toStdString() << "\" is cut";
        }
        EXPECT_TRUE(calendar->window()->screen()->availableGeometry().contains(calendar->window()->frameGeometry()));
        screenshot(calendar->window(), QStringLiteral("calendar"));
        QTest::keyClick(calendar, Qt::Key_Escape);
        settle();
    }
};

TEST_F(DeskWindow, OpensRightToLeftWithEveryCaptionWholeOnEveryPage)
{
    EXPECT_EQ(window->size(), QSize(900, 560)) << "the window's contents do not fit its opening size";
    EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(card->layoutDirection(), Qt::RightToLeft);
    QTabWidget *tabs = panel().MainTab;
    EXPECT_EQ(tabs->layoutDirection(), Qt::RightToLeft);
    // The first page stands at the right edge, as Hebrew reads.
    EXPECT_GT(tabs->tabBar()->tabRect(0).x(), tabs->tabBar()->tabRect(1).x());

    for (int i = 0; i < tabs->count(); ++i) {
        showTab(tabs, i);
        screenshot(window.get(), QStringLiteral("page-%1").arg(i));
        expectCaptionsWhole(window.get(), "page " + std::to_string(i) + " (" + tabs->tabText(i).toStdString() + ")");
    }
}

TEST_F(DeskWindow, TheDayClickedThroughOnTheDemoCompany)
{
    QTabWidget *tabs = panel().MainTab;
    const QString to = test::uniqueAddress(QStringLiteral("desk"));

    // -- the shipping log, and the mail server the day's files go out by
    showTab(tabs, 3);
    typeInto(panel().txtDBLocation, logFolder);
    click(panel().cmdInitSystem);
    EXPECT_TRUE(QFile::exists(log()));
    EXPECT_EQ(fs::nativePath(card->PermDBFile), log());
    EXPECT_EQ(lastText(), QStringLiteral("איתחול המערכת הסתיים")) << shown();
    typeInto(panel().txtSmtpServer, QStringLiteral("127.0.0.1"));
    typeInto(panel().txtSmtpPort, QString::number(test::mailServerPort()));
    typeInto(panel().txtSmtpSender, QStringLiteral("desk@shipper.example"));
    screenshot(window.get(), QStringLiteral("log-created"));
    expectCaptionsWhole(window.get(), "after the log was created");
    ASSERT_FALSE(HasFatalFailure());

    // -- the carriers from the ERP, and the first made the default in their
    // window (End: the last column, "default?"; Space ticks it)
    showTab(tabs, 1);
    seam.clear();
    click(panel().cmdReadTrnsp);
    EXPECT_TRUE(seam.messages().isEmpty()) << shown();
    EXPECT_EQ(panel().Message1->text(), QStringLiteral("הסריקה הסתיימה"));
    EXPECT_EQ(test::logCount(log(), QStringLiteral("tCarrier")), 8) << "the demo company has 8 carriers";
    screenshot(window.get(), QStringLiteral("carriers-scanned"));

    QString defaultCode;
    inWindow(panel().cmdCarrier, [&](QDialog &editor) {
        auto *grid = editor.findChild<QTableView *>(QStringLiteral("VSDocHeaders"));
        ASSERT_NE(grid, nullptr);
        ASSERT_GT(grid->model()->rowCount(), 0);
        defaultCode = grid->model()->index(0, 0).data().toString();
        clickCell(grid, grid->model()->index(0, 1));
        QTest::keyClick(grid, Qt::Key_End);
        const QModelIndex tick = grid->currentIndex();
        ASSERT_EQ(tick, grid->model()->index(0, 10));
        QTest::keyClick(grid, Qt::Key_Space);
        settle();
        EXPECT_EQ(tick.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        screenshot(&editor, QStringLiteral("default-carrier"));
        EXPECT_EQ(editor.layoutDirection(), Qt::RightToLeft);
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(value(QStringLiteral("Select TrnspCode From tCarrier Where IsDefault"), "TrnspCode").toString(), defaultCode);

    // -- the last delivery note, read and looked over, one parcel added
    showTab(tabs, 0);
    chooseFromList(panel().cmbDocType, panel().cmbDocType->findData(13));
    ASSERT_FALSE(HasFatalFailure());
    click(panel().ImgLast);
    const QString number = panel().txtInvNum->text();
    EXPECT_EQ(number, QStringLiteral("30070")) << "the demo's last delivery note";
    seam.clear();
    // Enter in the number box reads the document.
    const auto typedAndEnter = [&] {
        click(panel().txtInvNum);
        QTest::keyClick(panel().txtInvNum, Qt::Key_Return);
        settle();
    };
    inWindowOpenedBy(typedAndEnter, [&](QDialog &editor) {
        auto *reference = editor.findChild<QLineEdit *>(QStringLiteral("txtField(0)"));
        auto *packs = editor.findChild<QLineEdit *>(QStringLiteral("txtPacks"));
        ASSERT_TRUE(reference && packs);
        EXPECT_EQ(reference->text(), number);
        EXPECT_EQ(packs->text(), QStringLiteral("1"));
        click(editor.findChild<QToolButton *>(QStringLiteral("lblPacksUp")));
        EXPECT_EQ(packs->text(), QStringLiteral("2"));
        screenshot(&editor, QStringLiteral("document-read"));
        expectCaptionsWhole(&editor, "the document window");
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(seam.messages().isEmpty()) << shown();
    docWhere = QStringLiteral("From tDocs Where WizFileID = 13 And Reference1 = ") + number;
    carrier = doc("TrnspCode").toString();
    EXPECT_FALSE(carrier.isEmpty()) << "the document is in the log with its carrier";
    EXPECT_EQ(doc("Packs").toInt(), 2);
    EXPECT_EQ(panel().Message1->text(), QStringLiteral("קריאת הנתונים הסתיימה"));
    screenshot(window.get(), QStringLiteral("document-in-log"));

    // -- labels, on a machine without any printer: the PDF is the print
    click(panel().chkAutoPrint);
    EXPECT_TRUE(panel().chkAutoPrint->isChecked());
    click(panel().PrintButt);
    EXPECT_TRUE(seam.messages().isEmpty()) << shown();
    const QString consignment = doc("UPSCode").toString();
    const double from = carrierField("FromShipNum").toDouble();
    EXPECT_EQ(doc("UPSNum").toDouble(), from) << "the first number of the carrier's range";
    EXPECT_EQ(consignment, QString::number(qint64(from)) + QStringLiteral("-01"));
    const QString pdf = temp + QStringLiteral("/nvprint1.pdf");
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(test::pdfPages(pdf), 2) << "one label per parcel";
    EXPECT_TRUE(test::pdfText(pdf).contains(consignment));
    EXPECT_TRUE(panel().Message1->text().startsWith(QStringLiteral("אין מדפסת במערכת"))) << panel().Message1->text().toStdString();
    EXPECT_TRUE(panel().Message1->text().contains(QStringLiteral("nvprint1.pdf")));
    screenshot(window.get(), QStringLiteral("labels-printed"));
    expectCaptionsWhole(window.get(), "after the labels were printed");

    // -- the document's carrier sends to the test mailbox from a folder of
    // its own, typed into its row
    showTab(tabs, 1);
    inWindow(panel().cmdCarrier, [&](QDialog &editor) {
        auto *grid = editor.findChild<QTableView *>(QStringLiteral("VSDocHeaders"));
        ASSERT_NE(grid, nullptr);
        const QModelIndex email = gridCell(grid, carrier, 4), folder = gridCell(grid, carrier, 7);
        ASSERT_TRUE(email.isValid() && folder.isValid()) << "no row for carrier " << carrier.toStdString();
        editCell(grid, email, to);
        editCell(grid, folder, out);
        screenshot(&editor, QStringLiteral("carrier-mail"));
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(carrierField("Email").toString(), to);

    // -- the end of the day: the documents from the note's date, by mail
    showTab(tabs, 4);
    const QDate dated = doc("RefDate").toDate();
    ASSERT_TRUE(dated.isValid());
    typeDate(panel().dtFromDate1, dated);
    ASSERT_FALSE(HasFatalFailure());
    expectHebrewCalendar(panel().dtToDate1);
    click(panel().chkEmailOK);
    EXPECT_TRUE(panel().chkEmailOK->isChecked());
    seam.clear();
    click(panel().ExcelButt);
    ASSERT_EQ(seam.messages().size(), 1) << shown();
    EXPECT_EQ(lastText(), test::closingMessage(QStringLiteral("127.0.0.1"))) << "every carrier got its file";
    const QString file = QStringLiteral("nvprlog%1.htm").arg(carrier);
    EXPECT_TRUE(QFile::exists(out + u'/' + file));
    const QJsonArray mail = test::mailFor(to);
    ASSERT_EQ(mail.size(), 1);
    EXPECT_EQ(mail[0][QStringLiteral("from")].toString(), QStringLiteral("desk@shipper.example"));
    EXPECT_EQ(mail[0][QStringLiteral("attachments")][0][QStringLiteral("filename")].toString(), file);
    EXPECT_TRUE(doc("WasSent").toBool());
    EXPECT_EQ(doc("FileNum").toInt(), 1) << "the carrier's first file";
    EXPECT_EQ(doc("SentDate").toDate(), QDate::currentDate());
    EXPECT_EQ(panel().Message1->text(), QStringLiteral("הכנת הקבצים הסתיימה"));
    screenshot(window.get(), QStringLiteral("dispatched"));
    expectCaptionsWhole(window.get(), "after the dispatch");
}

} // namespace

int main(int argc, char **argv) { return nv::test::runUnderX(argc, argv, "desk"); }
