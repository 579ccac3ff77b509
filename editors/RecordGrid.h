#pragma once
// The data-bound grid of the record windows: a table model over the record
// source's record set, one column per field of its query, edits written to
// the row as each cell is committed.

#include "editors/RecordSource.h"

#include <QAbstractTableModel>
#include <QList>

class QTableView;

namespace nv::editors {

struct GridColumn {
    QString caption;
    int widthTwips = 1000;
    int alignment = 7; // 7: right, vertically centred; 1: left, vertically centred
};

class RecordGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    RecordGridModel(RecordSource &source, UiSeam &ui, QObject *parent = nullptr);

    void setColumns(const QList<GridColumn> &columns);
    // The record set changed under the model (rows added or deleted).
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool isBoolean(int column) const;
    RecordSource &source_;
    UiSeam &ui_;
    QList<GridColumn> columns_;
};

// Widths are given in twips (1/1440 inch); the screen decides the pixels.
int twipsToPixels(int twips, const QWidget *on);
// Applies the columns' widths to a view over the model; keeps the view's
// current row and the record source's current row the same.
void attachGrid(QTableView *view, RecordGridModel *model, RecordSource &source, const QList<GridColumn> &columns);

} // namespace nv::editors
