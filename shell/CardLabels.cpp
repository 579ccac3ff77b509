// The label members of the desk: barcode pictures, the label page and the
// print run.

#include "shell/Card.h"

#include "common/Error.h"
#include "labels/Barcode.h"
#include "labels/DefaultPrinter.h"
#include "labels/LabelPage.h"
#include "labels/LabelRun.h"
#include "labels/PrinterFunctions.h"
#include "common/FieldHelpers.h"
#include "localdb/Numbering.h"
#include "platform/FileSystem.h"
#include "localdb/Schema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace nv {

// ---------------------------------------------------------------- printers

void Card::noteDefaultPrinter() { WinDefPrinter = labels::NoteDefaultPrinterAtStart(); }
void Card::fillPrinterList() { FillPrinterList(panel_.cmbPrinter); }
void Card::restoreDefaultPrinter()
{
    SetDefPrinter(WinDefPrinter);
    labels::ForgetOwnPrinterState();
}

// ---------------------------------------------------------------- pictures and page

void Card::CreateBarBMPByDLL(const QString &pData, const QString &pImageFile)
{
    labels::WriteBarcodePicture(pData, pImageFile);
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
                             pShowBarcode, pAutoPrint, labelPanel(), [this](const QString &text) { showStatus(text); });
}

// ---------------------------------------------------------------- the print run

labels::LabelRunSettings Card::labelRunSettings() const
{
    labels::LabelRunSettings s;
    s.logPath = PermDBFile;
    s.reference = panel_.txtInvNum->text();
    if (panel_.cmbDocType->currentIndex() >= 0)
        s.docType = static_cast<qint16>(panel_.cmbDocType->currentData().toInt());
    s.labelFormat = static_cast<qint16>(panel_.cmbLabelFormat->currentIndex());
    // Checked means value 1 only: a grey box (2) from a settings file is not.
    s.showSender = panel_.chkSenderDetails->checkState() == Qt::Checked;
    s.showBarcode = panel_.chkShowBarcode->checkState() == Qt::Checked;
    s.printAtOnce = panel_.chkAutoPrint->checkState() == Qt::Checked;
    if (panel_.cmbPrinter->currentIndex() >= 0)
        s.printer = panel_.cmbPrinter->currentText();
    s.notedDefault = WinDefPrinter;
    s.panel = labelPanel();
    return s;
}

void Card::PrintButt_Click()
{
    if (panel_.txtInvNum->text().isEmpty()) {
        ui_->msgBox(QStringLiteral("לא הוקלד מספר מסמך"), mb::OKOnly | mb::Critical, QStringLiteral("שגיאה"));
        return;
    }
    // A desk that has not opened the log yet prints from the one its
    // settings name, as its other commands do.
    if (PermDBFile.isEmpty())
        PermDBFile = localdb::logPathFor(panel_.txtDBLocation->text());
    const labels::LabelRunSettings settings = labelRunSettings();
    // Labels of a document the log does not hold would be a blank page
    // passed off as ready. A number that is no plain number is the run's
    // own refusal to make.
    if (settings.docType && IsWholeNumber(settings.reference.trimmed()) && fs::fileExists(PermDBFile)
        && !documentFound(PermDBFile, settings.reference, *settings.docType))
        return;
    labels::LabelRun(settings, *ui_, [this](const QString &text) { showStatus(text); }).run();
}

void Card::showStatus(const QString &text)
{
    panel_.Message1->setText(text);
    // Runs that do not let events run still show where they are.
    panel_.Message1->repaint();
}

} // namespace nv
