// The two page viewers on a real X server under a window manager, at a
// laptop's screen size (DeskScreen.h), on pages the desk's own builders
// write: the label viewer of a print run shows every label as a page of the
// label stock and says how many will print; the manifest viewer reads right
// to left, keeps codes and phones whole, and prints to the throwaway CUPS
// (CupsServer.h). Both must open inside the screen with their buttons shown.

#include "CupsServer.h"
#include "DeskScreen.h"
#include "DispatchSupport.h"
#include "ToolRun.h"
#include "dispatch/Manifest.h"
#include "labels/LabelPage.h"
#include "platform/DesktopSeam.h"
#include "platform/FileSystem.h"
#include "platform/PageView.h"

#include <QAbstractTextDocumentLayout>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextLayout>
#include <QTimer>

using namespace nv;
using namespace nv::test;
using namespace Qt::StringLiterals;

namespace {

const bool onTestServer = useCupsServer();

template <class W>
W *shownWindow(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return qobject_cast<W *>(w);
    return nullptr;
}

QPushButton *button(QWidget *window, const char *name) { return window->findChild<QPushButton *>(QString::fromLatin1(name)); }

// Waits for the window the next step opens, lets its frame settle and runs
// `steps` on it; a modal window still open afterwards is closed, so that a
// failed check cannot hold the test.
void whenShown(const QString &name, const std::function<void(QDialog &)> &steps)
{
    QTimer::singleShot(0, [name, steps] {
        QDialog *d = nullptr;
        if (!QTest::qWaitFor([&] { return (d = shownWindow<QDialog>(name)) != nullptr; }, 10000)) {
            ADD_FAILURE() << name.toStdString() << " did not open";
            return;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        settle(700);
        steps(*d);
        if (d->isModal() && d->isVisible())
            d->reject();
    });
}

// The block of `doc` whose text is `text`.
QTextBlock blockOf(const QTextDocument *doc, const QString &text)
{
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (b.text().trimmed() == text)
            return b;
    return {};
}

QRectF placeOf(const QTextDocument *doc, const QString &text)
{
    const QTextBlock b = blockOf(doc, text);
    EXPECT_TRUE(b.isValid()) << "no cell holds \"" << text.toStdString() << "\"";
    return b.isValid() ? doc->documentLayout()->blockBoundingRect(b) : QRectF();
}

struct Viewers : ::testing::Test {
    QTemporaryDir dir;
    ScriptedSeam ui;
    QString temp, log;
    std::unique_ptr<QWidget> desk; // stands for the desk's window the viewers open over
    std::unique_ptr<DesktopSeam> seam;

    void SetUp() override
    {
        ASSERT_TRUE(onTestServer) << "no CUPS test server (fixture CupsServer)";
        temp = dir.filePath(u"temp"_s);
        ASSERT_TRUE(QDir().mkpath(temp));
        qputenv("TEMP", QFile::encodeName(temp));
        log = localdb::UpgradeDB(localdb::CheckCreateDB(dir.path(), ui), ui);
        ASSERT_FALSE(log.isEmpty());
        desk = std::make_unique<QWidget>();
        desk->resize(700, 500);
        desk->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(desk.get()));
        seam = std::make_unique<DesktopSeam>(desk.get());
    }
    void TearDown() override
    {
        seam.reset();
        desk.reset();
    }

    // The label page of a numbered invoice with `packs` parcels.
    QString labelPage(int packs)
    {
        addDoc(log, {{u"Reference1"_s, 701}, {u"UPSNum"_s, 10000.0}, {u"UPSCode"_s, u"10000-01"_s},
                     {u"ToUPSNum"_s, 10000.0}, {u"Packs"_s, packs}, {u"Plates"_s, false}, {u"CODType"_s, false},
                     {u"CustName"_s, u"דני כהן ובניו בע\"מ"_s}, {u"Address1"_s, u"רחוב הרצל 125 קומה 3"_s},
                     {u"Phone"_s, u"03-5551234"_s}, {u"Mobile"_s, u"050-1234567"_s}, {u"City"_s, u"תל אביב"_s}});
        const QString page = temp + u"\\nvprint1.htm"_s;
        labels::CreateHTMLLabels(page, log, u"701"_s, 8, temp, 0, false, true, true, labels::LabelPanel{});
        return page;
    }

    // The day's manifest of carrier 3 with two documents.
    QString manifest()
    {
        addDoc(log, {{u"Reference1"_s, 801}, {u"UPSCode"_s, u"10000-01"_s}, {u"Packs"_s, 3}, {u"Plates"_s, false},
                     {u"CustName"_s, u"דני כהן ובניו"_s}, {u"Address1"_s, u"הרצל 5"_s}, {u"Phone"_s, u"03-5551234"_s},
                     {u"Mobile"_s, u"050-1234567"_s}, {u"CargoDetails"_s, u"שני קרטונים"_s}, {u"City"_s, u"חיפה"_s},
                     {u"CODValue"_s, 1500.0}});
        addDoc(log, {{u"Reference1"_s, 802}, {u"UPSCode"_s, u"10001-01"_s}, {u"Packs"_s, 1}, {u"Plates"_s, true},
                     {u"CustName"_s, u"רות לוי"_s}, {u"Phone"_s, u"04-8123456"_s}, {u"City"_s, u"באר שבע"_s}});
        const QString page = temp + u"\\nvprlog3.htm"_s;
        dispatch::HtmlManifestOptions o;
        o.fontSize = u"9"_s;
        o.withDriverTitle = true;
        const auto built = dispatch::CreateLogHTML(page, log, o, 3, u"שליח מהיר"_s);
        EXPECT_FALSE(built.error) << why(built);
        return page;
    }
};

void expectPlacedWell(QDialog &viewer)
{
    const QStringList faults = placementFaults(&viewer, {button(&viewer, "cmdPrint"), button(&viewer, "cmdClose")});
    EXPECT_TRUE(faults.isEmpty()) << joined(faults);
}

TEST_F(Viewers, TheLabelViewerShowsEachLabelAsAPageOfTheStockAndSaysHowManyPrint)
{
    const QString page = labelPage(3);
    QSize shrunk;
    whenShown(u"frmLabelViewer"_s, [&](QDialog &viewer) {
        expectPlacedWell(viewer);
        EXPECT_EQ(button(&viewer, "cmdPrint")->text(), u"הדפס 3 מדבקות"_s);
        const QList<QWidget *> sheets = viewer.findChildren<QWidget *>(u"sheet"_s);
        ASSERT_EQ(sheets.size(), 3);
        // Each a whole 4 by 6 inch label in the window, one under the other.
        auto *column = viewer.findChild<QScrollArea *>(u"sheets"_s);
        for (QWidget *s : sheets) {
            EXPECT_NEAR(double(s->height()) / s->width(), 1.5, 0.02);
            EXPECT_LE(s->height(), column->viewport()->height());
            EXPECT_LE(s->width(), column->viewport()->width());
        }
        EXPECT_GT(sheets[1]->y(), sheets[0]->y() + sheets[0]->height());
        screenshot(&viewer, u"labels"_s);
        viewer.resize(viewer.width() - 40, viewer.height() - 60);
        settle();
        shrunk = viewer.size();
        QTest::keyClick(button(&viewer, "cmdPrint"), Qt::Key_Return);
    });
    EXPECT_TRUE(seam->confirmPrint(page, u"מדבקות למסמך 701"_s)) << "Enter on \"הדפס\" prints";

    whenShown(u"frmLabelViewer"_s, [&](QDialog &viewer) {
        EXPECT_EQ(viewer.size(), shrunk) << "the viewer opens at the size it was left at";
        expectPlacedWell(viewer);
        QTest::keyClick(&viewer, Qt::Key_Escape);
    });
    EXPECT_FALSE(seam->confirmPrint(page, u"מדבקות למסמך 701"_s)) << "Escape closes without printing";

    whenShown(u"frmLabelViewer"_s, [&](QDialog &viewer) { click(button(&viewer, "cmdClose")); });
    EXPECT_FALSE(seam->confirmPrint(page, u"מדבקות למסמך 701"_s));

    // Printed at once, the labels stay on the screen in a viewer of their
    // own, sheet by sheet as well.
    seam->showPage(page, u"מדבקות למסמך 701"_s);
    QDialog *shown = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (shown = shownWindow<QDialog>(u"frmPageViewer"_s)) != nullptr; }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    settle(700);
    expectPlacedWell(*shown);
    EXPECT_EQ(shown->findChildren<QWidget *>(u"sheet"_s).size(), 3);
    EXPECT_EQ(button(shown, "cmdPrint")->text(), u"הדפס 3 מדבקות"_s);
    click(button(shown, "cmdClose"));
}

TEST_F(Viewers, TheManifestReadsRightToLeftWithCodesWholeAndPrintsOnItsSide)
{
    const QString page = manifest();
    const QByteArray written = readBytes(fs::nativePath(page));
    seam->setPrinterChoice([] { return u"Office"_s; });
    const int before = int(jobsOf(u"Office"_s).size());
    seam->showPage(page, u"שליח מהיר"_s);
    QDialog *viewer = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (viewer = shownWindow<QDialog>(u"frmPageViewer"_s)) != nullptr; }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    settle(700);
    expectPlacedWell(*viewer);

    auto *browser = viewer->findChild<QTextBrowser *>(u"pageBrowser"_s);
    ASSERT_NE(browser, nullptr);
    const QTextDocument *doc = browser->document();
    EXPECT_LE(doc->size().width(), browser->viewport()->width() + 4) << "the twelve columns fit the window";
    EXPECT_FALSE(browser->horizontalScrollBar()->isVisible());
    // The first column at the right, the last at the left, text flush right.
    const QRectF first = placeOf(doc, u"אסמכתא"_s), last = placeOf(doc, u"עיר"_s);
    EXPECT_GT(first.x(), last.x());
    EXPECT_NEAR(blockOf(doc, u"אסמכתא"_s).layout()->lineAt(0).naturalTextRect().right(), first.width(), 2.0)
        << "the caption is not flush right";
    // The totals span the columns from the right; the driver's name is read first.
    const QRectF total = placeOf(doc, u"מספר המשלוחים בדוח : 2"_s);
    EXPECT_GT(total.right(), first.left());
    EXPECT_GT(placeOf(doc, u"שם הנהג: .............."_s).x(), placeOf(doc, u"מספר רכב: .............."_s).x());
    screenshot(viewer, u"manifest"_s);
    // Made narrow, the table scrolls sideways rather than break a code or a phone.
    const QSize opened = viewer->size();
    viewer->resize(500, opened.height());
    settle();
    for (const QString &code : {u"10000-01"_s, u"03-5551234"_s, u"050-1234567"_s, u"1500.00"_s})
        EXPECT_EQ(blockOf(doc, code).layout()->lineCount(), 1) << code.toStdString() << " is broken in its cell";
    EXPECT_TRUE(browser->horizontalScrollBar()->isVisible());
    viewer->resize(opened);

    QTest::keyClick(viewer, Qt::Key_P, Qt::ControlModifier);
    const QString job = nextJob(u"Office"_s, before);
    ASSERT_FALSE(job.isEmpty()) << "no job reached the Office queue";
    const QString text = pdfText(job);
    for (const QString &part : {u"אסמכתא"_s, u"10000-01"_s, u"050-1234567"_s, u"שם הנהג"_s})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << " not in:\n" << text.toStdString();
    EXPECT_EQ(pdfPages(job), 1);
    static const QRegularExpression size(u"Page size:\\s+([\\d.]+) x ([\\d.]+)"_s);
    const auto m = size.match(runTool(u"pdfinfo"_s, {job}));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble()) << "the manifest prints on its side";
    EXPECT_TRUE(viewer->findChild<QLabel *>(u"lblPrintStatus"_s)->text().contains(u"Office"_s));

    QPointer<QDialog> gone(viewer);
    QTest::keyClick(viewer, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 3000)) << "Escape closes the viewer";
    EXPECT_EQ(readBytes(fs::nativePath(page)), written) << "the page file is left as built";

    // Without a printer the manifest is kept as a PDF, and the viewer says where.
    std::unique_ptr<QDialog> alone(page::createPageViewer(page, u"שליח מהיר"_s, [] { return QString(); }, desk.get()));
    alone->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alone.get()));
    settle(700);
    click(button(alone.get(), "cmdPrint"));
    const QString pdf = temp + u"/nvprlog3.pdf"_s;
    EXPECT_EQ(alone->findChild<QLabel *>(u"lblPrintStatus"_s)->text(), u"אין מדפסת במערכת: הדף נשמר בקובץ "_s + QChar(0x2066) + pdf + QChar(0x2069));
    EXPECT_EQ(pdfPages(pdf), 1);
    screenshot(alone.get(), u"manifest-no-printer"_s);
}

} // namespace

int main(int argc, char **argv) { return nv::test::runUnderX(argc, argv, "test_viewer_window"); }
