// The ERP members of the desk and the panel commands that read from the ERP:
// documents, the last document number and the carriers.

#include "shell/Card.h"

#include "shell/CardPrivate.h"

#include "common/FieldHelpers.h"
#include "common/Titles.h"
#include "localdb/LogFile.h"
#include "localdb/Numbering.h"
#include "sbo/CarrierImport.h"
#include "sbo/ConnString.h"
#include "sbo/DocImport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace nv {

sbo::ImportSettings importSettingsOf(const Panel &p)
{
    sbo::ImportSettings s;
    s.boxesFrom = p.cmbBoxesFrom->currentIndex();
    s.boxesField = p.txtBoxesFrom->text();
    s.codRemarkFromComments = p.chkCODRemFrom->checkState() == Qt::Checked;
    s.readFromDate = p.txtReadFromDate->text();
    return s;
}

QString Card::connString()
{
    return sbo::BuildConnString(d_->ConnServer, d_->ConnUID, d_->ConnPWD, d_->ConnDataBase, d_->ConnType);
}

qint32 Card::ReadStockSBO(const QString &CompPath, const QString &pDBFile, qint16 pDocType, const QString &pDocNum,
                          qint16 pDefaultTrnspCode)
{
    return readStock(CompPath, pDBFile, pDocType, pDocNum, pDefaultTrnspCode, nullptr);
}

qint32 Card::readStock(const QString &compPath, const QString &logPath, qint16 docType, const QString &docNum,
                       qint16 defaultTrnspCode, bool *failed)
{
    return sbo::ReadStockSBO(compPath, logPath, docType, docNum, defaultTrnspCode, importSettingsOf(d_->panel), *d_->ui,
                             [this](double f) { d_->panel.setProgress(f); }, failed);
}

qint32 Card::GetStockSBONum(const QString &CompPath, qint16 pDocType)
{
    return sbo::GetStockSBONum(CompPath, pDocType, importSettingsOf(d_->panel), *d_->ui);
}

qint16 Card::ReadTrnspSBO(const QString &CompPath, const QString &pDBPath)
{
    return sbo::ReadTrnspSBO(CompPath, pDBPath, *d_->ui);
}

void Card::FillCmbCarrier()
{
    try {
        const auto entries = sbo::CarrierListEntries(connString());
        if (entries.isEmpty())
            return; // an empty answer keeps the list the clerk had
        QComboBox *list = d_->panel.cmbCarrier;
        list->clear();
        for (const auto &[name, code] : entries) {
            list->addItem(name);
            list->setItemData(list->count() - 1, code);
        }
    } catch (...) {
        // The list is a convenience; without the ERP it stays as it was.
    }
}

void Card::ShowTransButt_Click()
{
    const QString number = d_->panel.txtInvNum->text().trimmed();
    // Only a plain document number may reach the ERP's query.
    if (!IsWholeNumber(number)) {
        d_->ui->msgBox(QStringLiteral("לא הוקלד מספר חשבונית"), mb::Critical, title::Error);
        return;
    }
    d_->panel.Message1->setText(QStringLiteral("בודק מחיצות והגדרות"));
    const bool ready = InitSystem(true);
    if (!localdb::LogExists(d_->PermDBFile) || !ready) {
        d_->ui->msgBox(QStringLiteral("הגדרות המערכת לא נמצאו. יש לבצע קודם איתחול מערכת"), mb::Critical, title::Notice);
        return;
    }
    if (d_->panel.cmbDocType->currentIndex() < 0) {
        d_->ui->msgBox(QStringLiteral("לא הוגדר סוג מסמך לקריאה"), mb::Critical, title::Notice);
        return;
    }
    const qint16 docType = static_cast<qint16>(d_->panel.cmbDocType->currentData().toInt());
    const qint16 defaultCarrier = localdb::GetDefaultCarrier(d_->PermDBFile, *d_->ui);
    if (defaultCarrier < 0)
        return;
    d_->panel.Message1->setText(QStringLiteral("קורא מסמכים"));
    bool failed = false;
    readStock(connString(), d_->PermDBFile, docType, number, defaultCarrier, &failed);
    // A read the ERP broke off has said why; the log holds the document as
    // it was before, which the editor must not pass off as freshly read.
    if (failed) {
        d_->panel.Message1->setText(QStringLiteral("קריאת הנתונים נכשלה"));
        return;
    }
    // A number the ERP does not know (and the log never held) leaves
    // nothing to edit: an empty editor would take edits to nowhere.
    if (!d_->StopRequested && documentFound(d_->PermDBFile, number, docType)) {
        d_->panel.Message1->setText(QStringLiteral("קריאת הנתונים הסתיימה"));
        openDocumentEditor();
    }
}

bool Card::documentFound(const QString &logPath, const QString &number, qint16 docType)
{
    if (localdb::HasDocument(logPath, number, docType))
        return true;
    const int entry = d_->panel.cmbDocType->findData(int(docType));
    const QString type = entry >= 0 ? d_->panel.cmbDocType->itemText(entry) : QStringLiteral("מסמך");
    d_->ui->msgBox(QStringLiteral("%1 מספר %2 לא נמצא. יש לבדוק את סוג המסמך ואת מספרו.").arg(type, number.trimmed()),
                mb::OKOnly | mb::Exclamation, title::Notice);
    d_->panel.Message1->setText(QStringLiteral("המסמך לא נמצא"));
    return false;
}

void Card::ImgLast_Click()
{
    if (d_->panel.cmbDocType->currentIndex() < 0) {
        d_->ui->msgBox(QStringLiteral("לא הוגדר סוג מסמך לקריאה"), mb::Critical, title::Notice);
        return;
    }
    const qint16 docType = static_cast<qint16>(d_->panel.cmbDocType->currentData().toInt());
    d_->panel.txtInvNum->setText(QString::number(GetStockSBONum(connString(), docType)));
}

void Card::cmdReadTrnsp_Click()
{
    d_->panel.Message1->setText(QStringLiteral("בודק מחיצות והגדרות"));
    const bool ready = InitSystem(false);
    if (!localdb::LogExists(d_->PermDBFile) || !ready)
        return;
    d_->panel.Message1->setText(QStringLiteral("סורק רשימת משלחים"));
    // A scan that failed has said why; it is not reported as finished.
    const bool scanned = ReadTrnspSBO(connString(), d_->PermDBFile) != 0;
    d_->panel.Message1->setText(scanned ? QStringLiteral("הסריקה הסתיימה") : QStringLiteral("סריקת המשלחים נכשלה"));
}

} // namespace nv
