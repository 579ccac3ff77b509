#pragma once
// The two grid windows over the shipping log: the carrier table
// (frmEditCarriers) and the documents of the next transfer (frmSelectDocs).

#include "editors/RecordGrid.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;

namespace nv::editors {

// What both grid windows share: a record source, its grid, and writing
// what is pending when the window closes.
class GridWindow : public QDialog {
    Q_OBJECT
public:
    GridWindow(const QString &logPath, UiSeam &ui, QWidget *parent);

    void finish();
    void cmdClose_Click() { accept(); }

    RecordSource DataDocHeaders;
    RecordGridModel *model = nullptr;
    QTableView *VSDocHeaders = nullptr;
    QPushButton *cmdClose = nullptr;

protected:
    // Loads the query and shows the columns; a failure to load is reported.
    void load(const QString &query, const QList<GridColumn> &columns);
    void done(int r) override;
    void showEvent(QShowEvent *event) override;
    void deleteCurrentRow();
    QString logPath_;
    UiSeam &ui_;

private:
    bool finished_ = false;
};

class CarrierEditor : public GridWindow {
    Q_OBJECT
public:
    CarrierEditor(const QString &logPath, UiSeam &ui, QWidget *parent = nullptr);
    static QString query();
    static QList<GridColumn> columns();

    void Form_Load();
    void cmdAddRecord_Click();
    void DelAccountDef_Click();

    QPushButton *cmdAddRecord = nullptr;
    QPushButton *DelAccountDef = nullptr;
};

class DocPicker : public GridWindow {
    Q_OBJECT
public:
    // The carrier is the one the selection filters by (code 0: none, every
    // carrier's documents); the title names it.
    DocPicker(const QString &logPath, const QString &selectWhere, const QString &carrierName, qint16 carrierCode,
              UiSeam &ui, QWidget *parent = nullptr);
    static QString query(const QString &selectWhere);
    static QString title(const QString &carrierName, qint16 carrierCode);
    static QList<GridColumn> columns();

    void Form_Load();
    void cmdDelLine_Click();

    QLabel *Label1 = nullptr;
    QPushButton *cmdDelLine = nullptr;

private:
    QString selectWhere_;
};

} // namespace nv::editors
