#pragma once
// Card: the desk itself, a widget any host can embed. Its panel carries every
// setting and command; its public members (_Card) let the host drive it.
// What the control keeps lives in its private part (shell/CardPrivate.h).

#include "shell/CardInterface.h"
#include "shell/ControlRef.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

namespace nv {

class SettingsStore;
class UiSeam;
struct Panel;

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
    Panel &panel();
    const Panel &panel() const;
    UiSeam &ui();

    // Runs the panel command of the named control, as a click would; false
    // when the control has no command.
    bool click(const QString &controlName);
    QStringList commandNames() const;

    // Module-level values by name, for the host and its scripts.
    QString moduleValue(const QString &name) const;
    bool setModuleValue(const QString &name, const QString &value);
    static QStringList moduleValueNames();

    // Module-level values; they live as long as the control.
    const QString &CompanyDir() const;
    void setCompanyDir(const QString &v);
    const QString &ConnServer() const;
    const QString &ConnUID() const;
    const QString &ConnPWD() const;
    const QString &ConnDataBase() const;
    qint16 ConnType() const;
    void setConnServer(const QString &v);
    void setConnUID(const QString &v);
    void setConnPWD(const QString &v);
    void setConnDataBase(const QString &v);
    void setConnType(qint16 v);
    const QString &DBFolder() const;
    const QString &PermDBFile() const;
    void setPermDBFile(const QString &v);
    const QString &WinDefPrinter() const;
    bool StopRequested() const;
    // What the commands that open the record windows handed them.
    const QString &EditRef() const;
    qint16 EditDocType() const;
    const QString &SelectWhere() const;

    // --- _Card
    qint32 PubITMLocation() const override;
    void setPubITMLocation(qint32 v) override;
    QString PubSearchBy() const override;
    void setPubSearchBy(const QString &v) override;
    QVariant PubSearchValue() const override;
    void setPubSearchValue(const QVariant &v) override;
    void setPubSearchValueObject(QObject *v) override;
    bool FTPIsRunning() const override;
    void setFTPIsRunning(bool v) override;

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
    void cmdGetFromFile_Click();
    void ShowTransButt_Click();
    void ImgLast_Click();
    void cmdReadTrnsp_Click();
    void cmdSelectForPrint_Click();
    void cmdSelectForFile_Click();
    void cmdTestLabel_Click();
    QString GetDefFileName(bool save);

    // The connection string of the five connection values; an empty user
    // switches ConnType to 3, as every ERP read does.
    QString connString();
    // ReadStockSBO, telling the panel whether a failure broke the read off.
    qint32 readStock(const QString &compPath, const QString &logPath, qint16 docType, const QString &docNum,
                     qint16 defaultTrnspCode, bool *failed);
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
    // Message1, painted at once for runs that do not let events run.
    void showStatus(const QString &text);
    // The document of the panel is in the log; otherwise the clerk is told
    // which one was not found and the status line says so.
    bool documentFound(const QString &logPath, const QString &number, qint16 docType);

    struct Private;
    std::unique_ptr<Private> d_;
};

} // namespace nv
