#pragma once
// The widgets of the desk's panel, each under the name the rest of the desk
// calls it by ("txtInvNum", "txtParam(3)"), so commands, settings rows and
// the headless host reach the same control.

#include <QHash>
#include <QString>
#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace nv {

struct Panel {
    QTabWidget *MainTab = nullptr;

    // Page 0: label printing
    QLineEdit *txtInvNum = nullptr;
    QToolButton *Image4 = nullptr;
    QToolButton *Image5 = nullptr;
    QToolButton *ImgLast = nullptr;
    QComboBox *cmbDocType = nullptr;
    QCheckBox *chkAutoPrint = nullptr;
    QPushButton *ShowTransButt = nullptr;
    QPushButton *cmdSelectForPrint = nullptr;
    QPushButton *PrintButt = nullptr;

    // Page 1: settings for documents
    QLineEdit *txtReadFromDate = nullptr;
    QComboBox *cmbBoxesFrom = nullptr;
    QLineEdit *txtBoxesFrom = nullptr;
    QCheckBox *chkCODRemFrom = nullptr;
    QLineEdit *txtDelFromRef = nullptr;
    QLineEdit *txtDelToRef = nullptr;
    QPushButton *cmdDelLog = nullptr;
    QPushButton *cmdCarrier = nullptr;
    QPushButton *cmdReadTrnsp = nullptr;

    // Page 2: fixed data for shipments
    QLineEdit *txtSuppCode = nullptr;
    std::array<QLineEdit *, 9> txtParam{};
    std::array<QLabel *, 9> LblParam{};

    // Page 3: general settings
    QLineEdit *txtDBLocation = nullptr;
    QLineEdit *txtLogCopyTo = nullptr;
    QPushButton *cmdLogCopy = nullptr;
    QLineEdit *txtLogo = nullptr;
    QToolButton *imgLogo = nullptr;
    QPushButton *cmdInitSystem = nullptr;
    QPushButton *CmdConnect = nullptr;
    QPushButton *cmdGetFromFile = nullptr;
    QPushButton *cmdSaveToFile = nullptr;
    // The outgoing mail server the carriers' files are sent through.
    QLineEdit *txtSmtpServer = nullptr;
    QLineEdit *txtSmtpPort = nullptr;
    QComboBox *cmbSmtpSecurity = nullptr; // 0 none, 1 STARTTLS, 2 TLS from the start
    QLineEdit *txtSmtpUser = nullptr;
    QLineEdit *txtSmtpPassword = nullptr;
    QLineEdit *txtSmtpSender = nullptr;
    QLineEdit *txtMailOutbox = nullptr; // a folder: mail is left there instead of sent

    // Page 4: producing the shipments file
    QLineEdit *txtFromRef1 = nullptr;
    QLineEdit *txtToRef1 = nullptr;
    QDateEdit *dtFromDate1 = nullptr;
    QDateEdit *dtToDate1 = nullptr;
    std::array<QRadioButton *, 2> OptAllDocs{};
    QCheckBox *chkUseCarrier = nullptr;
    QComboBox *cmbCarrier = nullptr;
    QComboBox *cmbFileType = nullptr;
    QLineEdit *txtFontSize = nullptr;
    QCheckBox *chkDriverTitle = nullptr;
    QCheckBox *chkEmailOK = nullptr;
    QPushButton *cmdLog = nullptr;
    QPushButton *cmdSelectForFile = nullptr;
    QPushButton *ExcelButt = nullptr;

    // Page 5: label design
    QComboBox *cmbPrinter = nullptr;
    QComboBox *cmbLabelFormat = nullptr;
    QComboBox *cmbLabelStock = nullptr; // the stock a label page takes when the printer names none
    QPushButton *cmdTestLabel = nullptr;
    QLineEdit *txtLabFontSize0 = nullptr;
    QLineEdit *txtLabFontSize3 = nullptr;
    QCheckBox *chkShowBarcode = nullptr;
    QCheckBox *chkSenderDetails = nullptr;

    // Page 6: about
    QPushButton *cmdUpgrade = nullptr;

    // The strip outside the tabs
    QPushButton *cmdSave = nullptr;
    QPushButton *CmdStop = nullptr;
    QLabel *Message1 = nullptr;
    QFrame *ProgressFrame = nullptr;
    QFrame *ProgressFill = nullptr;

    // Every named control, by the name the desk uses.
    QHash<QString, QWidget *> byName;

    // Builds every page into `owner` (which becomes the parent of all).
    void build(QWidget *owner);
    QWidget *find(const QString &name) const;
    // The fill of the progress bar, 0 to 1 of the frame's width.
    void setProgress(double fraction);
    // cmbBoxesFrom's entry "שדה בכותרת:", whose field name txtBoxesFrom holds.
    static constexpr int BoxesFromHeaderField = 3;

private:
    // Controls that count only while their check box (or list) says so are
    // disabled otherwise.
    void followTheirCheckBoxes();
};

} // namespace nv
