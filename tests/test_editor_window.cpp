// The record windows on a real X server under a window manager, at a
// laptop's screen size (DeskScreen.h), opened from the desk's panel as a
// clerk opens them: each opens inside the screen with its buttons shown,
// the document window is walked by the keyboard without changing what it
// does not touch, and the grids read as a clerk reads them.

#include "DeskScreen.h"
#include "LabelDesk.h"
#include "LogRows.h"
#include "app/Host.h"
#include "editors/DocEditor.h"
#include "editors/GridWindows.h"

#include <QDialog>
#include <QHeaderView>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace nv;
using namespace nv::test;
using namespace Qt::StringLiterals;

namespace {

struct RecordWindows : ::testing::Test {
    QTemporaryDir dir;
    ScriptedSeam seam;
    MemorySettingsStore store;
    std::unique_ptr<QMainWindow> window;
    Card *card = nullptr;
    QString log;

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_s);
        window = createDeskWindow(CardServices{&seam, &store});
        card = qobject_cast<Card *>(window->centralWidget());
        ASSERT_NE(card, nullptr);
        card->control(u"txtDBLocation"_s).setText(dir.path());
        ASSERT_TRUE(card->InitSystem(false));
        log = card->PermDBFile;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
    }
    void TearDown() override { window.reset(); }

    QVariant stored(const char *field)
    {
        return logValue(log, u"Select * From tDocs Where Reference1 = 1001"_s, field);
    }
    // Opens the window of the panel's `command` on the screen and runs
    // `steps` in it; the steps close it.
    void inWindow(const char *command, const std::function<void(QDialog &)> &steps)
    {
        seam.onNextModal([&](QDialog &w) {
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
            settle();
            steps(w);
            EXPECT_FALSE(w.isVisible()) << "the window is still open";
        });
        ASSERT_TRUE(card->click(QString::fromLatin1(command)));
    }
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
        EXPECT_EQ(static_cast<QPlainTextEdit *>(editor.txtField[2])->document()->blockCount(), 2);
        screenshot(&w, u"document"_s);

        QStringList walked;
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        // The payment date and sum are locked while their boxes are clear.
        const QStringList expected = {u"lblPacksUp"_s, u"lblPacksDown"_s, u"lblPacks1"_s, u"chkUsePlate"_s,
                                      u"chkUseCOD"_s, u"chkCODDate"_s, u"chkCODValue"_s,
                                      u"txtCODRemark"_s, u"cmdClose"_s, u"txtField(1)"_s};
        EXPECT_EQ(walked, expected);
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        EXPECT_EQ(walked.mid(10), (QStringList{u"txtField(2)"_s, u"txtField(3)"_s, u"txtField(4)"_s, u"txtField(6)"_s,
                                               u"txtField(7)"_s, u"txtField(8)"_s, u"txtPacks"_s}))
            << "the read-only number fields are passed over";
        while (QApplication::focusWidget() != editor.cmdClose)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        screenshot(&w, u"document-on-confirm"_s);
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
        click(w.findChild<QPushButton *>(u"cmdClose"_s));
    });

    QComboBox *carriers = card->panel().cmbCarrier;
    carriers->addItem(u"שליחויות הצפון"_s, 1);
    carriers->setCurrentIndex(0);
    inWindow("cmdSelectForFile", [&](QDialog &w) {
        EXPECT_EQ(w.windowTitle(), u"בחירת מסמכים להעברה – שליחויות הצפון (1)"_s);
        expectInsideTheScreen(w, {u"cmdDelLine"_s, u"cmdClose"_s});
        auto *grid = w.findChild<QTableView *>(u"VSDocHeaders"_s);
        expectGridFilled(grid);
        EXPECT_EQ(grid->model()->rowCount(), 2);
        EXPECT_EQ(grid->model()->index(0, 3).data().toString(), QDate::currentDate().toString(u"dd/MM/yyyy"_s));
        screenshot(&w, u"picker"_s);
        QTest::keyClick(&w, Qt::Key_Escape);
        settle();
    });
}

} // namespace

int main(int argc, char **argv) { return nv::test::runUnderX(argc, argv, "editors"); }
