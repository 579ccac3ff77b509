/*
 * Builds the embeddable desk widget. The constructor picks or makes the UI seam and the settings
 * store, wraps the seam so stop and warning boxes clear the status line, lays out the
 * right-to-left Hebrew panel, maps each command widget's object name to a handler, and then runs
 * start-up. Panel buttons reach their handlers through runCommand, which turns an Error or
 * std::exception into a stop box, and the host can fire the same handlers by name through click.
 * Several commands read the log folder from txtDBLocation, fill PermDBFile on first need, and open
 * a modal window through the seam: Form_Load before the show, finish after it. The numbering,
 * query and log-cleaning members pass straight on to localdb, adding the panel's file filter or
 * the seam where one is needed.
 */
#include "shell/Card.h"

#include "shell/CardDispatch.h"
#include "shell/CardLog.h"
#include "shell/CardPrivate.h"
#include "shell/ParamStore.h"
#include "shell/RightToLeft.h"

#include "common/ClerkText.h"
#include "common/DateText.h"
#include "common/FieldHelpers.h"
#include "common/Titles.h"
#include "localdb/Queries.h"
#include "localdb/LogFile.h"
#include "localdb/Numbering.h"
#include "localdb/Schema.h"
#include "platform/DesktopSeam.h"
#include "platform/HebrewUi.h"
#include "platform/SettingsStore.h"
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
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

namespace nv {

namespace {

// The two definitions-file commands report under the English "Error", as
// the desk always has; every other command under "תקלה".
const QString DefinitionsErrorTitle = QStringLiteral("Error");

// Passes everything on to the seam it wraps; a stop or warning box first
// clears the status line (the command that shows it is ending, or going on
// past a fault, and will say so itself).
class RefusalWatch : public UiSeam {
public:
    // The wrapper keeps a reference to the seam it wraps, not a copy, so that seam must outlive
    // it; in Card both live in the private part for the card's lifetime.
    RefusalWatch(UiSeam &inner, std::function<void()> onRefusal) : inner_(inner), onRefusal_(std::move(onRefusal)) {}
    int msgBox(const QString &text, int flags, const QString &title) override
    {
        // Only the icon bits of flags (mask 0x70) are compared, so a box that also carries button
        // flags still matches on its icon alone; Question and Information boxes pass through
        // without clearing anything.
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

// The order of these steps matters: the seam and the settings store must exist before the panel is
// built and UserControl_Initialize loads settings into it. The printer-choice lambda is set before
// the panel exists, but it reads d_->panel only when a viewer prints.
Card::Card(QWidget *parent, CardServices services) : QWidget(parent), d_(std::make_unique<Private>())
{
    Private &d = *d_;
    if (services.ui) {
        d.ui = services.ui;
    } else {
        // With no seam from the host, a DesktopSeam parented to the card is made and owned through
        // ownedUi.
        auto desktop = std::make_unique<DesktopSeam>(this);
        // The viewers print where the panel's printer list says.
        desktop->setPrinterChoice([this] {
            // An empty string means there is no selection (index -1), so the viewer falls back on
            // the seam's own choice.
            return d_->panel.cmbPrinter->currentIndex() >= 0 ? d_->panel.cmbPrinter->currentText() : QString();
        });
        d.ownedUi = std::move(desktop);
        d.ui = d.ownedUi.get();
    }
    // d.ui is replaced by the wrapper, so each later msgBox from the card, and from the windows
    // that are handed *d_->ui, goes through RefusalWatch. The host's seam or ownedUi stays
    // underneath it.
    d.watchedUi = std::make_unique<RefusalWatch>(*d.ui, [this] { showStatus(QString()); });
    d.ui = d.watchedUi.get();
    // A store supplied by the host is borrowed. Otherwise a UserSettingsStore is made and owned in
    // ownedSettings for as long as the card lives.
    if (services.settings) {
        d.settings = services.settings;
    } else {
        d.ownedSettings = std::make_unique<UserSettingsStore>();
        d.settings = d.ownedSettings.get();
    }
    // The desk reads right to left, in Hebrew, in a host that sets neither.
    hebrew::prepareApplication();
    setLayoutDirection(Qt::RightToLeft);
    setLocale(hebrew::locale());
    setFont(QFont(QStringLiteral("Arial"), 10));
    // wireCommands takes its widget pointers from the built panel, so build must run before it.
    d.panel.build(this);
    keepCaptionsInWidgetDirection(this);
    wireCommands();
    // Start-up runs last, once the commands are wired and the seam is wrapped, so every box it
    // shows also clears the status line.
    UserControl_Initialize();
}

Card::~Card()
{
    // terminated is set by UserControl_Terminate. A host that has already called it therefore does
    // not have the printer restored a second time.
    if (!d_->terminated)
        UserControl_Terminate();
}

// ---------------------------------------------------------------- lifecycle

void Card::UserControl_Initialize()
{
    // Each step may fail on a machine that lacks something; the desk still
    // comes up with what the other steps gave it.
    auto step = [](const std::function<void()> &f) {
        // Every exception is swallowed step by step, so a failing step never stops the steps that
        // follow it.
        try {
            f();
        } catch (...) {
        }
    };
    step([&] { LoadConnParams(); });
    step([&] {
        // The carrier list is filled only when the connection database is not "norvak02", compared
        // without regard to case.
        if (d_->ConnDataBase.compare(QLatin1String("norvak02"), Qt::CaseInsensitive) != 0)
            FillCmbCarrier();
    });
    step([&] { noteDefaultPrinter(); });
    step([&] { fillPrinterList(); });
    // This assignment sits outside any step, so the stop flag starts false whatever the earlier
    // steps did.
    d_->StopRequested = false;
    // A stored value the panel can no longer take is said once; the rest
    // of the settings are in place.
    step([&] {
        // An Error from loading the settings is shown as a stop box here. Other exceptions still
        // fall to the step's silent catch.
        try {
            SetGetRegParams(LoadFromStore);
        } catch (const Error &e) {
            d_->ui->msgBox(e.description(), mb::OKOnly | mb::Critical, title::Fault);
        }
    });
    step([&] {
        // Both date bounds start at today, so a fresh filter covers a single day.
        const QDate today = QDate::currentDate();
        d_->panel.dtFromDate1->setDate(today);
        d_->panel.dtToDate1->setDate(today);
    });
    step([&] { d_->panel.MainTab->setCurrentIndex(0); });
}

void Card::UserControl_Terminate()
{
    // The flag is set first, so the destructor will not run shut-down again, even if restoring the
    // printer throws.
    d_->terminated = true;
    try {
        // The printer is put back only when one was noted at start-up. An empty WinDefPrinter
        // means none was recorded.
        if (!d_->WinDefPrinter.isEmpty())
            restoreDefaultPrinter();
    } catch (...) {
    }
}

// ---------------------------------------------------------------- panel access

ControlRef Card::control(const QString &name) const { return ControlRef(d_->panel.find(name)); }

// ---------------------------------------------------------------- commands

void Card::addCommand(QWidget *w, std::function<void()> handler)
{
    // Handlers are keyed by object name, so click() finds them through the widget that the panel
    // name leads to. Inserting under a name that is already present replaces the stored handler.
    d_->commands.insert(w->objectName(), handler);
    // Only button widgets get a clicked connection. A widget of any other kind reaches its handler
    // only through click().
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        connect(b, &QAbstractButton::clicked, this, [handler] { handler(); });
}

void Card::runCommand(const std::function<void()> &handler, const QString &title)
{
    // Only Error and std::exception become a box under the given title. Any other exception leaves
    // this function and reaches the caller.
    try {
        handler();
    } catch (const Error &e) {
        d_->ui->msgBox(clerkText(failure::Command, e), mb::OKOnly | mb::Critical, title);
    } catch (const std::exception &e) {
        d_->ui->msgBox(clerkText(failure::Command, QString::fromLocal8Bit(e.what())), mb::OKOnly | mb::Critical, title);
    }
}

void Card::wireCommands()
{
    Panel &p = d_->panel;
    // Wraps a member command in runCommand. The caption defaults to title::Fault, and the two
    // definitions-file commands pass DefinitionsErrorTitle instead.
    auto guarded = [this](void (Card::*fn)(), QString caption = title::Fault) {
        return [this, fn, caption] { runCommand([this, fn] { (this->*fn)(); }, caption); };
    };

    addCommand(p.PrintButt, guarded(&Card::PrintButt_Click));
    addCommand(p.ShowTransButt, guarded(&Card::ShowTransButt_Click));
    addCommand(p.ImgLast, guarded(&Card::ImgLast_Click));
    addCommand(p.cmdSelectForPrint, guarded(&Card::cmdSelectForPrint_Click));
    // The arrow images, the logo and the stop button are not routed through runCommand, so an
    // exception from their handlers is not turned into a box here.
    addCommand(p.Image4, [this] { DecInvNum(); });
    addCommand(p.Image5, [this] { IncInvNum(); });
    addCommand(p.cmdDelLog, guarded(&Card::cmdDelLog_Click));
    addCommand(p.cmdCarrier, guarded(&Card::cmdCarrier_Click));
    addCommand(p.cmdReadTrnsp, guarded(&Card::cmdReadTrnsp_Click));
    addCommand(p.cmdInitSystem, guarded(&Card::cmdInitSystem_Click));
    addCommand(p.CmdConnect, guarded(&Card::CmdConnect_Click));
    addCommand(p.cmdGetFromFile, guarded(&Card::cmdGetFromFile_Click, DefinitionsErrorTitle));
    addCommand(p.cmdSaveToFile, guarded(&Card::cmdSaveToFile_Click, DefinitionsErrorTitle));
    addCommand(p.imgLogo, [this] { imgLogo_Click(); });
    addCommand(p.cmdLog, [this] { runCommand([this] { desk::cmdLog_Click(*this); }, title::Fault); });
    addCommand(p.cmdSelectForFile, guarded(&Card::cmdSelectForFile_Click));
    addCommand(p.ExcelButt, [this] { runCommand([this] { desk::ExcelButt_Click(*this); }, title::Fault); });
    addCommand(p.cmdUpgrade, guarded(&Card::cmdUpgrade_Click));
    addCommand(p.cmdTestLabel, guarded(&Card::cmdTestLabel_Click));
    addCommand(p.cmdSave, guarded(&Card::cmdSave_Click));
    addCommand(p.cmdLogCopy, [this] { runCommand([this] { desk::cmdLogCopy_Click(*this); }, title::Fault); });
    desk::keepLogPasswordsOffThePanel(*this);
    addCommand(p.CmdStop, [this] { CmdStop_Click(); });
    // A number typed and Enter reads the document, as the clerk expects of
    // the box the day starts in.
    connect(p.txtInvNum, &QLineEdit::returnPressed, p.ShowTransButt, &QPushButton::click);
}

bool Card::click(const QString &controlName)
{
    // The panel name (such as "txtParam(3)") finds the widget, and the widget's objectName then
    // finds the handler. The call answers false when either lookup fails. The stored handler runs
    // as registered, including its runCommand guard when it has one.
    QWidget *w = d_->panel.find(controlName);
    if (!w)
        return false;
    auto it = d_->commands.find(w->objectName());
    if (it == d_->commands.end())
        return false;
    it.value()();
    return true;
}

QStringList Card::commandNames() const { return d_->commands.keys(); }

// Runs the settings table in the save direction, the reverse of the load done at start-up.
void Card::cmdSave_Click() { SetGetRegParams(SaveToStore); }

void Card::CmdStop_Click()
{
    // This only raises the flag. Long runs poll it through StopRequested in the dispatch hooks,
    // and SendLogFiles and CreateDocFile clear it before they start.
    d_->StopRequested = true;
    d_->panel.Message1->setText(QStringLiteral("קריאת הנתונים הופסקה"));
}

void Card::stepInvNum(int delta)
{
    const QString t = d_->panel.txtInvNum->text();
    // Text that is not numeric leaves the box untouched. For example, "41" with delta +1 becomes
    // NumText(42), and surrounding spaces are trimmed before the number is read.
    if (!IsNumeric(t))
        return;
    d_->panel.txtInvNum->setText(NumText(t.trimmed().toDouble() + delta));
}

void Card::DecInvNum() { stepInvNum(-1); }
void Card::IncInvNum() { stepInvNum(+1); }

void Card::imgLogo_Click()
{
    FileDialogRequest r;
    r.save = false;
    r.flags = 4;
    r.filter = QStringLiteral("All Files (*.*)|*.*") + QStringLiteral("|Image files (GIF,JPG,PNG)|*.GIF;*.JPG;*.JPEG;*.PNG");
    // The dialog starts on the image filter, which is the second description/pattern pair of the
    // filter string.
    r.filterIndex = 2;
    try {
        const std::optional<QString> chosen = d_->ui->fileDialog(r);
        // An empty or absent answer keeps the logo path that is already in the box.
        if (chosen && !chosen->isEmpty())
            d_->panel.txtLogo->setText(*chosen);
    } catch (...) {
        // Cancel or a failing dialog: the command ends without a word.
    }
}

void Card::cmdCarrier_Click()
{
    // The folder is read from the box on every call, so an edit takes effect without a save.
    d_->DBFolder = d_->panel.txtDBLocation->text();
    // PermDBFile is filled only when it is empty. An existing value, for example one left by
    // InitSystem, is kept even if the folder box now differs.
    if (d_->PermDBFile.isEmpty())
        d_->PermDBFile = localdb::logPathFor(d_->DBFolder);
    showCarrierEditor();
}

void Card::CmdConnect_Click() { showLogon(); }

void Card::showCarrierEditor()
{
    // The editor opens the log under the current folder, not PermDBFile. finish runs only after
    // the modal window has closed.
    editors::CarrierEditor window(localdb::logPathFor(d_->DBFolder), *d_->ui, this);
    window.Form_Load();
    d_->ui->showModal(window);
    window.finish();
}

void Card::showLogon()
{
    // All five values go in, but only four are copied back afterwards; ConnType keeps the value it
    // had before.
    sbo::ConnValues values{d_->ConnServer, d_->ConnUID, d_->ConnPWD, d_->ConnDataBase, d_->ConnType};
    sbo::LogonWindow window(values, *d_->settings, *d_->ui, this);
    window.Form_Load();
    d_->ui->showModal(window);
    // The window changes the values only when the clerk confirms.
    d_->ConnServer = values.server;
    d_->ConnUID = values.user;
    d_->ConnPWD = values.password;
    d_->ConnDataBase = values.database;
}

// A host-facing entry to the same path that the panel's select-for-print command takes.
void Card::openDocumentEditor() { cmdSelectForPrint_Click(); }

void Card::cmdSelectForPrint_Click()
{
    d_->EditRef = d_->panel.txtInvNum->text().trimmed();
    // No selection (index -1) gives document type 0. Otherwise the type is the data of the combo
    // item.
    d_->EditDocType = static_cast<qint16>(d_->panel.cmbDocType->currentIndex() < 0 ? 0 : d_->panel.cmbDocType->currentData().toInt());
    d_->DBFolder = d_->panel.txtDBLocation->text();
    // The number becomes part of the window's query: a plain number or
    // nothing (every document of the type).
    if (!d_->EditRef.isEmpty() && !IsWholeNumber(d_->EditRef)) {
        d_->ui->msgBox(QStringLiteral("לא הוקלד מספר חשבונית"), mb::Critical, title::Error);
        return;
    }
    if (d_->PermDBFile.isEmpty())
        d_->PermDBFile = localdb::logPathFor(d_->DBFolder);
    // Print is enabled before the editor opens, whatever the clerk then does in it.
    d_->panel.PrintButt->setEnabled(true);
    editors::DocEditor window(localdb::logPathFor(d_->DBFolder), d_->EditRef, d_->EditDocType, *d_->ui, this);
    window.Form_Load();
    d_->ui->showModal(window);
    window.finish();
}

void Card::cmdSelectForFile_Click()
{
    const localdb::FileFilter filter = fileFilterOf(d_->panel);
    // The range check runs first. A problem text is shown as it is, and no state is changed.
    const QString problem = localdb::RefRangeProblem(filter);
    if (!problem.isEmpty()) {
        d_->ui->msgBox(problem, mb::Critical, title::Error);
        return;
    }
    // No carrier selected gives code 0. The picker then gets an empty carrier name.
    const qint16 code = static_cast<qint16>(d_->panel.cmbCarrier->currentIndex() < 0 ? 0 : d_->panel.cmbCarrier->currentData().toInt());
    // OKToSend is false here. The WHERE text is kept in SelectWhere so the host can read it.
    d_->SelectWhere = BuildSQLWHEREForFile(false, code);
    d_->DBFolder = d_->panel.txtDBLocation->text();
    if (d_->PermDBFile.isEmpty())
        d_->PermDBFile = localdb::logPathFor(d_->DBFolder);
    // The picker names the carrier it lists, since it filters by the list's
    // carrier even when "משלח:" is not ticked.
    const QString carrierName = code == 0 ? QString() : d_->panel.cmbCarrier->currentText();
    editors::DocPicker window(localdb::logPathFor(d_->DBFolder), d_->SelectWhere, carrierName, code, *d_->ui, this);
    window.Form_Load();
    d_->ui->showModal(window);
    window.finish();
}

void Card::EnableButtons(bool pEnable)
{
    d_->panel.ExcelButt->setEnabled(pEnable);
    d_->panel.PrintButt->setEnabled(pEnable);
}

// ---------------------------------------------------------------- shipping log

bool Card::InitSystem(bool OnlyCheck)
{
    try {
        // The result is true only when the log exists and, unless OnlyCheck is set, has been
        // upgraded. An empty folder is reported and gives false without touching PermDBFile.
        const QString folder = d_->panel.txtDBLocation->text();
        if (folder.isEmpty()) {
            d_->ui->msgBox(QStringLiteral("לא הוגדרה מחיצת הגדרות"), mb::OKOnly | mb::Critical, title::Error);
            return false;
        }
        // PermDBFile is overwritten, with an empty string when the check fails, so later callers
        // such as ExcelButt_Click see the failed state.
        d_->PermDBFile = localdb::CheckCreateDB(folder, *d_->ui);
        // A log that could not be made or used has been reported; carrying
        // on would report the same fault again and then call it a success.
        if (d_->PermDBFile.isEmpty())
            return false;
        if (!OnlyCheck)
            d_->PermDBFile = localdb::UpgradeDB(d_->PermDBFile, *d_->ui);
        return !d_->PermDBFile.isEmpty();
    } catch (const Error &e) {
        d_->ui->msgBox(e.description(), mb::OKOnly | mb::Critical, title::Fault);
        return false;
    }
}

void Card::cmdInitSystem_Click()
{
    // The notice appears only on success, because failures were already reported inside
    // InitSystem.
    if (InitSystem(false))
        d_->ui->msgBox(QStringLiteral("איתחול המערכת הסתיים"), mb::OKOnly | mb::Information, title::Notice);
}

void Card::cmdUpgrade_Click()
{
    const QString folder = d_->panel.txtDBLocation->text();
    if (folder.isEmpty()) {
        d_->ui->msgBox(QStringLiteral("לא הוגדרה מחיצת הגדרות"), mb::OKOnly | mb::Critical, title::Error);
        return;
    }
    // This path skips CheckCreateDB and hands UpgradeDB the folder's log path directly. The notice
    // follows whatever UpgradeDB returned.
    d_->PermDBFile = localdb::UpgradeDB(localdb::logPathFor(folder), *d_->ui);
    d_->ui->msgBox(QStringLiteral("שידרוג המערכת הסתיים"), mb::OKOnly | mb::Information, title::Notice);
}

void Card::cmdDelLog_Click()
{
    // Any answer but Yes cancels. The two range boxes are passed on as typed, even when empty.
    if (d_->ui->msgBox(QStringLiteral("להתחיל באיפוס???"), mb::YesNo | mb::Question, QStringLiteral("שימו לב")) != mb::Yes)
        return;
    CleanLog(d_->panel.txtDBLocation->text(), d_->panel.txtDelFromRef->text(), d_->panel.txtDelToRef->text());
}

void Card::CleanLog(const QString &pDBLocation, const QString &FromRef, const QString &ToRef)
{
    localdb::CleanLog(pDBLocation, FromRef, ToRef, *d_->ui);
}

// ---------------------------------------------------------------- queries

QString Card::BuildSQL(const QString &pReference1, qint16 pDocType) { return localdb::BuildSQL(pReference1, pDocType); }

// The panel's file filter is read at call time, so the SQL follows what the panel shows at that
// moment.
QString Card::BuildSQLForFile(qint16 pTrnspCode) { return localdb::BuildSQLForFile(pTrnspCode, fileFilterOf(d_->panel)); }

QString Card::BuildSQLWHEREForFile(bool OKToSend, qint16 pTrnspCode)
{
    return localdb::BuildSQLWHEREForFile(OKToSend, pTrnspCode, fileFilterOf(d_->panel));
}

QString Card::DateText2SQLText(const QString &pDate) { return nv::DateText2SQLText(pDate); }

// ---------------------------------------------------------------- numbering

QString Card::BuildInvFileName(const QString &pInvNum) { return localdb::BuildInvFileName(pInvNum); }

double Card::GetNewShipNum(const QString &pPermDBFile, double pFromUPSNum)
{
    return localdb::GetNewShipNum(pPermDBFile, pFromUPSNum);
}

void Card::UpdateShipNum(const QString &pPermDBFile, const QString &pRef1, qint16 pDocType)
{
    localdb::UpdateShipNum(pPermDBFile, pRef1, pDocType, *d_->ui);
}

qint32 Card::GetNewFileNum(const QString &pPermDBFile, const QString &pFromFileNum, qint16 pTrnspCode)
{
    return localdb::GetNewFileNum(pPermDBFile, pFromFileNum, pTrnspCode);
}

void Card::UpdateFileNum(const QString &pPermDBFile, qint32 pFileNum, qint16 pTrnspCode)
{
    // The panel's filter at call time decides which documents are marked sent. Changing the panel
    // between building a file and this call therefore changes that set.
    localdb::MarkDocumentsSent(pPermDBFile, pFileNum, pTrnspCode, fileFilterOf(d_->panel));
}

} // namespace nv
