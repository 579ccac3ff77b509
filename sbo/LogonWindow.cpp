/*
 * A dialog that edits the ERP connection values shared through ConnValues. Form_Load copies them
 * into four text boxes. Check opens a test query for each company, and Refresh fills the company
 * list from the server's sbo-common database. OK writes the boxes back into ConnValues and saves
 * them to the settings store under NVSHIP/Params before closing, so ConnValues changes only on OK.
 */
#include "sbo/LogonWindow.h"

#include "common/ClerkText.h"
#include "common/Titles.h"
#include "platform/ErpDb.h"
#include "platform/SettingsStore.h"
#include "sbo/ConnString.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nv::sbo {

namespace {

QLineEdit *box(QWidget *owner, const char *name)
{
    auto *e = new QLineEdit(owner);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(220);
    return e;
}

QPushButton *button(QWidget *owner, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, owner);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
} // namespace

// Only builds the widgets and their connections; the shown values come from Form_Load.
LogonWindow::LogonWindow(ConnValues &values, SettingsStore &settings, UiSeam &ui, QWidget *parent)
    : QDialog(parent), values_(values), settings_(settings), ui_(ui)
{
    setWindowTitle(QStringLiteral("Connect to SAP Business One"));
    setObjectName(QStringLiteral("frmLogon"));
    setLayoutDirection(Qt::RightToLeft);
    setFont(QFont(QStringLiteral("Arial"), 10));

    fraStep3 = new QGroupBox(QStringLiteral("ערכי התחברות"), this);
    fraStep3->setObjectName(QStringLiteral("fraStep3"));
    auto *grid = new QGridLayout(fraStep3);
    const QString captions[] = {QStringLiteral("שרת נתונים:"), QStringLiteral("משתמש:"), QStringLiteral("סיסמה:"),
                                QStringLiteral("בסיס נתונים:")};
    txtConnServer = box(fraStep3, "txtConnServer");
    txtConnUID = box(fraStep3, "txtConnUID");
    txtConnPWD = box(fraStep3, "txtConnPWD");
    txtConnPWD->setEchoMode(QLineEdit::Password);
    txtConnPWD->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    txtConnDatabase = box(fraStep3, "txtConnDatabase");
    QLineEdit *boxes[] = {txtConnServer, txtConnUID, txtConnPWD, txtConnDatabase};
    // captions and boxes share indexes, so label i and box i sit on grid row i; row 4 below takes
    // the company list.
    for (int i = 0; i < 4; ++i) {
        lblStep3[i] = new QLabel(captions[i], fraStep3);
        lblStep3[i]->setObjectName(QStringLiteral("lblStep3(%1)").arg(i));
        grid->addWidget(lblStep3[i], i, 0);
        grid->addWidget(boxes[i], i, 1);
    }
    cmbDataBase = new QComboBox(fraStep3);
    cmbDataBase->setObjectName(QStringLiteral("cmbDataBase"));
    cmdRefresh = button(fraStep3, "cmdRefresh", QStringLiteral("סריקה"));
    cmdRefresh->setToolTip(QStringLiteral("סרוק רשימת בסיסי נתונים לבחירה"));
    grid->addWidget(cmbDataBase, 4, 1);
    grid->addWidget(cmdRefresh, 4, 0);

    CmdCheck = button(this, "CmdCheck", QStringLiteral("בדיקה"));
    cmdOK = button(this, "cmdOK", QStringLiteral("אישור"));
    cmdCancel = button(this, "cmdCancel", QStringLiteral("ביטול"));
    LblMsg = new QLabel(this);
    LblMsg->setObjectName(QStringLiteral("LblMsg"));
    LblMsg->setText(QStringLiteral("מומלץ לבצע בדיקה לאחר שינוי ערכי ההתחברות!"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CmdCheck);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(fraStep3);
    outer->addWidget(LblMsg);
    outer->addLayout(buttons);

    // Each signal just calls the matching handler, so the handlers can also be called directly.
    connect(cmdRefresh, &QPushButton::clicked, this, [this] { cmdRefresh_Click(); });
    connect(cmbDataBase, &QComboBox::activated, this, [this] { cmbDataBase_Click(); });
    connect(CmdCheck, &QPushButton::clicked, this, [this] { CmdCheck_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void LogonWindow::Form_Load()
{
    txtConnServer->setText(values_.server);
    txtConnUID->setText(values_.user);
    txtConnPWD->setText(values_.password);
    txtConnDatabase->setText(values_.database);
    // The company list is emptied, so it fills again only through Refresh.
    cmbDataBase->clear();
}

void LogonWindow::cmbDataBase_Click()
{
    // An index of -1 (an empty list) leaves the database box as typed.
    if (cmbDataBase->currentIndex() >= 0)
        txtConnDatabase->setText(cmbDataBase->currentText());
}

void LogonWindow::CmdCheck_Click()
{
    LblMsg->setText(QStringLiteral("בודק התחברות..."));
    const QString trimmed = txtConnDatabase->text().trimmed();
    // Several companies can be typed, separated by ";", and each is tested in turn; an empty box
    // still gives one test with no database name.
    const QStringList names = trimmed.isEmpty() ? QStringList{QString()} : trimmed.split(QLatin1Char(';'));
    try {
        for (const QString &name : names) {
            // Type 2 is asked for, but BuildConnString turns it into 3 when the user box is empty;
            // being a local copy, it leaves ConnValues.type untouched.
            qint16 type = 2;
            const QString conn = BuildConnString(txtConnServer->text(), txtConnUID->text(), txtConnPWD->text(), name, type);
            // The first failure stops the loop and jumps to the catch, so any later companies go
            // untested.
            erp::Recordset r = erp::openQuery(QStringLiteral("SELECT * FROM OCRD"), conn);
            r.close();
        }
        LblMsg->setText(QStringLiteral("הבדיקה הסתיימה בהצלחה"));
    } catch (const Error &e) {
        LblMsg->setText(QStringLiteral("הבדיקה לא הסתיימה בהצלחה"));
        ui_.msgBox(clerkText(failure::ErpLogon, e), mb::Critical, title::Fault);
    }
}

void LogonWindow::FillDBCombo()
{
    cmbDataBase->clear();
    try {
        qint16 type = 2;
        // The list is read from the sbo-common database, not from the company in the box, with
        // Timeouts{10, 10}.
        const QString conn = BuildConnString(txtConnServer->text(), txtConnUID->text(), txtConnPWD->text(),
                                             QStringLiteral("sbo-common"), type);
        erp::Connection c = erp::Connection::open(conn, erp::Timeouts{10, 10});
        erp::Recordset r = c.query(QStringLiteral("SELECT dbName, cmpName") + QStringLiteral(" FROM SRGC") +
                                   QStringLiteral(" ORDER BY dbName"));
        for (; !r.eof(); r.moveNext())
            cmbDataBase->addItem(r.value(QStringLiteral("DBName")).toString());
        r.close();
    } catch (const Error &e) {
        ui_.msgBox(clerkText(failure::ErpCompanies, e), mb::Critical, title::Fault);
    }
    // Also reached after a failure, with whatever names were added before it.
    if (cmbDataBase->count() > 0) {
        // The list shows the first company; the text box keeps the clerk's text.
        const QString typed = txtConnDatabase->text();
        cmbDataBase->setCurrentIndex(0);
        // cmbDataBase_Click copies the selection into the box, and restoring `typed` straight
        // after undoes that, so only the list's selection moves.
        cmbDataBase_Click();
        txtConnDatabase->setText(typed);
    }
}

// action 1 saves the four boxes, 2 loads them with the defaults below, and any other value does
// nothing.
void LogonWindow::SetGetRegConnParams(quint8 action, const QString &regApp, const QString &regSection)
{
    const std::pair<QLineEdit *, const char *> rows[] = {
        {txtConnServer, "ConnServer"}, {txtConnUID, "ConnUID"}, {txtConnPWD, "ConnPWD"}, {txtConnDatabase, "ConnDataBase"}};
    const QString defaults[] = {QStringLiteral("server"), QString(), QString(), QStringLiteral("norvak02")};
    for (int i = 0; i < 4; ++i) {
        try {
            const QString key = QString::fromLatin1(rows[i].second);
            if (action == 1)
                settings_.save(regApp, regSection, key, rows[i].first->text());
            else if (action == 2)
                rows[i].first->setText(settings_.getSetting(regApp, regSection, key, defaults[i]));
        } catch (...) {
            // Each value is saved on its own; one that fails does not keep the others.
        }
    }
}

void LogonWindow::cmdOK_Click()
{
    // ConnValues is updated before saving, and SetGetRegConnParams swallows save failures, so the
    // dialog is accepted either way.
    values_.server = txtConnServer->text();
    values_.user = txtConnUID->text();
    values_.password = txtConnPWD->text();
    values_.database = txtConnDatabase->text();
    SetGetRegConnParams(1, QStringLiteral("NVSHIP"), QStringLiteral("Params"));
    accept();
}

// Closes without touching ConnValues or the settings.
void LogonWindow::cmdCancel_Click() { reject(); }

} // namespace nv::sbo
