#pragma once
// frmLogon: where the clerk enters the ERP server, login and company, lists
// the companies of the server, tests the values and saves them.

#include "common/UiSeam.h"

#include <QDialog>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nv {
class SettingsStore;
}

namespace nv::sbo {

// The control's five connection values, shared with the window.
struct ConnValues {
    QString server, user, password, database;
    qint16 type = 1;
};

class LogonWindow : public QDialog {
    Q_OBJECT
public:
    LogonWindow(ConnValues &values, SettingsStore &settings, UiSeam &ui, QWidget *parent = nullptr);

    void Form_Load();
    void cmdRefresh_Click() { FillDBCombo(); }
    void cmbDataBase_Click();
    void CmdCheck_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void FillDBCombo();
    void SetGetRegConnParams(quint8 action, const QString &regApp, const QString &regSection);

    QGroupBox *fraStep3 = nullptr;
    std::array<QLabel *, 4> lblStep3{};
    QLineEdit *txtConnServer = nullptr;
    QLineEdit *txtConnUID = nullptr;
    QLineEdit *txtConnPWD = nullptr;
    QLineEdit *txtConnDatabase = nullptr;
    QComboBox *cmbDataBase = nullptr;
    QPushButton *cmdRefresh = nullptr;
    QPushButton *CmdCheck = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QLabel *LblMsg = nullptr;

private:
    ConnValues &values_;
    SettingsStore &settings_;
    UiSeam &ui_;
};

} // namespace nv::sbo
