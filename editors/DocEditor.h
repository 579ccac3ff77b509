#pragma once
// frmEditDoc: one document of the shipping log as a form of bound fields,
// so the clerk can check and correct what the labels will carry.

#include "editors/RecordSource.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace nv::editors {

class DocEditor : public QDialog {
    Q_OBJECT
public:
    DocEditor(const QString &logPath, const QString &editRef, qint16 editDocType, UiSeam &ui, QWidget *parent = nullptr);

    // The query of the window: the document (or all of the type) by its
    // number, unquoted as the panel hands it over.
    static QString query(const QString &editRef, qint16 editDocType);

    void Form_Load();
    // Writes what is pending and lets go of the log; safe to call twice.
    void finish();

    void chkCODDate_Click();
    void chkCODValue_Click();
    void lblPacksUp_Click();
    void lblPacksDown_Click();
    void lblPacks1_Click();
    void txtPacks_GotFocus();
    void cmdClose_Click();

    // The text of txtField(i), whether a line box or a box of several lines.
    QString fieldText(int i) const;
    void setFieldText(int i, const QString &text);

    RecordSource DataDocHeaders;
    // Line boxes (QLineEdit), but the address (2) and the cargo details (7)
    // take several lines (QPlainTextEdit).
    std::array<QWidget *, 9> txtField{};
    QLineEdit *txtPacks = nullptr;
    QToolButton *lblPacksUp = nullptr;
    QToolButton *lblPacksDown = nullptr;
    QToolButton *lblPacks1 = nullptr;
    QCheckBox *chkUsePlate = nullptr;
    QCheckBox *chkUseCOD = nullptr;
    QCheckBox *chkCODDate = nullptr;
    QLineEdit *txtCODDate = nullptr;
    QCheckBox *chkCODValue = nullptr;
    QLineEdit *txtCODValue = nullptr;
    QPlainTextEdit *txtCODRemark = nullptr;
    QPushButton *cmdClose = nullptr;

    // Escape and the window's own close leave as "אישור" does.
    void reject() override;

protected:
    void done(int r) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFields(QFormLayout *form);
    void buildParcelsAndCashOnDelivery(QFormLayout *form);
    void setTabOrderTopToBottom();
    void caretToStartOfPacks();
    void stepPacks(int delta);
    QString logPath_;
    QString editRef_;
    qint16 editDocType_;
    UiSeam &ui_;
    bool finished_ = false;
};

} // namespace nv::editors
