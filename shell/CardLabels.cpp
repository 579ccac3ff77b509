// The label members of the desk: barcode pictures, the label page and the
// print run.

#include "shell/CardPrivate.h"

#include "common/Error.h"
#include "common/Titles.h"
#include "labels/Barcode.h"
#include "labels/DefaultPrinter.h"
#include "labels/LabelPage.h"
#include "labels/LabelRun.h"
#include "labels/LabelPrinting.h"
#include "labels/LabelStock.h"
#include "labels/PrinterFunctions.h"
#include "common/FieldHelpers.h"
#include "localdb/LogFile.h"
#include "localdb/Numbering.h"
#include "localdb/Schema.h"
#include "platform/SettingsStore.h"
#include "shell/ParamStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace nv {

// ---------------------------------------------------------------- printers

void Card::noteDefaultPrinter() { d_->WinDefPrinter = labels::NoteDefaultPrinterAtStart(); }
void Card::fillPrinterList() { FillPrinterList(d_->panel.cmbPrinter); }
void Card::restoreDefaultPrinter()
{
    SetDefPrinter(d_->WinDefPrinter);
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
    throw Error(err::BadFileNameOrNumber, QStringLiteral("מספר הקובץ %1 אינו דף מדבקות פתוח").arg(MyNum));
}

void Card::CreateHTMLLabelPage1(qint16 MyNum, db::Recordset &, const QString &, const QString &, qint16,
                                const QString &, bool, bool)
{
    throw Error(err::BadFileNameOrNumber, QStringLiteral("מספר הקובץ %1 אינו דף מדבקות פתוח").arg(MyNum));
}

labels::LabelPanel labelPanelOf(const Panel &p)
{
    labels::LabelPanel lp;
    lp.logo = p.txtLogo->text();
    lp.fontSize1 = p.txtLabFontSize0->text();
    lp.fontSize3 = p.txtLabFontSize3->text();
    for (int i = 0; i < labels::SenderDetailCount; ++i) {
        lp.sender.values[i] = p.txtParam[i]->text();
        lp.sender.captions[i] = p.LblParam[i]->text();
    }
    return lp;
}

void Card::CreateHTMLLabels(const QString &pFileName, const QString &pDBFile, const QString &pReference1,
                            qint16 pDocType, const QString &pTempPath, qint16 pLabelFormat, bool pShowSender,
                            bool pShowBarcode, bool pAutoPrint)
{
    labels::CreateHTMLLabels(pFileName, pDBFile, pReference1, pDocType, pTempPath, pLabelFormat, pShowSender,
                             pShowBarcode, pAutoPrint, labelPanelOf(d_->panel), [this](const QString &text) { showStatus(text); });
}

// ---------------------------------------------------------------- the print run

namespace {

// The printer chosen on the label design tab, or none.
QString chosenPrinter(const Panel &p) { return p.cmbPrinter->currentIndex() >= 0 ? p.cmbPrinter->currentText() : QString(); }

labels::LabelStock stockOf(const Panel &p)
{
    return static_cast<labels::LabelStock>(qMax(0, p.cmbLabelStock->currentIndex()));
}

// Thermal printers sent ZPL, named by the user's settings (no panel control).
QStringList zplPrinters(SettingsStore &store)
{
    return labels::ZplPrinterList(store.getSetting(RegApp, RegSection, QStringLiteral("ZplPrinters"), QString()));
}

} // namespace

labels::LabelRunSettings Card::Private::labelRunSettings() const
{
    labels::LabelRunSettings s;
    s.logPath = PermDBFile;
    s.reference = panel.txtInvNum->text();
    if (panel.cmbDocType->currentIndex() >= 0)
        s.docType = static_cast<qint16>(panel.cmbDocType->currentData().toInt());
    s.labelFormat = static_cast<qint16>(panel.cmbLabelFormat->currentIndex());
    // Checked means value 1 only: a grey box (2) from a settings file is not.
    s.showSender = panel.chkSenderDetails->checkState() == Qt::Checked;
    s.showBarcode = panel.chkShowBarcode->checkState() == Qt::Checked;
    s.printAtOnce = panel.chkAutoPrint->checkState() == Qt::Checked;
    s.printer = chosenPrinter(panel);
    s.stock = stockOf(panel);
    s.zplPrinters = zplPrinters(*settings);
    s.notedDefault = WinDefPrinter;
    s.panel = labelPanelOf(panel);
    return s;
}

void Card::PrintButt_Click()
{
    if (d_->panel.txtInvNum->text().isEmpty()) {
        d_->ui->msgBox(QStringLiteral("לא הוקלד מספר מסמך"), mb::OKOnly | mb::Critical, title::Error);
        return;
    }
    // A desk that has not opened the log yet prints from the one its
    // settings name, as its other commands do.
    if (d_->PermDBFile.isEmpty())
        d_->PermDBFile = localdb::logPathFor(d_->panel.txtDBLocation->text());
    const labels::LabelRunSettings settings = d_->labelRunSettings();
    // Labels of a document the log does not hold would be a blank page
    // passed off as ready. A number that is no plain number is the run's
    // own refusal to make.
    if (settings.docType && IsWholeNumber(settings.reference.trimmed()) && localdb::LogExists(d_->PermDBFile)
        && !documentFound(d_->PermDBFile, settings.reference, *settings.docType))
        return;
    labels::LabelRun(settings, *d_->ui, [this](const QString &text) { showStatus(text); }).run();
}

void Card::cmdTestLabel_Click() { labels::PrintTestLabel(chosenPrinter(d_->panel), stockOf(d_->panel), zplPrinters(*d_->settings)); }

void Card::showStatus(const QString &text)
{
    d_->panel.Message1->setText(text);
    // Runs that do not let events run still show where they are.
    d_->panel.Message1->repaint();
}

} // namespace nv
