// The desk's own window on a real X server: a private Xvfb that this program
// starts on a display it picks itself, with Qt on xcb. The day on the demo
// company is clicked through with the mouse and the keyboard as a clerk
// would, each step's outcome is read back from the shipping log, the label
// PDF and the test mail server, and every step is kept as a screenshot for
// people to look at. The window must stay right to left and show every
// caption whole at the size it opens in.

#include "LogRows.h"
#include "MailServer.h"
#include "PanelValues.h"
#include "Shown.h"
#include "TestSupport.h"
#include "ToolRun.h"
#include "app/Host.h"
#include "platform/ErpDb.h"
#include "platform/FileSystem.h"
#include "platform/LocalDb.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

using namespace nv;

namespace {

// ---- the private X server ------------------------------------------------

// Xvfb chooses a free display number itself (-displayfd) and writes it on
// its output, so runs side by side never race for one; it is stopped at the
// end, and dies with this program should the program die first. The
// display's name, or nothing when Xvfb named none.
QByteArray startXServer(QProcess &x, const QString &logFile)
{
    x.setStandardErrorFile(logFile);
    const pid_t parent = getpid();
    x.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
    });
    x.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                     QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                     QStringLiteral("tcp"), QStringLiteral("-noreset")});
    while (!x.canReadLine() && x.waitForReadyRead(20000)) {
    }
    const QByteArray number = x.readLine().trimmed();
    return number.isEmpty() ? QByteArray() : ":" + number;
}

void stopXServer(QProcess &x)
{
    x.terminate();
    if (!x.waitForFinished(5000)) {
        x.kill();
        x.waitForFinished();
    }
}

// ---- screenshots -------------------------------------------------------------

const QString ShotFolder = QStringLiteral(NVSHIP_SCREENSHOT_DIR);
int shotCount = 0;

// Lets the window paint and the X server take the pixels.
void settle(int ms = 80)
{
    QCoreApplication::processEvents();
    QTest::qWait(ms);
}

// What the X server shows of `window` now, as desk-NN-step.png. A grab that
// comes back blank means the window was never drawn.
void screenshot(QWidget *window, const QString &step)
{
    settle(200);
    const QImage image = window->screen()->grabWindow(window->winId()).toImage();
    ASSERT_FALSE(image.isNull()) << step.toStdString();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < 3; y += 7)
        for (int x = 0; x < image.width() && colours.size() < 3; x += 7)
            colours.insert(image.pixel(x, y));
    EXPECT_GE(colours.size(), 3) << step.toStdString() << ": the grabbed window is blank";
    const QString path =
        QStringLiteral("%1/desk-%2-%3.png").arg(ShotFolder).arg(++shotCount, 2, 10, QLatin1Char('0')).arg(step);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

// ---- what a caption must be ------------------------------------------------

bool hasHebrew(const QString &s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x0590 && c.unicode() <= 0x05FF; });
}

bool isRichLabel(const QLabel *l)
{
    return l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
}

QString captionOf(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return isRichLabel(l) ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    return QString();
}

// The direction the caption's text is laid out in. A plain caption is
// painted in its widget's direction, whatever letter it starts with (checked
// below); a rich one takes the direction of its first line's text.
bool laidOutRightToLeft(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w); l && isRichLabel(l)) {
        QTextDocument doc;
        doc.setHtml(l->text());
        return doc.begin().textDirection() == Qt::RightToLeft;
    }
    return true;
}

QString nameOf(QWidget *w, const QString &caption)
{
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), caption);
}

// What is wrong with the captions `top` shows now: Hebrew laid out left to
// right, a caption wider than its widget, a widget outside what its parents
// show, a tab bar whose tabs do not all fit.
QStringList captionFaults(QWidget *top)
{
    QStringList faults;
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        if (auto *bar = qobject_cast<QTabBar *>(w)) {
            if (bar->sizeHint().width() > bar->width())
                faults << QStringLiteral("tab bar %1: its tabs need %2 px, it has %3")
                              .arg(bar->objectName()).arg(bar->sizeHint().width()).arg(bar->width());
            for (int i = 0; i < bar->count(); ++i)
                if (hasHebrew(bar->tabText(i)) && !bar->tabText(i).isRightToLeft())
                    faults << QStringLiteral("tab \"%1\" is not right to left").arg(bar->tabText(i));
            continue;
        }
        const bool captioned = qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) || qobject_cast<QGroupBox *>(w);
        if (!captioned)
            continue;
        // The tab bar's own scroll arrows stand for tabs that do not fit,
        // which the bar's check above reports.
        if (qobject_cast<QTabBar *>(w->parentWidget()))
            continue;
        const QString caption = captionOf(w);
        if (caption.isEmpty())
            continue;
        const QString name = nameOf(w, caption);
        if (hasHebrew(caption)) {
            if (!laidOutRightToLeft(w))
                faults << name + QStringLiteral(": the text is laid out left to right");
            if (w->layoutDirection() != Qt::RightToLeft)
                faults << name + QStringLiteral(": the widget is laid out left to right");
        }
        auto *label = qobject_cast<QLabel *>(w);
        if (label && label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height())
                faults << name + QStringLiteral(": needs %1 px of height, has %2").arg(label->heightForWidth(label->width())).arg(label->height());
        } else if (w->sizeHint().width() > w->width()) {
            faults << name + QStringLiteral(": needs %1 px, has %2").arg(w->sizeHint().width()).arg(w->width());
        }
        // Every parent up to the window must show the whole widget.
        QRect r = w->rect();
        for (QWidget *cur = w; cur != top && cur->parentWidget(); cur = cur->parentWidget()) {
            r.translate(cur->pos());
            if (!cur->parentWidget()->rect().contains(r)) {
                faults << name + QStringLiteral(": lies outside %1").arg(nameOf(cur->parentWidget(), QString()));
                break;
            }
        }
    }
    return faults;
}

std::string joined(const QStringList &l) { return l.join(QStringLiteral("\n  ")).toStdString(); }

// ---- the clerk's hands ------------------------------------------------------

// Where a clerk clicks the widget: a check box on its box and caption, which
// in a stretched row need not cover the widget's middle; anything else in
// its middle.
QPoint clickPoint(QWidget *w)
{
    if (auto *box = qobject_cast<QCheckBox *>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.text = box->text();
        return box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &opt, box).center();
    }
    return w->rect().center();
}

void click(QWidget *w)
{
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString() << " is not on the screen";
    ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString() << " is disabled";
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, clickPoint(w));
    settle();
}

void showTab(QTabWidget *tabs, int index)
{
    QTabBar *bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    settle();
    ASSERT_EQ(tabs->currentIndex(), index) << "the click on tab " << tabs->tabText(index).toStdString() << " missed";
}

void typeInto(QLineEdit *edit, const QString &text)
{
    click(edit);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    settle();
    ASSERT_EQ(edit->text(), text) << edit->objectName().toStdString();
}

// Opens the list and clicks the entry, as with the mouse.
void chooseFromList(QComboBox *combo, int index)
{
    click(combo);
    QAbstractItemView *view = combo->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 3000)) << "the list did not open";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    // A release too soon after the opening press is taken as part of it.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    const QRect r = view->visualRect(view->model()->index(index, combo->modelColumn()));
    QTest::mouseMove(view->viewport(), r.center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, 3000)) << "the list did not close";
    settle();
    ASSERT_EQ(combo->currentIndex(), index);
}

// Types a date into the picker, day first, as its display format reads.
void typeDate(QDateEdit *picker, const QDate &date)
{
    click(picker);
    picker->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(picker, date.toString(QStringLiteral("dd/MM/yyyy")));
    QTest::keyClick(picker, Qt::Key_Tab);
    settle();
    ASSERT_EQ(picker->date(), date) << picker->objectName().toStdString();
}

QModelIndex gridCell(QTableView *grid, const QString &firstColumn, int column)
{
    QAbstractItemModel *m = grid->model();
    for (int row = 0; row < m->rowCount(); ++row)
        if (m->index(row, 0).data().toString() == firstColumn)
            return m->index(row, column);
    return {};
}

void clickCell(QTableView *grid, const QModelIndex &cell)
{
    grid->scrollTo(cell);
    settle();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
    settle();
}

// Edits a text cell: F2, the new text over the old, Enter.
void editCell(QTableView *grid, const QModelIndex &cell, const QString &text)
{
    clickCell(grid, cell);
    ASSERT_EQ(grid->currentIndex(), cell);
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit *editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        return editor != nullptr;
    }, 3000)) << "no editor opened on the cell";
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    ASSERT_EQ(cell.data().toString(), text);
}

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
        seam.onNextModal([&](QDialog &window) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            steps(window);
            if (::testing::Test::HasFatalFailure())
                return;
            click(window.findChild<QPushButton *>(QStringLiteral("cmdClose")));
            EXPECT_FALSE(window.isVisible());
        });
        click(command);
    }
    QString docWhere, carrier;
    static void expectCaptionsWhole(QWidget *top, const std::string &where)
    {
        const QStringList faults = captionFaults(top);
        EXPECT_TRUE(faults.isEmpty()) << where << ":\n  " << joined(faults);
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
    inWindow(panel().ShowTransButt, [&](QDialog &editor) {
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
    click(panel().chkEmailOK);
    EXPECT_TRUE(panel().chkEmailOK->isChecked());
    seam.clear();
    click(panel().ExcelButt);
    ASSERT_EQ(seam.messages().size(), 1) << shown();
    EXPECT_EQ(lastText(), QStringLiteral("משלוח הקבצים הסתיים. יש לודא יציאת הקבצים באאוטלוק.")) << "every carrier got its file";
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

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // No CUPS answers here: the machine has no printer at all.
    qputenv("CUPS_SERVER", "127.0.0.1:1");

    QDir shots(ShotFolder);
    shots.mkpath(QStringLiteral("."));
    for (const QString &old : shots.entryList({QStringLiteral("desk-*.png")}, QDir::Files))
        shots.remove(old);
    std::printf("screenshots: %s\n", QFile::encodeName(shots.absolutePath()).constData());

    QProcess x;
    const QByteArray display = startXServer(x, shots.filePath(QStringLiteral("xvfb.log")));
    if (display.isEmpty()) {
        std::fprintf(stderr, "cannot start the X server: Xvfb did not report a display; see %s\n",
                     QFile::encodeName(shots.filePath(QStringLiteral("xvfb.log"))).constData());
        stopXServer(x);
        return 1;
    }
    std::printf("X server on display %s\n", display.constData());
    std::fflush(stdout);
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");

    int rc;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    stopXServer(x);
    return rc;
}
