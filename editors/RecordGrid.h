#pragma once
// The data-bound grid of the record windows: a table model over the record
// source's record set, one column per field of its query, edits written to
// the row as each cell is committed.

#include "editors/RecordSource.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStyledItemDelegate>

class QTableView;

namespace nv::editors {

struct GridColumn {
    QString caption;
    int widthTwips = 1000;
    int alignment = 7; // 7: right, vertically centred; 1: left, vertically centred
    // The left-aligned columns hold folders and e-mail addresses, which
    // read left to right even in a Hebrew window.
    bool leftToRight() const { return alignment == 1; }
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
    QVariant valueAt(const QModelIndex &index) const;
    RecordSource &source_;
    UiSeam &ui_;
    QList<GridColumn> columns_;
};

// Draws and edits the cells of left-to-right columns left to right, so a
// folder ("c:\") or an address keeps its order, and cut at its end
// ("…" at the right) when it does not fit.
class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridCellDelegate(const QList<GridColumn> &columns, QObject *parent);
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool leftToRight(const QModelIndex &index) const;
    QList<GridColumn> columns_;
};

// Widths are given in twips (1/1440 inch); the screen decides the pixels.
int twipsToPixels(int twips, const QWidget *on);
// The columns' pixel widths for a view `available` pixels wide: the given
// widths, stretched in their proportions when the view is wider.
QList<int> fittedWidths(const QList<GridColumn> &columns, int available, const QWidget *on);
// Keeps a record window inside the screen's working area, title bar and
// all, so its buttons are never below the screen's edge.
void fitOnScreen(QWidget *window);
// Applies the columns' widths to a view over the model, stretched to the
// view's width as it changes; keeps the view's current row and the record
// source's current row the same.
void attachGrid(QTableView *view, RecordGridModel *model, RecordSource &source, const QList<GridColumn> &columns);

} // namespace nv::editors
