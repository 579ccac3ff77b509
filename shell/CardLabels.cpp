// The label members of the desk: barcode pictures, the label page and the
// print run.

#include "shell/Card.h"

#include "common/Error.h"
#include "labels/Barcode.h"
#include "labels/LabelPage.h"
#include "platform/FileSystem.h"
#include "platform/PageView.h"
#include "platform/Printers.h"
#include "shell/PrinterFunctions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <chrono>
#include <thread>

namespace nv {

namespace {

const QString Fault = QStringLiteral("תקלה");

// A path inside a Hebrew line, kept left to right as a path reads; its
// slashes would otherwise be moved to the far end.
QString leftToRight(const QString &text) { return QChar(0x2066) + text + QChar(0x2069); }

// The labels' PDF beside their page.
QString labelPdf(const QString &pagePath) { return pagePath.left(pagePath.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".pdf"); }

} // namespace

// ---------------------------------------------------------------- printers

void Card::noteDefaultPrinter() { WinDefPrinter = GetDefPrinter(); }
void Card::fillPrinterList() { FillPrinterList(panel_.cmbPrinter); }
void Card::restoreDefaultPrinter() { SetDefPrinter(WinDefPrinter); }

// ---------------------------------------------------------------- pictures and page

void Card::CreateBarBMPByDLL(const QString &pData, const QString &pImageFile)
{
    labels::CreateBarBMPByDLL(pData, pImageFile);
}

void Card::CreateHTMLLabelPage(qint16 MyNum, db::Recordset &, const QString &, const QString &, qint16,
                               const QString &, bool, const QVariant &)
{
    throw Error(52, QStringLiteral("מספר הקובץ %1 אינו דף מדבקות פתוח").arg(MyNum));
}

void Card::CreateHTMLLabelPage1(qint16 MyNum, db::Recordset &, const QString &, const QString &, qint16,
                                const QString &, bool, bool)
{
    throw Error(52, QStringLiteral("מספר הקובץ %1 אינו דף מדבקות פתוח").arg(MyNum));
}

labels::LabelPanel Card::labelPanel() const
{
    labels::LabelPanel lp;
    lp.logo = panel_.txtLogo->text();
    lp.fontSize1 = panel_.txtLabFontSize0->text();
    lp.fontSize3 = panel_.txtLabFontSize3->text();
    for (int i = 0; i < labels::SenderDetailCount; ++i) {
        lp.sender.values[i] = panel_.txtParam[i]->text();
        lp.sender.captions[i] = panel_.LblParam[i]->text();
    }
    return lp;
}

void Card::CreateHTMLLabels(const QString &pFileName, const QString &pDBFile, const QString &pReference1,
                            qint16 pDocType, const QString &pTempPath, qint16 pLabelFormat, bool pShowSender,
                            bool pShowBarcode, bool pAutoPrint)
{
    labels::CreateHTMLLabels(pFileName, pDBFile, pReference1, pDocType, pTempPath, pLabelFormat, pShowSender,
                             pShowBarcode, pAutoPrint, labelPanel(),
                             [this](const QString &text) { panel_.Message1->setText(text); });
}

// ---------------------------------------------------------------- the print run

void Card::WaitSeconds(qint16 n)
{
    // Whole-second boundaries of the wall clock since the epoch, so a wait
    // across midnight (or a day's end in any zone) is as long as any other.
    using namespace std::chrono;
    const auto target = floor<seconds>(system_clock::now()) + seconds(n);
    std::this_thread::sleep_until(target);
}

void Card::printLabelPage(const QString &pagePath)
{
    printJobPending_ = true;
    const QString pdf = labelPdf(pagePath);
    const QString printer = GetDefPrinter();
    page::writePdf(pagePath, pdf, page::paperFor(printer));
    if (printer.isEmpty()) {
        panel_.Message1->setText(QStringLiteral("אין מדפסת במערכת: המדבקות נשמרו בקובץ ") + leftToRight(fs::nativePath(pdf)));
    } else {
        printers::printFile(printer, pdf, QStringLiteral("nvship ") + panel_.txtInvNum->text());
    }
    printJobPending_ = false;
}

void Card::PrintButt_Click()
{
    if (panel_.txtInvNum->text().isEmpty()) {
        ui_->msgBox(QStringLiteral("לא הוקלד מספר מסמך"), mb::OKOnly | mb::Critical, QStringLiteral("שגיאה"));
        return;
    }
    if (panel_.cmbDocType->currentIndex() < 0)
        throw Error(err::InvalidPropertyValue, QStringLiteral("לא נבחר סוג מסמך"));
    const qint16 docType = static_cast<qint16>(panel_.cmbDocType->currentData().toInt());
    const QString reference = panel_.txtInvNum->text();

    panel_.Message1->setText(QStringLiteral("מכין מספרי שטרות מטען"));
    UpdateShipNum(PermDBFile, reference, docType);

    const QString temp = fs::tempFolder();
    const QString pagePath = temp + QLatin1Char('\\') + labels::LabelPageName;
    // As with the page, an earlier run's PDF must not pass for this one's
    // when this run stops short of its own.
    fs::deleteFile(labelPdf(pagePath));
    CreateHTMLLabels(pagePath, PermDBFile, reference, docType, temp, static_cast<qint16>(panel_.cmbLabelFormat->currentIndex()),
                     panel_.chkSenderDetails->isChecked(), panel_.chkShowBarcode->isChecked(), true);
    panel_.Message1->setText(QStringLiteral("המדבקות מוכנות להדפסה"));

    try {
        showAndPrint(pagePath, QStringLiteral("מדבקות למסמך ") + reference);
    } catch (...) {
        // A failed run must not leave every later print of the user on the
        // label printer.
        if (!WinDefPrinter.isEmpty())
            try {
                SetDefPrinter(WinDefPrinter);
            } catch (...) {
            }
        throw;
    }
    if (!WinDefPrinter.isEmpty())
        SetDefPrinter(WinDefPrinter);
}

void Card::showAndPrint(const QString &pagePath, const QString &title)
{
    if (panel_.cmbPrinter->currentIndex() >= 0)
        SetDefPrinter(panel_.cmbPrinter->currentText());
    if (panel_.chkAutoPrint->isChecked())
        ui_->showPage(pagePath, title);
    else if (!ui_->confirmPrint(pagePath, title))
        return;

    WaitSeconds(1);
    printLabelPage(pagePath);
    WaitSeconds(1);
    const auto noted = std::chrono::steady_clock::now();
    while (printJobPending_ && std::chrono::steady_clock::now() - noted < std::chrono::seconds(10))
        WaitSeconds(1);
}

} // namespace nv
