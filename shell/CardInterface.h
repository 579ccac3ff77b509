/*
 * Declares the host-facing contract as an abstract class of pure virtual members, so a host can
 * reach the control only through these slots. Members fall into two groups: property get/set
 * pairs, and commands that build SQL, write log reports and files, number shipments and files,
 * read documents and carriers from the ERP, make labels and keep settings. The ERP slots return
 * what the desk's own commands use: ReadTrnspSBO's result tells a finished carrier scan from a
 * failed one, and GetStockSBONum's number is put into the document-number box.
 */
#pragma once
// _Card: what a host may call on the control, in slot order. Arguments pass
// by reference as the host's callers expect; texts that a member changes for
// its caller are non-const.

#include <QString>
#include <QVariant>
#include <QtGlobal>

// Forward declarations are enough here because these types appear only as pointer, reference or
// by-value parameters of declarations. An implementing file must include the full headers.
class QObject;

namespace nv {

class ControlRef;
namespace db {
class Recordset;
}

class _Card {
public:
    // The virtual destructor lets an implementation be deleted through a _Card pointer.
    virtual ~_Card() = default;

    // 1-9: plain values kept for the host; nothing in the control reads them.
    virtual qint32 PubITMLocation() const = 0;
    virtual void setPubITMLocation(qint32 v) = 0;
    virtual QString PubSearchBy() const = 0;
    virtual void setPubSearchBy(const QString &v) = 0;
    virtual QVariant PubSearchValue() const = 0;
    // Both setters write the same stored value. The object form keeps only the QObject pointer
    // inside the QVariant, so the object's lifetime stays with the caller.
    virtual void setPubSearchValue(const QVariant &v) = 0;      // let
    virtual void setPubSearchValueObject(QObject *v) = 0;       // set
    virtual bool FTPIsRunning() const = 0;
    virtual void setFTPIsRunning(bool v) = 0;

    virtual void EnableButtons(bool pEnable) = 0;                                            // 10
    virtual void PrintButt_Click() = 0;                                                      // 11
    // pFileID defaults to 0, as it does in SetGetRegParams. The desk keeps definitions files by
    // file number once SetGetFileParams has opened them.
    virtual void SetGetRegPrm(quint8 Action, const QString &pRegApp, const QString &pRegSection,
                              const QString &pParName, ControlRef pObjRef, quint8 pObjType,
                              const QVariant &pDefault, qint16 pFileID = 0) = 0;             // 12
    virtual void SetGetRegParams(quint8 Action, qint16 pFileID = 0) = 0;                    // 13
    virtual QString BuildSQL(const QString &pReference1, qint16 pDocType) = 0;               // 14
    virtual QString BuildSQLForFile(qint16 pTrnspCode) = 0;                                  // 15
    virtual QString BuildSQLWHEREForFile(bool OKToSend, qint16 pTrnspCode) = 0;              // 16
    virtual void CreateLogHTML(const QString &pFileName, const QString &pDBFile, bool pWithDriverTitle,
                               qint16 pTrnspCode, const QString &pTrnspName) = 0;            // 17
    virtual qint32 CreateLogCSV(const QString &pCSVFile, const QString &pDBFile, qint16 pTrnspCode,
                                const QString &pTrnspName) = 0;                              // 18
    // The desk calls this with true before reading a document and with false before scanning
    // carriers. Each caller also requires the log at PermDBFile to exist before it goes on.
    virtual bool InitSystem(bool OnlyCheck = false) = 0;                                     // 19
    virtual QString BuildInvFileName(const QString &pInvNum) = 0;                            // 20
    virtual double GetNewShipNum(const QString &pPermDBFile, double pFromUPSNum) = 0;        // 21
    virtual void UpdateShipNum(const QString &pPermDBFile, const QString &pRef1, qint16 pDocType) = 0; // 22
    virtual void CreateHTMLLabelPage(qint16 MyNum, db::Recordset &MySet, const QString &MyUPSCode,
                                     const QString &MyBMP, qint16 PackNum, const QString &MyLogo,
                                     bool ShowSender, const QVariant &pShowBarcode) = 0;     // 23
    virtual void CreateHTMLLabelPage1(qint16 MyNum, db::Recordset &MySet, const QString &MyUPSCode,
                                      const QString &MyBMP, qint16 PackNum, const QString &MyLogo,
                                      bool ShowSender, bool pShowBarcode) = 0;               // 24
    virtual void CreateHTMLLabels(const QString &pFileName, const QString &pDBFile, const QString &pReference1,
                                  qint16 pDocType, const QString &pTempPath, qint16 pLabelFormat,
                                  bool pShowSender, bool pShowBarcode, bool pAutoPrint) = 0; // 25
    virtual void CreateBarBMPByDLL(const QString &pData, const QString &pImageFile) = 0;     // 26
    // The number handed out here and the one recorded by UpdateFileNum are kept per carrier code.
    virtual qint32 GetNewFileNum(const QString &pPermDBFile, const QString &pFromFileNum, qint16 pTrnspCode) = 0; // 27
    virtual void UpdateFileNum(const QString &pPermDBFile, qint32 pFileNum, qint16 pTrnspCode) = 0; // 28
    virtual void SendFileByEmail(const QString &pFileName, const QString &pEmailMessage,
                                 const QString &pEmailSubject, const QString &pEmailTo) = 0; // 29
    // The desk's implementation reports progress on the panel but passes no failure flag. A caller
    // of this slot therefore cannot tell a read the ERP broke off from a finished one. The desk's
    // own read command uses a flagged variant for that reason.
    virtual qint32 ReadStockSBO(const QString &CompPath, const QString &pDBFile, qint16 pDocType,
                                const QString &pDocNum, qint16 pDefaultTrnspCode) = 0;       // 30
    // A nonzero result counts as a finished scan and zero as a failed one.
    virtual qint16 ReadTrnspSBO(const QString &CompPath, const QString &pDBPath) = 0;        // 31
    // An empty ERP answer or any exception leaves the list as it was. Otherwise each entry shows
    // the carrier name and keeps the carrier code as its item data.
    virtual void FillCmbCarrier() = 0;                                                       // 32
    virtual void SendLogFiles() = 0;                                                         // 33
    // The document-type argument is the item data of the document-type list.
    virtual qint32 GetStockSBONum(const QString &CompPath, qint16 pDocType) = 0;             // 34
    virtual void SetGetFileParams(quint8 pAction, const QString &pFileName) = 0;             // 35
    virtual qint32 CreateDocFile(const QString &pDBFile, const QString &pCSVFile, qint32 pFileNum,
                                 const QString &pSuppCode, qint16 pTrnspCode, const QString &pTrnspName) = 0; // 36
    virtual QString DateText2SQLText(const QString &pDate) = 0;                              // 37
    virtual void CleanLog(const QString &pDBLocation, const QString &FromRef, const QString &ToRef) = 0; // 38
};

} // namespace nv
