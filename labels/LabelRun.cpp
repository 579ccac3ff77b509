#include "labels/LabelRun.h"

#include "common/BidiText.h"
#include "common/Error.h"
#include "labels/DefaultPrinter.h"
#include "labels/LabelPrinting.h"
#include "localdb/Numbering.h"
#include "platform/FileSystem.h"
#include "platform/PagePrint.h"
#include "platform/Process.h"

#include <QDateTime>
#include <chrono>
#include <thread>

namespace nv::labels {

QString LabelPdfFor(const QString &pagePath)
{
    return pagePath.left(pagePath.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".pdf");
}

void WaitSeconds(qint16 n)
{
    // Whole-second boundaries of the wall clock since the epoch, so a wait
    // across midnight (or a day's end in any zone) is as long as any other.
    using namespace std::chrono;
    const auto target = floor<seconds>(system_clock::now()) + seconds(n);
    std::this_thread::sleep_until(target);
}

WorkFilesLock::WorkFilesLock(const QString &tempFolder, int waitSeconds, const Progress &status)
    : lock_(tempFolder + QStringLiteral("\\nvprint1.lock"))
{
    const QString me = proc::deskName() + QStringLiteral(", ") + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (lock_.tryLock(me))
        return;
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(waitSeconds);
    QString holder = lock_.owner();
    if (status)
        status(QStringLiteral("ממתין לסיום הדפסת מדבקות אחרת (%1)").arg(holder));
    while (!lock_.tryLock(me)) {
        if (steady_clock::now() >= deadline)
            throw Error(err::PrinterError,
                        QStringLiteral("הדפסת מדבקות אחרת (%1) משתמשת בקבצי המדבקות שבתיקייה הזמנית %2 כבר %3 שניות. "
                                       "המדבקות לא הודפסו; יש לנסות שוב לאחר שתסתיים.")
                            .arg(lock_.owner(), leftToRight(fs::nativePath(tempFolder)))
                            .arg(waitSeconds));
        std::this_thread::sleep_for(milliseconds(100));
    }
}

LabelRun::LabelRun(LabelRunSettings settings, UiSeam &ui, Progress status)
    : s_(std::move(settings)), ui_(ui), status_(std::move(status))
{
}

void LabelRun::say(const QString &text) const
{
    if (status_)
        status_(text);
}

void LabelRun::run()
{
    if (!s_.docType)
        throw Error(err::InvalidPropertyValue, QStringLiteral("לא נבחר סוג מסמך"));
    say(QStringLiteral("מכין מספרי שטרות מטען"));
    localdb::UpdateShipNum(s_.logPath, s_.reference, *s_.docType, ui_);

    const QString temp = fs::tempFolder();
    const WorkFilesLock lock(temp, s_.lockWaitSeconds, status_);
    const QString pagePath = temp + QLatin1Char('\\') + LabelPageName;
    // As with the page, an earlier run's PDF must not pass for this one's
    // when this run stops short of its own.
    fs::deleteFile(LabelPdfFor(pagePath));
    CreateHTMLLabels(pagePath, s_.logPath, s_.reference, *s_.docType, temp, s_.labelFormat, s_.showSender,
                     s_.showBarcode, true, s_.panel, status_);
    say(QStringLiteral("המדבקות מוכנות להדפסה"));
    print(pagePath);
}

void LabelRun::print(const QString &pagePath)
{
    PrinterSwitch printer(s_.printer, s_.notedDefault);
    const QString title = QStringLiteral("מדבקות למסמך ") + s_.reference;
    bool go = true;
    if (s_.printAtOnce)
        ui_.showPage(pagePath, title);
    else
        go = ui_.confirmPrint(pagePath, title);
    if (go) {
        WaitSeconds(1);
        const QString pdf = LabelPdfFor(pagePath);
        // The job goes to the printer this run switched to by name: another
        // program of the user may change the default meanwhile.
        if (printer.target().isEmpty()) {
            page::writePdf(pagePath, pdf, LabelPaper(QString(), s_.stock));
            say(QStringLiteral("אין מדפסת במערכת: המדבקות נשמרו בקובץ ") + leftToRight(fs::nativePath(pdf)));
        } else {
            PrintLabelPage(pagePath, pdf, printer.target(), s_.stock, s_.zplPrinters, QStringLiteral("nvship ") + s_.reference);
        }
        // The job has been handed over when printFile returns, so the wait
        // for a busy printer ends at its first look.
        WaitSeconds(1);
    }
    printer.restore();
}

} // namespace nv::labels
