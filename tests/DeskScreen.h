#pragma once
// The desk's windows on a real X server, as a clerk sees them: a private
// Xvfb of the size NVSHIP_SCREEN names (1366x768 unless told), an openbox
// window manager on it, Qt on xcb. Window tests share the clerk's hands
// (clicks, typing, lists, dates, grid cells), the screenshots they keep for
// people to look at, and the checks of what every caption must be.
//
// A window test's main() is `return nv::test::runUnderX(argc, argv, "name");`.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

namespace nv::test {

// ---- the screen ---------------------------------------------------------

inline QSize screenSize()
{
    const QByteArray v = qgetenv("NVSHIP_SCREEN");
    const QList<QByteArray> wh = v.split('x');
    if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0)
        return {wh[0].toInt(), wh[1].toInt()};
    return {1366, 768};
}

inline QString screenName() { return QStringLiteral("%1x%2").arg(screenSize().width()).arg(screenSize().height()); }

// A child that dies with this program and is stopped at the end.
inline void dieWithParent(QProcess &p)
{
    const pid_t parent = getpid();
    p.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
    });
}

inline void stopChild(QProcess &p)
{
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
    }
}

// Xvfb chooses a free display number itself (-displayfd) so runs side by
// side never race for one. The display's name, or nothing.
inline QByteArray startXServer(QProcess &x, const QString &logFile)
{
    x.setStandardErrorFile(logFile);
    dieWithParent(x);
    x.start(QStringLiteral("Xvfb"), QStringLiteral("-displayfd 1 -screen 0 %1x24 -nolisten tcp -noreset").arg(screenName()).split(u' '));
    while (!x.canReadLine() && x.waitForReadyRead(20000)) {
    }
    const QByteArray number = x.readLine().trimmed();
    return number.isEmpty() ? QByteArray() : ":" + number;
}

// openbox runs its start-up command once it manages the screen; until then
// a window would be placed and sized by no one.
inline bool startWindowManager(QProcess &wm, const QByteArray &display, const QString &logFile)
{
    QTemporaryDir flagDir;
    const QString flag = flagDir.filePath(QStringLiteral("ready"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    wm.setProcessEnvironment(env);
    wm.setStandardErrorFile(logFile);
    dieWithParent(wm);
    wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                         QStringLiteral("touch ") + flag});
    for (int i = 0; i < 200 && !QFile::exists(flag); ++i)
        QThread::msleep(50);
    return QFile::exists(flag);
}

// ---- screenshots ----------------------------------------------------------

inline QString shotPrefix; // the test's name, which every screenshot's begins with

inline QString shotFolder() { return QStringLiteral(NVSHIP_SCREENSHOT_DIR); }

// Lets the windows paint and the X server take the pixels.
inline void settle(int ms = 80)
{
    QCoreApplication::processEvents();
    QTest::qWait(ms);
}

// What the X server shows of `window` now, as <test>-<screen>-NN-step.png.
// A grab that comes back blank means the window was never drawn.
inline void screenshot(QWidget *window, const QString &step)
{
    static int count = 0;
    settle(200);
    const QImage image = window->screen()->grabWindow(window->winId()).toImage();
    ASSERT_FALSE(image.isNull()) << step.toStdString();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < 3; y += 7)
        for (int x = 0; x < image.width() && colours.size() < 3; x += 7)
            colours.insert(image.pixel(x, y));
    EXPECT_GE(colours.size(), 3) << step.toStdString() << ": the grabbed window is blank";
    const QString path = QStringLiteral("%1/%2-%3-%4-%5.png")
                             .arg(shotFolder(), shotPrefix, screenName())
                             .arg(++count, 2, 10, QLatin1Char('0'))
                             .arg(step);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

// ---- where a window stands ------------------------------------------------

// What is wrong with where `window` stands: its frame (title bar included)
// outside the screen's working area, or one of `buttons` not wholly shown.
inline QStringList placementFaults(QWidget *window, const QList<QWidget *> &buttons = {})
{
    QStringList faults;
    const QRect area = window->screen()->availableGeometry(), frame = window->frameGeometry();
    if (!area.contains(frame))
        faults << QStringLiteral("%1: its frame %2,%3 %4x%5 leaves the screen's area %6x%7")
                      .arg(window->objectName()).arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                      .arg(area.width()).arg(area.height());
    for (QWidget *b : buttons) {
        if (!b || !b->isVisible()) {
            faults << QStringLiteral("a button is not shown: %1").arg(b ? b->objectName() : QStringLiteral("(none)"));
            continue;
        }
        if (!area.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
            faults << QStringLiteral("%1 lies outside the screen's area").arg(b->objectName());
        if (!window->rect().contains(QRect(b->mapTo(window, QPoint(0, 0)), b->size())))
            faults << QStringLiteral("%1 lies outside its window").arg(b->objectName());
    }
    return faults;
}

// ---- what a caption must be -----------------------------------------------

inline bool hasHebrew(const QString &s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x0590 && c.unicode() <= 0x05FF; });
}

inline bool isRichLabel(const QLabel *l)
{
    return l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
}

inline QString captionOf(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return isRichLabel(l) ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    return QString();
}

inline void setCaption(QWidget *w, const QString &text)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->setText(text);
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->setText(text);
    if (auto *g = qobject_cast<QGroupBox *>(w))
        g->setTitle(text);
}

// The columns in which two pictures of one widget differ.
inline std::pair<int, int> differingColumns(const QImage &a, const QImage &b)
{
    int from = -1, to = -1;
    for (int x = 0; x < std::min(a.width(), b.width()); ++x)
        for (int y = 0; y < std::min(a.height(), b.height()); ++y)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                if (from < 0)
                    from = x;
                to = x;
                break;
            }
    return {from, to};
}

// Whether a Hebrew caption that ends in punctuation ("משטח?", "משלח:") has
// it drawn at its left end, where a right-to-left line ends. The widget is
// drawn with its caption, without the punctuation and without any text: the
// punctuation is where the first two differ, and in a line drawn right to
// left from its right edge that is a narrow band at the text's left end; a
// line drawn left to right puts it at the right and moves every letter.
inline bool punctuationDrawnAtLeft(QWidget *w, QString *why)
{
    const QString caption = captionOf(w);
    const QImage whole = w->grab().toImage();
    setCaption(w, caption.chopped(1));
    const QImage cut = w->grab().toImage();
    setCaption(w, QString());
    const QImage blank = w->grab().toImage();
    setCaption(w, caption);
    const auto [inkFrom, inkTo] = differingColumns(whole, blank);
    const auto [markFrom, markTo] = differingColumns(whole, cut);
    if (inkFrom < 0 || markFrom < 0)
        return true; // nothing drawn to judge by
    const int band = w->fontMetrics().horizontalAdvance(caption.right(1)) * 2 + 3 * int(w->devicePixelRatioF());
    if (markTo - inkFrom <= band)
        return true;
    *why = QStringLiteral("its final \"%1\" is drawn at columns %2-%3 of text at %4-%5, not at the left end")
               .arg(caption.right(1)).arg(markFrom).arg(markTo).arg(inkFrom).arg(inkTo);
    return false;
}

inline bool endsInPunctuation(const QString &s)
{
    return !s.isEmpty() && (s.back() == u':' || s.back() == u'?' || s.back() == u'!' || s.back() == u'.');
}

inline QString nameOf(QWidget *w, const QString &caption)
{
    return QStringLiteral("%1 %2 \"%3\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), caption);
}

// What is wrong with the captions `top` shows now: Hebrew drawn left to
// right, a caption wider than its widget, a widget outside what its parents
// show, a tab bar whose tabs do not all fit.
inline QStringList captionFaults(QWidget *top)
{
    QStringList faults;
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        if (auto *bar = qobject_cast<QTabBar *>(w)) {
            if (bar->sizeHint().width() > bar->width())
                faults << QStringLiteral("tab bar %1: its tabs need %2 px, it has %3")
                              .arg(bar->objectName()).arg(bar->sizeHint().width()).arg(bar->width());
            continue;
        }
        const bool captioned = qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) || qobject_cast<QGroupBox *>(w);
        // The tab bar's own scroll arrows stand for tabs that do not fit,
        // which the bar's check above reports.
        if (!captioned || qobject_cast<QTabBar *>(w->parentWidget()))
            continue;
        const QString caption = captionOf(w);
        if (caption.isEmpty())
            continue;
        const QString name = nameOf(w, caption);
        auto *label = qobject_cast<QLabel *>(w);
        if (hasHebrew(caption)) {
            if (w->layoutDirection() != Qt::RightToLeft)
                faults << name + QStringLiteral(": the widget is laid out left to right");
            QString why;
            if (endsInPunctuation(caption) && !(label && (isRichLabel(label) || label->wordWrap()))
                && !punctuationDrawnAtLeft(w, &why))
                faults << name + QStringLiteral(": ") + why;
        }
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

inline std::string joined(const QStringList &l) { return l.join(QStringLiteral("\n  ")).toStdString(); }

inline void expectCaptionsWhole(QWidget *top, const std::string &where)
{
    const QStringList faults = captionFaults(top);
    EXPECT_TRUE(faults.isEmpty()) << where << ":\n  " << joined(faults);
}

// ---- the clerk's hands ------------------------------------------------------

// Where a clerk clicks the widget: a check box on its box and caption, which
// in a stretched row need not cover the widget's middle; anything else in
// its middle.
inline QPoint clickPoint(QWidget *w)
{
    if (auto *box = qobject_cast<QCheckBox *>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.text = box->text();
        return box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &opt, box).center();
    }
    return w->rect().center();
}

inline void click(QWidget *w)
{
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString() << " is not on the screen";
    ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString() << " is disabled";
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, clickPoint(w));
    settle();
}

inline void showTab(QTabWidget *tabs, int index)
{
    QTabBar *bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    settle();
    ASSERT_EQ(tabs->currentIndex(), index) << "the click on tab " << tabs->tabText(index).toStdString() << " missed";
}

inline void typeInto(QLineEdit *edit, const QString &text)
{
    click(edit);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    settle();
    ASSERT_EQ(edit->text(), text) << edit->objectName().toStdString();
}

// Opens the list and clicks the entry, as with the mouse.
inline void chooseFromList(QComboBox *combo, int index)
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

// Types a date into the picker as a clerk does: a click into its day, then
// the digits of day, month and year, then Tab.
inline void typeDate(QDateEdit *picker, const QDate &date)
{
    click(picker);
    QTest::keyClick(picker, Qt::Key_Home);
    QTest::keyClicks(picker, date.toString(QStringLiteral("ddMMyyyy")));
    QTest::keyClick(picker, Qt::Key_Tab);
    settle();
    ASSERT_EQ(picker->date(), date) << picker->objectName().toStdString() << " shows " << picker->text().toStdString();
}

inline QModelIndex gridCell(QTableView *grid, const QString &firstColumn, int column)
{
    QAbstractItemModel *m = grid->model();
    for (int row = 0; row < m->rowCount(); ++row)
        if (m->index(row, 0).data().toString() == firstColumn)
            return m->index(row, column);
    return {};
}

inline void clickCell(QTableView *grid, const QModelIndex &cell)
{
    grid->scrollTo(cell);
    settle();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
    settle();
}

// Edits a text cell: F2, the new text over the old, Enter.
inline void editCell(QTableView *grid, const QModelIndex &cell, const QString &text)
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

// ---- main ---------------------------------------------------------------------

// Starts the X server and its window manager, runs the tests with Qt on
// them, and stops both. Settings go to a folder of the run's own, and no
// CUPS answers unless the test names one.
inline int runUnderX(int argc, char **argv, const char *name)
{
    ::testing::InitGoogleTest(&argc, argv);
    shotPrefix = QString::fromLatin1(name);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER"))
        qputenv("CUPS_SERVER", "127.0.0.1:1");

    QDir shots(shotFolder());
    shots.mkpath(QStringLiteral("."));
    const QString mine = shotPrefix + u'-' + screenName() + QStringLiteral("-*.png");
    for (const QString &old : shots.entryList({mine}, QDir::Files))
        shots.remove(old);
    std::printf("screenshots: %s/%s\n", QFile::encodeName(shots.absolutePath()).constData(),
                QFile::encodeName(mine).constData());

    QProcess x, wm;
    const QString logs = shots.filePath(shotPrefix + u'-' + screenName());
    const QByteArray display = startXServer(x, logs + QStringLiteral("-xvfb.log"));
    if (display.isEmpty()) {
        std::fprintf(stderr, "cannot start the X server: Xvfb did not report a display\n");
        stopChild(x);
        return 1;
    }
    if (!startWindowManager(wm, display, logs + QStringLiteral("-openbox.log"))) {
        std::fprintf(stderr, "the window manager (openbox) did not start on %s\n", display.constData());
        stopChild(wm);
        stopChild(x);
        return 1;
    }
    std::printf("X server %s at %s with openbox\n", display.constData(), QFile::encodeName(screenName()).constData());
    std::fflush(stdout);
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");

    int rc;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    stopChild(wm);
    stopChild(x);
    return rc;
}

} // namespace nv::test
