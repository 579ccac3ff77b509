#pragma once
// Card: the desk itself, a widget any host can embed. Its panel carries every
// setting and command; its public members (_Card) let the host drive it.

#include "common/UiSeam.h"
#include "labels/LabelPage.h"
#include "labels/LabelRun.h"
#include "localdb/Queries.h"
#include "sbo/DocImport.h"
#include "shell/CardInterface.h"
#include "shell/ControlRef.h"
#include "shell/Panel.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

namespace nv {

class SettingsStore;
class TextWriter;

// What the control needs from its surroundings. Missing pieces are made:
// real dialogs for the seam, the user's own store for settings.
struct CardServices {
    UiSeam *ui = nullptr;
    SettingsStore *settings = nullptr;
};

class Card : public QWidget, public _Card {
    Q_OBJECT
public:
    explicit Card(QWidget *parent = nullptr, CardServices services = {});
    ~Card() override;

    // Start-up and shut-down, in their fixed order. The constructor runs
    // start-up; the destructor runs shut-down when the host has not.
    void UserControl_Initialize();
    void UserControl_Terminate();

    // The panel, by control name ("txtParam(3)"); null for an unknown name.
    ControlRef control(const QString &name) const;
    Panel &panel() { return panel_; }
    UiSeam &ui() { return *ui_; }

    // Runs the panel command of the named control, as a click would; false
    // when the control has no command.
    bool click(const QString &controlName);
    QStringList commandNames() const;

    // Module-level values, for the host and its scripts.
    QString moduleValue(const QString &name) const;
    bool setModuleValue(const QString &name, const QString &value);
    static QStringList moduleValueNames();

    // --- _Card
    qint32 PubITMLocation() const override { return pubITMLocation_; }
    void setPubITMLocation(qint32 v) override { pubITMLocation_ = v; }
    QString PubSearchBy() const override { return pubSearchBy_; }
    void setPubSearchBy(const QString &v) override { pubSearchBy_ = v; }
    QVariant PubSearchValue() const override { return pubSearchValue_; }
    void setPubSearchValue(const QVariant &v) override { pubSearchValue_ = v; }
    void setPubSearchValueObject(QObject *v) override { pubSearchValue_ = QVariant::fromValue(v); }
    bool FTPIsRunning() const override { return ftpIsRunning_; }
    void setFTPIsRunning(bool v) override { ftpIsRunning_ = v; }

    void EnableButtons(bool pEnable) override;
    void PrintButt_Click() override;
    void SetGetRegPrm(quint8 Action, const QString &pRegApp, const QString &pRegSection, const QString &pParName,
                      ControlRef pObjRef, quint8 pObjType, const QVariant &pDefault, qint16 pFileID = 0) override;
    void SetGetRegParams(quint8 Action, qint16 pFileID = 0) override;
    QString BuildSQL(const QString &pReference1, qint16 pDocType) override;
    QString BuildSQLForFile(qint16 pTrnspCode) override;
    QString BuildSQLWHEREForFile(bool OKToSend, qint16 pTrnspCode) override;
    void CreateLogHTML(const QString &pFileName, const QString &pDBFile, bool pWithDriverTitle, qint16 pTrnspCode,
                       const QString &pTrnspName) override;
    qint32 CreateLogCSV(const QString &pCSVFile, const QString &pDBFile, qint16 pTrnspCode,
                        const QString &pTrnspName) override;
    bool InitSystem(bool OnlyCheck = false) override;
    QString BuildInvFileName(const QString &pInvNum) override;
    double GetNewShipNum(const QString &pPermDBFile, double pFromUPSNum) override;
    void UpdateShipNum(const QString &pPermDBFile, const QString &pRef1, qint16 pDocType) override;
    void CreateHTMLLabelPage(qint16 MyNum, db::Recordset &MySet, const QString &MyUPSCode, const QString &MyBMP,
                             qint16 PackNum, const QString &MyLogo, bool ShowSender,
                             const QVariant &pShowBarcode) override;
    void CreateHTMLLabelPage1(qint16 MyNum, db::Recordset &MySet, const QString &MyUPSCode, const QString &MyBMP,
                              qint16 PackNum, const QString &MyLogo, bool ShowSender, bool pShowBarcode) override;
    void CreateHTMLLabels(const QString &pFileName, const QString &pDBFile, const QString &pReference1,
                          qint16 pDocType, const QString &pTempPath, qint16 pLabelFormat, bool pShowSender,
                          bool pShowBarcode, bool pAutoPrint) override;
    void CreateBarBMPByDLL(const QString &pData, const QString &pImageFile) override;
    qint32 GetNewFileNum(const QString &pPermDBFile, const QString &pFromFileNum, qint16 pTrnspCode) override;
    void UpdateFileNum(const QString &pPermDBFile, qint32 pFileNum, qint16 pTrnspCode) override;
    void SendFileByEmail(const QString &pFileName, const QString &pEmailMessage, const QString &pEmailSubject,
                         const QString &pEmailTo) override;
    qint32 ReadStockSBO(const QString &CompPath, const QString &pDBFile, qint16 pDocType, const QString &pDocNum,
                        qint16 pDefaultTrnspCode) override;
    qint16 ReadTrnspSBO(const QString &CompPath, const QString &pDBPath) override;
    void FillCmbCarrier() override;
    void SendLogFiles() override;
    qint32 GetStockSBONum(const QString &CompPath, qint16 pDocType) override;
    void SetGetFileParams(quint8 pAction, const QString &pFileName) override;
    qint32 CreateDocFile(const QString &pDBFile, const QString &pCSVFile, qint32 pFileNum, const QString &pSuppCode,
                         qint16 pTrnspCode, const QString &pTrnspName) override;
    QString DateText2SQLText(const QString &pDate) override;
    void CleanLog(const QString &pDBLocation, const QString &FromRef, const QString &ToRef) override;

    // The panel's transfer filters as they stand now.
    localdb::FileFilter fileFilter() const;

private:
    void wireCommands();
    void addCommand(QWidget *w, std::function<void()> handler);
    // Runs a panel command under the panel's convention: an error ends the
    // command and its description is shown with the stop icon under `title`.
    void runCommand(const std::function<void()> &handler, const QString &title);

    // Commands whose work is here.
    void cmdSave_Click();
    void CmdStop_Click();
    void DecInvNum();
    void IncInvNum();
    void imgLogo_Click();
    void cmdCarrier_Click();
    void CmdConnect_Click();
    void cmdInitSystem_Click();
    void cmdUpgrade_Click();
    void cmdDelLog_Click();
    void cmdSaveToFile_Click();
    void ShowTransButt_Click();
    void ImgLast_Click();
    void cmdReadTrnsp_Click();
    void cmdSelectForPrint_Click();
    void cmdSelectForFile_Click();
    // The connection string of the five connection values; an empty user
    // switches ConnType to 3, as every ERP read does.
    QString connString();
    sbo::ImportSettings importSettings() const;
    // ReadStockSBO, telling the panel whether a failure broke the read off.
    qint32 readStock(const QString &compPath, const QString &logPath, qint16 docType, const QString &docNum,
                     qint16 defaultTrnspCode, bool *failed);
    void cmdGetFromFile_Click();
    QString GetDefFileName(bool save);

    void LoadConnParams();
    // The default printer noted at start and put back at the end; the
    // logon window and the record editors.
    void noteDefaultPrinter();
    void fillPrinterList();
    void restoreDefaultPrinter();
    void showCarrierEditor();
    void showLogon();
    void openDocumentEditor();
    void stepInvNum(int delta);
    // The label run's readings of the panel.
    labels::LabelPanel labelPanel() const;
    labels::LabelRunSettings labelRunSettings() const;
    // Message1, painted at once for runs that do not let events run.
    void showStatus(const QString &text);
    // The document of the panel is in the log; otherwise the clerk is told
    // which one was not found and the status line says so.
    bool documentFound(const QString &logPath, const QString &number, qint16 docType);
    [[noreturn]] void notAvailable(const char *member) const;

    // Definitions files opened by SetGetFileParams, by their file number.
    struct DefFile;
    qint16 freeFileNumber() const;
    DefFile &defFile(qint16 fileId);
    void writeDefLine(qint16 fileId, const QString &section, const QString &key, const QString &value);
    QString readDefValue(qint16 fileId, const QString &section, const QString &key);

    Panel panel_;
    std::unique_ptr<UiSeam> ownedUi_;
    // The seam the desk talks through: the host's (or its own), with the
    // status line cleared whenever a refusal or fault is shown, so a
    // stopped command never leaves "working" on the line.
    std::unique_ptr<UiSeam> watchedUi_;
    std::unique_ptr<SettingsStore> ownedSettings_;
    UiSeam *ui_ = nullptr;
    SettingsStore *settings_ = nullptr;
    QHash<QString, std::function<void()>> commands_;
    std::map<qint16, std::unique_ptr<DefFile>> defFiles_;
    bool initialized_ = false;
    bool terminated_ = false;

    // Public data properties.
    qint32 pubITMLocation_ = 0;
    QString pubSearchBy_;
    QVariant pubSearchValue_;
    bool ftpIsRunning_ = false;

public:
    // Module-level state; lives as long as the control.
    QString CompanyDir;
    QString ConnServer, ConnUID, ConnPWD, ConnDataBase;
    qint16 ConnType = 0;
    QString DBFolder, PermDBFile;
    QString WinDefPrinter;
    bool StopRequested = false;
    // Handed to the record windows by the commands that open them.
    QString EditRef;
    qint16 EditDocType = 0;
    QString SelectWhere;
};

} // namespace nv
