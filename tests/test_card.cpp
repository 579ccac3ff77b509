// The control as a clerk meets it: its pages and captions, the small
// commands, start-up, the shipping-log commands on the panel, and the faults
// of the engines as they are said to the clerk.

#include "PanelValues.h"
#include "TestSupport.h"
#include "common/ClerkText.h"
#include "labels/LabelStock.h"
#include "localdb/Schema.h"
#include "platform/ErpDb.h"
#include "platform/FileSystem.h"
#include "platform/LocalDb.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace nv;
using namespace nv::test;

namespace {

// Collects the item texts of the named control's combo box; when the widget is not a QComboBox,
// qobject_cast yields null and the `c &&` guard returns an empty list, so a comparison against the
// expected entries fails instead of crashing.
QStringList entries(Desk &d, const char *name)
{
    QStringList out;
    auto *c = qobject_cast<QComboBox *>(d->control(QString::fromLatin1(name)).widget());
    for (int i = 0; c && i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Reads the tooltip straight from the widget behind the named control, so the named control must
// have a widget.
QString tip(Desk &d, const char *name) { return d->control(QString::fromLatin1(name)).widget()->toolTip(); }

} // namespace

// Checks what the clerk reads before doing anything: seven tab captions in order, the
// right-to-left layout and Arial font, the button captions, four tooltips, the parameter labels
// and the fixed lists.
TEST(Panel, PagesCaptionsTipsAndFixedLists)
{
    Desk d;
    QTabWidget *tabs = d->panel().MainTab;
    const QStringList pages = {QStringLiteral("הדפסת מדבקות"), QStringLiteral("הגדרות למסמכים"),
                               QStringLiteral("נתונים קבועים למשלוחים"), QStringLiteral("הגדרות כלליות"),
                               QStringLiteral("הפקת קובץ משלוחים"), QStringLiteral("עיצוב מדבקות"), QStringLiteral("אודות")};
    // ASSERT rather than EXPECT, because the loop below indexes `pages`, which has exactly seven
    // entries.
    ASSERT_EQ(tabs->count(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(tabs->tabText(i), pages[i]);
    EXPECT_EQ(d->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(d->font().family(), QStringLiteral("Arial"));

    // Names such as "OptAllDocs(1)" are control names with an index in them; chkEmailOK and
    // chkUseCarrier are looked up as QAbstractButton too, so check boxes and push buttons pass the
    // same cast.
    const QList<QPair<const char *, const char *>> captions = {
        {"PrintButt", "הכן מדבקות להדפסה"}, {"ShowTransButt", "קרא מסמך והצג פרטים לעריכה"},
        {"cmdSelectForPrint", "הצג שוב פרטים לעריכה"}, {"cmdDelLog", "אפס משלוח"},
        {"cmdCarrier", "הגדרות משלחים"}, {"cmdReadTrnsp", "סריקת משלחים ב-SBO"},
        {"cmdInitSystem", "איתחול מערכת"}, {"CmdConnect", "Connect to SBO"},
        {"cmdGetFromFile", "טען מקובץ"}, {"cmdSaveToFile", "שמור לקובץ"},
        {"cmdLog", "הצג יומן משלוחים שבטווח"}, {"cmdSelectForFile", "בחר מסמכים להעברה"},
        {"ExcelButt", "בנה קבצים להעברה"}, {"cmdUpgrade", "שידרוג בסיס נתונים"},
        {"cmdSave", "שמור הגדרות"}, {"CmdStop", "עצור"},
        {"chkEmailOK", "שלח קבצים בדוא\"ל?"}, {"OptAllDocs(1)", "רק מסמכים שטרם הועברו"},
        {"OptAllDocs(0)", "כל המסמכים שבטווח"}, {"chkUseCarrier", "משלח:"}, {"cmdTestLabel", "הדפס מדבקת ניסיון"}};
    for (const auto &[name, text] : captions) {
        // A null cast stops the test at the ASSERT below before text() is called on it.
        auto *b = qobject_cast<QAbstractButton *>(d->control(QString::fromLatin1(name)).widget());
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), QString::fromUtf8(text)) << name;
    }
    EXPECT_EQ(tip(d, "Image4"), QStringLiteral("הורד אחד"));
    EXPECT_EQ(tip(d, "Image5"), QStringLiteral("הוסף אחד"));
    EXPECT_EQ(tip(d, "ImgLast"), QStringLiteral("קח את המסמך האחרון"));
    EXPECT_EQ(tip(d, "CmdStop"), QStringLiteral("עצור את כל קריאת הנתונים"));
    EXPECT_EQ(tip(d, "txtDBLocation"), QStringLiteral("Example: c:\\norvak"));
    // Only that each of the nine labels LblParam(0) to LblParam(8) has some caption; index 6 alone
    // is checked word for word.
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(d->control(QStringLiteral("LblParam(%1)").arg(i)).text().isEmpty());
    EXPECT_EQ(d->control("LblParam(6)").text(), QStringLiteral("מיקוד:"));

    EXPECT_EQ(entries(d, "cmbFileType"), (QStringList{QStringLiteral("HTML"), QStringLiteral("CSV"), QStringLiteral("UPS")}));
    EXPECT_EQ(entries(d, "cmbLabelFormat"), (QStringList{QStringLiteral("קלאסי"), QStringLiteral("מצומצם")}));
    EXPECT_EQ(entries(d, "cmbLabelStock"), labels::LabelStockNames());
    EXPECT_EQ(d->control("lblLabelStock").text(), QStringLiteral("גודל מדבקה:"));
    EXPECT_EQ(entries(d, "cmbBoxesFrom").size(), 4);
    EXPECT_EQ(entries(d, "cmbBoxesFrom").value(3), QStringLiteral("שדה בכותרת:"));
    // Item data is held separately from the caption: the six items carry 8, 13, 14, 15, 2 and 1 in
    // that order, and item 0 is captioned as the tax invoice.
    QComboBox *types = d->panel().cmbDocType;
    ASSERT_EQ(types->count(), 6);
    const int codes[] = {8, 13, 14, 15, 2, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(types->itemData(i).toInt(), codes[i]);
    EXPECT_EQ(types->itemText(0), QStringLiteral("חשבונית מס"));
}

// Enabling follows the controlling box: the carrier list only while chkUseCarrier is checked, the
// boxes text only at index 3 of cmbBoxesFrom and not at index 0.
TEST(Panel, BoxesThatCountOnlyWhileTheirBoxSaysSoDatesAndProgress)
{
    Desk d;
    Panel &p = d->panel();
    p.chkUseCarrier->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(p.cmbCarrier->isEnabled());
    p.chkUseCarrier->setCheckState(Qt::Checked);
    EXPECT_TRUE(p.cmbCarrier->isEnabled());
    p.cmbBoxesFrom->setCurrentIndex(0);
    EXPECT_FALSE(p.txtBoxesFrom->isEnabled());
    p.cmbBoxesFrom->setCurrentIndex(3);
    EXPECT_TRUE(p.txtBoxesFrom->isEnabled());

    QDateEdit *from = p.dtFromDate1;
    QCalendarWidget *calendar = from->calendarWidget();
    // 8 December 2026 must show as 08/12/2026, day first, despite the right-to-left window.
    from->setDate(QDate(2026, 12, 8));
    EXPECT_EQ(from->text(), QStringLiteral("08/12/2026")) << "the right-to-left window must not turn the parts round";
    EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Sunday);
    EXPECT_EQ(calendar->locale().language(), QLocale::Hebrew);
    EXPECT_EQ(calendar->weekdayTextFormat(Qt::Friday), calendar->weekdayTextFormat(Qt::Saturday))
        << "the week ends on Friday and Saturday";
    EXPECT_NE(calendar->weekdayTextFormat(Qt::Sunday), calendar->weekdayTextFormat(Qt::Saturday));

    // With a frame 200 wide, half progress gives a fill 100 wide whose right edge sits at 199, the
    // frame's last pixel.
    p.setProgress(0.5);
    EXPECT_EQ(p.ProgressFill->width(), p.ProgressFrame->width() / 2);
    EXPECT_EQ(p.ProgressFill->geometry().right(), p.ProgressFrame->width() - 1) << "the bar fills from the right";
}

// Each step starts from a fresh text: 9 up gives 10, 9 down gives 8, the non-numeric "A12" is left
// as it is, and 0 down gives -1, with no floor at zero.
TEST(SmallCommands, DocumentNumberSteps)
{
    Desk d;
    const struct {
        const char *start, *button, *result;
    } steps[] = {{"9", "Image5", "10"}, {"9", "Image4", "8"}, {"A12", "Image5", "A12"}, {"0", "Image4", "-1"}};
    for (const auto &s : steps) {
        d.ctl("txtInvNum").setText(QString::fromLatin1(s.start));
        d->click(QString::fromLatin1(s.button));
        EXPECT_EQ(d.ctl("txtInvNum").text(), QString::fromLatin1(s.result)) << s.start << " " << s.button;
    }
    EXPECT_TRUE(d.seam.messages().isEmpty());
}

// A settings folder that does not exist makes the read refuse with a message, which proves Enter
// in txtInvNum started the read.
TEST(SmallCommands, EnterReadsTheNumberPressesTheFocusedButtonAndARefusalClearsTheStatus)
{
    Desk d;
    d.ctl("txtDBLocation").setText(QStringLiteral("/nonexistent/nvship"));
    QTest::keyClick(d->panel().txtInvNum, Qt::Key_Return);
    EXPECT_EQ(d.lastText(), QStringLiteral("הגדרות המערכת לא נמצאו. יש לבצע קודם איתחול מערכת")) << "Enter ran the read";
    EXPECT_EQ(d->panel().Message1->text(), QString()) << "not \"בודק מחיצות והגדרות\" after the refusal";
    d.ctl("txtInvNum").setText(QString());
    // With the number cleared, Enter on the focused print button presses it, and the empty number
    // is refused.
    QTest::keyClick(d->panel().PrintButt, Qt::Key_Return);
    EXPECT_EQ(d.lastText(), QStringLiteral("לא הוקלד מספר מסמך"));
}

TEST(SmallCommands, EnableButtonsStopAndTheCarrierSettingsPath)
{
    Desk d;
    Panel &p = d->panel();
    // EnableButtons(false) turns off only ExcelButt and PrintButt; ShowTransButt and cmdLog stay
    // usable.
    d->EnableButtons(false);
    EXPECT_FALSE(p.ExcelButt->isEnabled() || p.PrintButt->isEnabled());
    EXPECT_TRUE(p.ShowTransButt->isEnabled() && p.cmdLog->isEnabled()) << "only the two buttons";
    d->EnableButtons(true);
    EXPECT_TRUE(p.PrintButt->isEnabled());

    EXPECT_FALSE(d->StopRequested());
    // Stop only sets the request flag and the status line; StopRequested reads false until then.
    d->click(QStringLiteral("CmdStop"));
    EXPECT_TRUE(d->StopRequested());
    EXPECT_EQ(p.Message1->text(), QStringLiteral("קריאת הנתונים הופסקה"));

    // The log path is fixed by the first opening, the folder follows the box.
    d.ctl("txtDBLocation").setText(QStringLiteral("c:\\first"));
    // The first opening sets PermDBFile to c:\first\nvship.ndb; the second click, made after the
    // box changed to c:\second, moves DBFolder but leaves PermDBFile as it was.
    d->click(QStringLiteral("cmdCarrier"));
    d.ctl("txtDBLocation").setText(QStringLiteral("c:\\second"));
    d->click(QStringLiteral("cmdCarrier"));
    EXPECT_EQ(d->DBFolder(), QStringLiteral("c:\\second"));
    EXPECT_EQ(d->PermDBFile(), QStringLiteral("c:\\first\\nvship.ndb"));
}

// A printer name that no printer carries: the click still returns true, and exactly one message
// appears, titled as a fault, with flags 16.
TEST(SmallCommands, ATestLabelThatCannotPrintSaysWhyUnderFault)
{
    Desk d;
    d->panel().cmbPrinter->addItem(QStringLiteral("No_Such_Printer"));
    d->panel().cmbPrinter->setCurrentIndex(0);
    ASSERT_TRUE(d->click(QStringLiteral("cmdTestLabel")));
    ASSERT_EQ(d.seam.messages().size(), 1);
    EXPECT_EQ(d.lastTitle(), QStringLiteral("תקלה"));
    EXPECT_EQ(d.seam.messages()[0].flags, 16);
}

TEST(SmallCommands, LogoPictureDialog)
{
    Desk d;
    // The chosen path is queued before the click; the dialog's filter is a pipe-separated list of
    // caption and pattern pairs, index 2 picks the image pair, and flags 4 is recorded as given.
    d.seam.choose(QStringLiteral("/srv/logo.png"));
    d->click(QStringLiteral("imgLogo"));
    ASSERT_EQ(d.seam.dialogs().size(), 1);
    EXPECT_EQ(d.seam.dialogs()[0].filter,
              QStringLiteral("All Files (*.*)|*.*|Image files (GIF,JPG,PNG)|*.GIF;*.JPG;*.JPEG;*.PNG"));
    EXPECT_EQ(d.seam.dialogs()[0].filterIndex, 2);
    EXPECT_EQ(d.seam.dialogs()[0].flags, 4);
    EXPECT_EQ(d.ctl("txtLogo").text(), QStringLiteral("/srv/logo.png"));
    d->click(QStringLiteral("imgLogo")); // cancelled
    EXPECT_EQ(d.ctl("txtLogo").text(), QStringLiteral("/srv/logo.png"));
    EXPECT_TRUE(d.seam.messages().isEmpty());
}

// A stored company name in capitals is loaded without any connection attempt, so no carrier is
// listed and no message is shown.
TEST(PublicProperties, PlainStoredValuesAndTheDefaultCompanyInCapitalsMakesNoConnection)
{
    Desk d([](MemorySettingsStore &s) { put(s, {{"ConnDataBase", "NORVAK02"}}); });
    EXPECT_EQ(d->panel().cmbCarrier->count(), 0);
    EXPECT_TRUE(d.seam.messages().isEmpty());
    // All four properties start empty, false or zero, then hold exactly what is set, a negative
    // number included.
    EXPECT_FALSE(d->PubSearchValue().isValid() || d->FTPIsRunning() || d->PubITMLocation() || !d->PubSearchBy().isEmpty());
    d->setPubITMLocation(-7);
    d->setPubSearchBy(QStringLiteral("CardCode"));
    d->setPubSearchValue(42);
    d->setFTPIsRunning(true);
    EXPECT_EQ(d->PubITMLocation(), -7);
    EXPECT_EQ(d->PubSearchBy(), QStringLiteral("CardCode"));
    EXPECT_EQ(d->PubSearchValue().toInt(), 42);
    EXPECT_TRUE(d->FTPIsRunning());
    // The search value may also hold an object pointer inside the QVariant, read back with
    // value<QObject *>().
    d->setPubSearchValueObject(d.card.get());
    EXPECT_EQ(d->PubSearchValue().value<QObject *>(), d.card.get());
}

// ---- the shipping log from the panel

struct LogCommands : ::testing::Test {
    // Each test gets its own empty folder, removed with the fixture.
    QTemporaryDir dir;
    Desk desk;
    // Opens the log file anew on each call, so the count reflects what the desk has written to
    // disk by then.
    int fields(const QString &table)
    {
        db::Database d = db::Database::open(localdb::logPathFor(dir.path()));
        return d.fields(table).size();
    }
};

TEST_F(LogCommands, CheckingCreatesWithoutUpgradingAndInitialisingUpgrades)
{
    desk.ctl("txtDBLocation").setText(dir.path());
    // Checking with InitSystem(true) creates the log at 37 and 10 fields without a message; the
    // following initialisation upgrades it to 38 and 11 and sets PermDBFile.
    EXPECT_TRUE(desk->InitSystem(true));
    EXPECT_EQ(fields(QStringLiteral("tDocs")), 37);
    EXPECT_EQ(fields(QStringLiteral("tCarrier")), 10);
    EXPECT_TRUE(desk.seam.messages().isEmpty());
    desk->click(QStringLiteral("cmdInitSystem"));
    EXPECT_EQ(desk.lastText(), QStringLiteral("איתחול המערכת הסתיים"));
    EXPECT_EQ(desk.lastTitle(), QStringLiteral("הודעה"));
    EXPECT_EQ(desk->PermDBFile(), localdb::logPathFor(dir.path()));
    EXPECT_EQ(fields(QStringLiteral("tDocs")), 38);
    EXPECT_EQ(fields(QStringLiteral("tCarrier")), 11);
}

TEST_F(LogCommands, EmptyFolderIsRefusedWithoutTouchingThePath)
{
    desk.ctl("txtDBLocation").setText(QString());
    desk->setPermDBFile(QStringLiteral("kept"));
    // An empty folder box is refused before anything is opened: InitSystem returns false,
    // cmdUpgrade gives the same error as a second message, and PermDBFile keeps "kept".
    EXPECT_FALSE(desk->InitSystem(false));
    EXPECT_EQ(desk.lastText(), QStringLiteral("לא הוגדרה מחיצת הגדרות"));
    EXPECT_EQ(desk.lastTitle(), QStringLiteral("שגיאה"));
    desk->click(QStringLiteral("cmdUpgrade"));
    EXPECT_EQ(desk.seam.messages().size(), 2);
    EXPECT_EQ(desk.lastText(), QStringLiteral("לא הוגדרה מחיצת הגדרות"));
    EXPECT_EQ(desk->PermDBFile(), QStringLiteral("kept"));
}

TEST_F(LogCommands, UpgradeNeverCreatesAndAlwaysSaysItFinished)
{
    desk.ctl("txtDBLocation").setText(dir.path());
    // With no log in the folder, the upgrade creates none: two messages, the last one saying it
    // finished, and PermDBFile stays empty.
    desk->click(QStringLiteral("cmdUpgrade"));
    ASSERT_EQ(desk.seam.messages().size(), 2) << "the missing log is said by the upgrade itself";
    EXPECT_EQ(desk.lastText(), QStringLiteral("שידרוג המערכת הסתיים"));
    EXPECT_TRUE(desk->PermDBFile().isEmpty());
}

TEST_F(LogCommands, MissingFolderFailsWithAFaultAndLeavesNothing)
{
    // A subfolder that does not exist: InitSystem returns false, one fault message appears, and no
    // path is kept.
    desk.ctl("txtDBLocation").setText(dir.path() + QStringLiteral("/absent"));
    EXPECT_FALSE(desk->InitSystem(false)) << "a log that could not be made is no success";
    ASSERT_EQ(desk.seam.messages().size(), 1) << "reported once, by the routine that failed";
    EXPECT_EQ(desk.seam.messages()[0].title, QStringLiteral("תקלה"));
    EXPECT_TRUE(desk->PermDBFile().isEmpty());
}

TEST_F(LogCommands, ResetAsksFirstAndNoChangesNothing)
{
    desk.ctl("txtDBLocation").setText(dir.path());
    // The first confirmation is answered No; the question is recorded with flags 36 and its title,
    // and nothing else follows it.
    desk.seam.answer(false);
    desk->click(QStringLiteral("cmdDelLog"));
    ASSERT_EQ(desk.seam.messages().size(), 1);
    EXPECT_EQ(desk.seam.messages()[0].text, QStringLiteral("להתחיל באיפוס???"));
    EXPECT_EQ(desk.seam.messages()[0].flags, 36);
    EXPECT_EQ(desk.seam.messages()[0].title, QStringLiteral("שימו לב"));
    desk->click(QStringLiteral("cmdDelLog")); // Yes, but no log yet
    EXPECT_EQ(desk.lastText(), QStringLiteral("לא נמצא יומן העברות"));
}

// The engine's and the ERP driver's English comes under a Hebrew sentence
// that says what failed; the desk's own Hebrew stays as it is.
TEST_F(LogCommands, EngineAndErpFaultsAreSaidUnderWhatFailed)
{
    // 4096 bytes of 'x' at the log path are no database, so the engine fails on opening it; its
    // text must come as exactly two CR LF-separated lines, failure::LogBook first and the engine's
    // own words after.
    writeBytes(fs::nativePath(localdb::logPathFor(dir.path())), QByteArray(4096, 'x'));
    desk.ctl("txtDBLocation").setText(dir.path());
    desk->click(QStringLiteral("cmdInitSystem"));
    ASSERT_FALSE(desk.seam.messages().isEmpty());
    const QStringList logFault = desk.seam.messages()[0].text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(logFault.size(), 2) << logFault.join(u'|').toStdString();
    EXPECT_EQ(logFault[0], failure::LogBook);
    EXPECT_FALSE(logFault[1].isEmpty());

    // Messages are cleared so lastText below belongs to the ERP read alone: the demo server with
    // an unknown company, read through ImgLast with document type 0, gives an error whose text
    // starts with failure::ErpRead and then the driver's sentence.
    desk.seam.clear();
    desk->setConnServer(erp::DemoServer);
    desk->setConnDataBase(QStringLiteral("NOSUCHCO"));
    desk.ctl("cmbDocType").setListIndex(0);
    desk->click(QStringLiteral("ImgLast"));
    EXPECT_EQ(desk.lastTitle(), QStringLiteral("שגיאה"));
    EXPECT_TRUE(desk.lastText().startsWith(failure::ErpRead + QStringLiteral("\r\nCannot open database \"NOSUCHCO\"")))
        << desk.lastText().toStdString();
}
