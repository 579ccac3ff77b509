#include "shell/Card.h"

#include "shell/CardDispatch.h"
#include "shell/DefinitionsFile.h"
#include "shell/RightToLeft.h"

#include "common/ClerkText.h"
#include "common/FieldHelpers.h"
#include "localdb/LogFile.h"
#include "localdb/Numbering.h"
#include "localdb/Schema.h"
#include "platform/DesktopSeam.h"
#include "platform/FileSystem.h"
#include "platform/HebrewUi.h"
#include "platform/SettingsStore.h"
#include "platform/TextFile.h"
#include "sbo/CarrierImport.h"
#include "sbo/ConnString.h"
#include "sbo/DocImport.h"
#include "sbo/LogonWindow.h"
#include "editors/DocEditor.h"
#include "editors/GridWindows.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QRadioButton>
#include <QTabWidget>

namespace nv {

namespace {
const QString Fault = QStringLiteral("תקלה");
const QString Notice = QStringLiteral("הודעה");
const QString ErrorTitle = QStringLiteral("שגיאה");

// Passes everything on to the seam it wraps; a stop or warning box first
// clears the status line (the command that shows it is ending, or going on
// past a fault, and will say so itself).
class RefusalWatch : public UiSeam {
public:
    RefusalWatch(UiSeam &inner, std::function<void()> onRefusal) : inner_(inner), onRefusal_(std::move(onRefusal)) {}
    int msgBox(const QString &text, int flags, const QString &title) override
    {
        const int icon = flags & 0x70;
        if (icon == mb::Critical || icon == mb::Exclamation)
            onRefusal_();
        return inner_.msgBox(text, flags, title);
    }
    std::optional<QString> fileDialog(const FileDialogRequest &r) override { return inner_.fileDialog(r); }
    void doEvents() override { inner_.doEvents(); }
    void showModal(QDialog &w) override { inner_.showModal(w); }
    void showPage(const QString &p, const QString &t) override { inner_.showPage(p, t); }
    bool confirmPrint(const QString &p, const QString &t) override { return inner_.confirmPrint(p, t); }

private:
    UiSeam &inner_;
    std::function<void()> onRefusal_;
};
} // namespace

Card::Card(QWidget *parent, CardServices services) : QWidget(parent)
{
    if (services.ui) {
        ui_ = services.ui;
    } else {
        auto desktop = std::make_unique<DesktopSeam>(this);
        // The viewers print where the panel's printer list says.
        desktop->setPrinterChoice([this] {
            return panel_.cmbPrinter->currentIndex() >= 0 ? panel_.cmbPrinter->currentText() : QString();
        });
        ownedUi_ = std::move(desktop);
        ui_ = ownedUi_.get();
    }
    watchedUi_ = std::make_unique<RefusalWatch>(*ui_, [this] { showStatus(QString()); });
    ui_ = watchedUi_.get();
    if (services.settings) {
        settings_ = services.settings;
    } else {
        ownedSettings_ = std::make_unique<UserSettingsStore>();
        settings_ = ownedSettings_.get();
    }
    // The desk reads right to left, in Hebrew, in a host that sets neither.
    hebrew::prepareApplication();
    setLayoutDirection(Qt::RightToLeft);
    setLocale(hebrew::locale());
    setFont(QFont(QStringLiteral("Arial"), 10));
    panel_.build(this);
    keepCaptionsInWidgetDirection(this);
    wireCommands();
    UserControl_Initialize();
}

Card::~Card()
{
    if (!terminated_)
        UserControl_Terminate();
}

// ---------------------------------------------------------------- lifecycle

void Card::UserControl_Initialize()
{
    initialized_ = true;
    // Each step may fail on a machine that lacks something; the desk still
    // comes up with what the other steps gave it.
    auto step = [](const std::function<void()> &f) {
        try {
            f();
        } catch (...) {
        }
    };
    step([&] { LoadConnParams(); });
    step([&] {
        if (ConnDataBase.compare(QLatin1String("norvak02"), Qt::CaseInsensitive) != 0)
            FillCmbCarrier();
    });
    step([&] { noteDefaultPrinter(); });
    step([&] { fillPrinterList(); });
    StopRequested = false;
    // A stored value the panel can no longer take is said once; the rest
    // of the settings are in place.
    step([&] {
        try {
            SetGetRegParams(2, 0);
        } catch (const Error &e) {
            ui_->msgBox(e.description(), mb::OKOnly | mb::Critical, Fault);
        }
    });
    step([&] {
        const QDate today = QDate::currentDate();
        panel_.dtFromDate1->setDate(today);
        panel_.dtToDate1->setDate(today);
    });
    step([&] { panel_.MainTab->setCurrentIndex(0); });
}

void Card::UserControl_Terminate()
{
    terminated_ = true;
    try {
        if (!WinDefPrinter.isEmpty())
            restoreDefaultPrinter();
    } catch (...) {
    }
}

// ---------------------------------------------------------------- panel access

ControlRef Card::control(const QString &name) const { return ControlRef(panel_.find(name)); }

QStringList Card::moduleValueNames()
{
    return {QStringLiteral("PermDBFile"), QStringLiteral("DBFolder"), QStringLiteral("CompanyDir"),
            QStringLiteral("ConnServer"), QStringLiteral("ConnUID"), QStringLiteral("ConnPWD"),
            QStringLiteral("ConnDataBase"), QStringLiteral("ConnType"), QStringLiteral("StopRequested"),
            QStringLiteral("WinDefPrinter")};
}

QString Card::moduleValue(const QString &name) const
{
    if (name == QLatin1String("PermDBFile")) return PermDBFile;
    if (name == QLatin1String("DBFolder")) return DBFolder;
    if (name == QLatin1String("CompanyDir")) return CompanyDir;
    if (name == QLatin1String("ConnServer")) return ConnServer;
    if (name == QLatin1String("ConnUID")) return ConnUID;
    if (name == QLatin1String("ConnPWD")) return ConnPWD;
    if (name == QLatin1String("ConnDataBase")) return ConnDataBase;
    if (name == QLatin1String("ConnType")) return QString::number(ConnType);
    if (name == QLatin1String("StopRequested")) return StopRequested ? QStringLiteral("True") : QStringLiteral("False");
    if (name == QLatin1String("WinDefPrinter")) return WinDefPrinter;
    return QString();
}

bool Card::setModuleValue(const QString &name, const QString &value)
{
    if (name == QLatin1String("PermDBFile")) PermDBFile = value;
    else if (name == QLatin1String("DBFolder")) DBFolder = value;
    else if (name == QLatin1String("CompanyDir")) CompanyDir = value;
    else if (name == QLatin1String("ConnServer")) ConnServer = value;
    else if (name == QLatin1String("ConnUID")) ConnUID = value;
    else if (name == QLatin1String("ConnPWD")) ConnPWD = value;
    else if (name == QLatin1String("ConnDataBase")) ConnDataBase = value;
    else if (name == QLatin1String("ConnType")) ConnType = static_cast<qint16>(value.toInt());
    else if (name == QLatin1String("StopRequested")) StopRequested = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    else if (name == QLatin1String("WinDefPrinter")) WinDefPrinter = value;
    else return false;
    return true;
}

localdb::FileFilter Card::fileFilter() const
{
    localdb::FileFilter f;
    f.onlyNotSent = panel_.OptAllDocs[1]->isChecked();
    f.fromRef = panel_.txtFromRef1->text();
    f.toRef = panel_.txtToRef1->text();
    f.fromDate = panel_.dtFromDate1->date();
    f.toDate = panel_.dtToDate1->date();
    return f;
}

// ---------------------------------------------------------------- commands

void Card::addCommand(QWidget *w, std::function<void()> handler)
{
    commands_.insert(w->objectName(), handler);
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        connect(b, &QAbstractButton::clicked, this, [handler] { handler(); });
}

void Card::runCommand(const std::function<void()> &handler, const QString &title)
{
    try {
        handler();
    } catch (const Error &e) {
        ui_->msgBox(clerkText(failure::Command, e), mb::OKOnly | mb::Critical, title);
    } catch (const std::exception &e) {
        ui_->msgBox(clerkText(failure::Command, QString::fromLocal8Bit(e.what())), mb::OKOnly | mb::Critical, title);
    }
}

void Card::wireCommands()
{
    Panel &p = panel_;
    auto guarded = [this](void (Card::*fn)(), QString title = QStringLiteral("תקלה")) {
        return [this, fn, title] { runCommand([this, fn] { (this->*fn)(); }, title); };
    };

    addCommand(p.PrintButt, guarded(&Card::PrintButt_Click));
    addCommand(p.ShowTransButt, guarded(&Card::ShowTransButt_Click));
    addCommand(p.ImgLast, guarded(&Card::ImgLast_Click));
    addCommand(p.cmdSelectForPrint, guarded(&Card::cmdSelectForPrint_Click));
    addCommand(p.Image4, [this] { DecInvNum(); });
    addCommand(p.Image5, [this] { IncInvNum(); });
    addCommand(p.cmdDelLog, guarded(&Card::cmdDelLog_Click));
    addCommand(p.cmdCarrier, guarded(&Card::cmdCarrier_Click));
    addCommand(p.cmdReadTrnsp, guarded(&Card::cmdReadTrnsp_Click));
    addCommand(p.cmdInitSystem, guarded(&Card::cmdInitSystem_Click));
    addCommand(p.CmdConnect, guarded(&Card::CmdConnect_Click));
    addCommand(p.cmdGetFromFile, guarded(&Card::cmdGetFromFile_Click, QStringLiteral("Error")));
    addCommand(p.cmdSaveToFile, guarded(&Card::cmdSaveToFile_Click, QStringLiteral("Error")));
    addCommand(p.imgLogo, [this] { imgLogo_Click(); });
    addCommand(p.cmdLog, [this] { runCommand([this] { desk::cmdLog_Click(*this); }, Fault); });
    addCommand(p.cmdSelectForFile, guarded(&Card::cmdSelectForFile_Click));
    addCommand(p.ExcelButt, [this] { runCommand([this] { desk::ExcelButt_Click(*this); }, Fault); });
    addCommand(p.cmdUpgrade, guarded(&Card::cmdUpgrade_Click));
    addCommand(p.cmdSave, guarded(&Card::cmdSave_Click));
    addCommand(p.CmdStop, [this] { CmdStop_Click(); });
    // A number typed and Enter reads the document, as the clerk expects of
    // the box the day starts in.
    connect(p.txtInvNum, &QLineEdit::returnPressed, p.ShowTransButt, &QPushButton::click);
}

bool Card::click(const QString &controlName)
{
    QWidget *w = panel_.find(controlName);
    if (!w)
        return false;
    auto it = commands_.find(w->objectName());
    if (it == commands_.end())
        return false;
    it.value()();
    return true;
}

QStringList Card::commandNames() const { return commands_.keys(); }

void Card::notAvailable(const char *member) const
{
    throw Error(err::NotAvailable,
                QStringLiteral("%1 is not available in this version of the desk").arg(QString::fromLatin1(member)));
}

void Card::cmdSave_Click() { SetGetRegParams(1, 0); }

void Card::CmdStop_Click()
{
    StopRequested = true;
    panel_.Message1->setText(QStringLiteral("קריאת הנתונים הופסקה"));
}

void Card::stepInvNum(int delta)
{
    const QString t = panel_.txtInvNum->text();
    if (!IsNumeric(t))
        return;
    panel_.txtInvNum->setText(NumText(t.trimmed().toDouble() + delta));
}

void Card::DecInvNum() { stepInvNum(-1); }
void Card::IncInvNum() { stepInvNum(+1); }

void Card::imgLogo_Click()
{
    FileDialogRequest r;
    r.save = false;
    r.flags = 4;
    r.filter = QStringLiteral("All Files (*.*)|*.*") + QStringLiteral("|Image files (GIF,JPG,PNG)|*.GIF;*.JPG;*.JPEG;*.PNG");
    r.filterIndex = 2;
    try {
        const std::optional<QString> chosen = ui_->fileDialog(r);
        if (chosen && !chosen->isEmpty())
            panel_.txtLogo->setText(*chosen);
    } catch (...) {
        // Cancel or a failing dialog: the command ends without a word.
    }
}

void Card::cmdCarrier_Click()
{
    DBFolder = panel_.txtDBLocation->text();
    if (PermDBFile.isEmpty())
        PermDBFile = localdb::logPathFor(DBFolder);
    showCarrierEditor();
}

void Card::CmdConnect_Click() { showLogon(); }

void Card::showCarrierEditor()
{
    editors::CarrierEditor window(localdb::logPathFor(DBFolder), *ui_, this);
    window.Form_Load();
    ui_->showModal(window);
    window.finish();
}

void Card::showLogon()
{
    sbo::ConnValues values{ConnServer, ConnUID, ConnPWD, ConnDataBase, ConnType};
    sbo::LogonWindow window(values, *settings_, *ui_, this);
    window.Form_Load();
    ui_->showModal(window);
    // The window changes the values only when the clerk confirms.
    ConnServer = values.server;
    ConnUID = values.user;
    ConnPWD = values.password;
    ConnDataBase = values.database;
}

void Card::openDocumentEditor() { cmdSelectForPrint_Click(); }

void Card::cmdSelectForPrint_Click()
{
    EditRef = panel_.txtInvNum->text().trimmed();
    EditDocType = static_cast<qint16>(panel_.cmbDocType->currentIndex() < 0 ? 0 : panel_.cmbDocType->currentData().toInt());
    DBFolder = panel_.txtDBLocation->text();
    // The number becomes part of the window's query: a plain number or
    // nothing (every document of the type).
    if (!EditRef.isEmpty() && !IsWholeNumber(EditRef)) {
        ui_->msgBox(QStringLiteral("לא הוקלד מספר חשבונית"), mb::Critical, ErrorTitle);
        return;
    }
    if (PermDBFile.isEmpty())
        PermDBFile = localdb::logPathFor(DBFolder);
    panel_.PrintButt->setEnabled(true);
    editors::DocEditor window(localdb::logPathFor(DBFolder), EditRef, EditDocType, *ui_, this);
    window.Form_Load();
    ui_->showModal(window);
    window.finish();
}

void Card::cmdSelectForFile_Click()
{
    const localdb::FileFilter filter = fileFilter();
    const QString problem = localdb::RefRangeProblem(filter);
    if (!problem.isEmpty()) {
        ui_->msgBox(problem, mb::Critical, ErrorTitle);
        return;
    }
    const qint16 code = static_cast<qint16>(panel_.cmbCarrier->currentIndex() < 0 ? 0 : panel_.cmbCarrier->currentData().toInt());
    SelectWhere = BuildSQLWHEREForFile(false, code);
    DBFolder = panel_.txtDBLocation->text();
    if (PermDBFile.isEmpty())
        PermDBFile = localdb::logPathFor(DBFolder);
    // The picker names the carrier it lists, since it filters by the list's
    // carrier even when "משלח:" is not ticked.
    const QString carrierName = code == 0 ? QString() : panel_.cmbCarrier->currentText();
    editors::DocPicker window(localdb::logPathFor(DBFolder), SelectWhere, carrierName, code, *ui_, this);
    window.Form_Load();
    ui_->showModal(window);
    window.finish();
}

void Card::EnableButtons(bool pEnable)
{
    panel_.ExcelButt->setEnabled(pEnable);
    panel_.PrintButt->setEnabled(pEnable);
}

// ---------------------------------------------------------------- shipping log

bool Card::InitSystem(bool OnlyCheck)
{
    try {
        const QString folder = panel_.txtDBLocation->text();
        if (folder.isEmpty()) {
            ui_->msgBox(QStringLiteral("לא הוגדרה מחיצת הגדרות"), mb::OKOnly | mb::Critical, ErrorTitle);
            return false;
        }
        PermDBFile = localdb::CheckCreateDB(folder, *ui_);
        // A log that could not be made or used has been reported; carrying
        // on would report the same fault again and then call it a success.
        if (PermDBFile.isEmpty())
            return false;
        if (!OnlyCheck)
            PermDBFile = localdb::UpgradeDB(PermDBFile, *ui_);
        return !PermDBFile.isEmpty();
    } catch (const Error &e) {
        ui_->msgBox(e.description(), mb::OKOnly | mb::Critical, Fault);
        return false;
    }
}

void Card::cmdInitSystem_Click()
{
    if (InitSystem(false))
        ui_->msgBox(QStringLiteral("איתחול המערכת הסתיים"), mb::OKOnly | mb::Information, Notice);
}

void Card::cmdUpgrade_Click()
{
    const QString folder = panel_.txtDBLocation->text();
    if (folder.isEmpty()) {
        ui_->msgBox(QStringLiteral("לא הוגדרה מחיצת הגדרות"), mb::OKOnly | mb::Critical, ErrorTitle);
        return;
    }
    PermDBFile = localdb::UpgradeDB(localdb::logPathFor(folder), *ui_);
    ui_->msgBox(QStringLiteral("שידרוג המערכת הסתיים"), mb::OKOnly | mb::Information, Notice);
}

void Card::cmdDelLog_Click()
{
    if (ui_->msgBox(QStringLiteral("להתחיל באיפוס???"), mb::YesNo | mb::Question, QStringLiteral("שימו לב")) != mb::Yes)
        return;
    CleanLog(panel_.txtDBLocation->text(), panel_.txtDelFromRef->text(), panel_.txtDelToRef->text());
}

void Card::CleanLog(const QString &pDBLocation, const QString &FromRef, const QString &ToRef)
{
    localdb::CleanLog(pDBLocation, FromRef, ToRef, *ui_);
}

// ---------------------------------------------------------------- queries

QString Card::BuildSQL(const QString &pReference1, qint16 pDocType) { return localdb::BuildSQL(pReference1, pDocType); }

QString Card::BuildSQLForFile(qint16 pTrnspCode) { return localdb::BuildSQLForFile(pTrnspCode, fileFilter()); }

QString Card::BuildSQLWHEREForFile(bool OKToSend, qint16 pTrnspCode)
{
    return localdb::BuildSQLWHEREForFile(OKToSend, pTrnspCode, fileFilter());
}

QString Card::DateText2SQLText(const QString &pDate) { return localdb::DateText2SQLText(pDate); }

// ---------------------------------------------------------------- numbering

QString Card::BuildInvFileName(const QString &pInvNum) { return localdb::BuildInvFileName(pInvNum); }

double Card::GetNewShipNum(const QString &pPermDBFile, double pFromUPSNum)
{
    return localdb::GetNewShipNum(pPermDBFile, pFromUPSNum);
}

void Card::UpdateShipNum(const QString &pPermDBFile, const QString &pRef1, qint16 pDocType)
{
    localdb::UpdateShipNum(pPermDBFile, pRef1, pDocType, *ui_);
}

qint32 Card::GetNewFileNum(const QString &pPermDBFile, const QString &pFromFileNum, qint16 pTrnspCode)
{
    return localdb::GetNewFileNum(pPermDBFile, pFromFileNum, pTrnspCode);
}

void Card::UpdateFileNum(const QString &pPermDBFile, qint32 pFileNum, qint16 pTrnspCode)
{
    localdb::MarkDocumentsSent(pPermDBFile, pFileNum, pTrnspCode, fileFilter());
}

// ---------------------------------------------------------------- the ERP link

QString Card::connString()
{
    return sbo::BuildConnString(ConnServer, ConnUID, ConnPWD, ConnDataBase, ConnType);
}

sbo::ImportSettings Card::importSettings() const
{
    sbo::ImportSettings s;
    s.boxesFrom = panel_.cmbBoxesFrom->currentIndex();
    s.boxesField = panel_.txtBoxesFrom->text();
    s.codRemarkFromComments = panel_.chkCODRemFrom->checkState() == Qt::Checked;
    s.readFromDate = panel_.txtReadFromDate->text();
    return s;
}

qint32 Card::ReadStockSBO(const QString &CompPath, const QString &pDBFile, qint16 pDocType, const QString &pDocNum,
                          qint16 pDefaultTrnspCode)
{
    return readStock(CompPath, pDBFile, pDocType, pDocNum, pDefaultTrnspCode, nullptr);
}

qint32 Card::readStock(const QString &compPath, const QString &logPath, qint16 docType, const QString &docNum,
                       qint16 defaultTrnspCode, bool *failed)
{
    return sbo::ReadStockSBO(compPath, logPath, docType, docNum, defaultTrnspCode, importSettings(), *ui_,
                             [this](double f) { panel_.setProgress(f); }, failed);
}

qint32 Card::GetStockSBONum(const QString &CompPath, qint16 pDocType)
{
    return sbo::GetStockSBONum(CompPath, pDocType, importSettings(), *ui_);
}

qint16 Card::ReadTrnspSBO(const QString &CompPath, const QString &pDBPath)
{
    return sbo::ReadTrnspSBO(CompPath, pDBPath, *ui_);
}

void Card::FillCmbCarrier()
{
    try {
        const auto entries = sbo::CarrierListEntries(connString());
        if (entries.isEmpty())
            return; // an empty answer keeps the list the clerk had
        QComboBox *list = panel_.cmbCarrier;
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
    const QString number = panel_.txtInvNum->text().trimmed();
    // Only a plain document number may reach the ERP's query.
    if (!IsWholeNumber(number)) {
        ui_->msgBox(QStringLiteral("לא הוקלד מספר חשבונית"), mb::Critical, ErrorTitle);
        return;
    }
    panel_.Message1->setText(QStringLiteral("בודק מחיצות והגדרות"));
    const bool ready = InitSystem(true);
    if (!fs::fileExists(PermDBFile) || !ready) {
        ui_->msgBox(QStringLiteral("הגדרות המערכת לא נמצאו. יש לבצע קודם איתחול מערכת"), mb::Critical, Notice);
        return;
    }
    if (panel_.cmbDocType->currentIndex() < 0) {
        ui_->msgBox(QStringLiteral("לא הוגדר סוג מסמך לקריאה"), mb::Critical, Notice);
        return;
    }
    const qint16 docType = static_cast<qint16>(panel_.cmbDocType->currentData().toInt());
    const qint16 defaultCarrier = localdb::GetDefaultCarrier(PermDBFile, *ui_);
    if (defaultCarrier < 0)
        return;
    panel_.Message1->setText(QStringLiteral("קורא מסמכים"));
    bool failed = false;
    readStock(connString(), PermDBFile, docType, number, defaultCarrier, &failed);
    // A read the ERP broke off has said why; the log holds the document as
    // it was before, which the editor must not pass off as freshly read.
    if (failed) {
        panel_.Message1->setText(QStringLiteral("קריאת הנתונים נכשלה"));
        return;
    }
    // A number the ERP does not know (and the log never held) leaves
    // nothing to edit: an empty editor would take edits to nowhere.
    if (!StopRequested && documentFound(PermDBFile, number, docType)) {
        panel_.Message1->setText(QStringLiteral("קריאת הנתונים הסתיימה"));
        openDocumentEditor();
    }
}

bool Card::documentFound(const QString &logPath, const QString &number, qint16 docType)
{
    if (localdb::HasDocument(logPath, number, docType))
        return true;
    const int entry = panel_.cmbDocType->findData(int(docType));
    const QString type = entry >= 0 ? panel_.cmbDocType->itemText(entry) : QStringLiteral("מסמך");
    ui_->msgBox(QStringLiteral("%1 מספר %2 לא נמצא. יש לבדוק את סוג המסמך ואת מספרו.").arg(type, number.trimmed()),
                mb::OKOnly | mb::Exclamation, Notice);
    panel_.Message1->setText(QStringLiteral("המסמך לא נמצא"));
    return false;
}

void Card::ImgLast_Click()
{
    if (panel_.cmbDocType->currentIndex() < 0) {
        ui_->msgBox(QStringLiteral("לא הוגדר סוג מסמך לקריאה"), mb::Critical, Notice);
        return;
    }
    const qint16 docType = static_cast<qint16>(panel_.cmbDocType->currentData().toInt());
    panel_.txtInvNum->setText(QString::number(GetStockSBONum(connString(), docType)));
}

void Card::cmdReadTrnsp_Click()
{
    panel_.Message1->setText(QStringLiteral("בודק מחיצות והגדרות"));
    const bool ready = InitSystem(false);
    if (!fs::fileExists(PermDBFile) || !ready)
        return;
    panel_.Message1->setText(QStringLiteral("סורק רשימת משלחים"));
    // A scan that failed has said why; it is not reported as finished.
    const bool scanned = ReadTrnspSBO(connString(), PermDBFile) != 0;
    panel_.Message1->setText(scanned ? QStringLiteral("הסריקה הסתיימה") : QStringLiteral("סריקת המשלחים נכשלה"));
}

} // namespace nv
