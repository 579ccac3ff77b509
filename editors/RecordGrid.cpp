#include "editors/RecordGrid.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

namespace nv::editors {

RecordGridModel::RecordGridModel(RecordSource &source, UiSeam &ui, QObject *parent)
    : QAbstractTableModel(parent), source_(source), ui_(ui)
{
}

void RecordGridModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    columns_ = columns;
    endResetModel();
}

void RecordGridModel::reload()
{
    beginResetModel();
    endResetModel();
}

int RecordGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !source_.isLoaded() ? 0 : source_.rowCount();
}

int RecordGridModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !source_.isLoaded())
        return 0;
    return std::min<int>(int(columns_.size()), source_.Recordset().fieldCount());
}

bool RecordGridModel::isBoolean(int column) const
{
    const db::ColumnInfo c = const_cast<RecordSource &>(source_).Recordset().column(column);
    return c.hasType && c.type == db::FieldType::Boolean;
}

QVariant RecordGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole) {
        const int a = columns_.value(index.column()).alignment;
        // The grid's alignments are absolute: right stays right in a
        // right-to-left window.
        return int(Qt::AlignAbsolute | Qt::AlignVCenter | (a == 1 ? Qt::AlignLeft : Qt::AlignRight));
    }
    db::Recordset &rs = const_cast<RecordSource &>(source_).Recordset();
    const int keep = rs.absolutePosition();
    rs.setAbsolutePosition(index.row());
    const QVariant v = rs.value(index.column());
    if (keep >= 0)
        rs.setAbsolutePosition(keep);
    if (isBoolean(index.column())) {
        if (role == Qt::CheckStateRole)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return shownText(v);
    return {};
}

bool RecordGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    const bool boolean = isBoolean(index.column());
    if ((boolean && role != Qt::CheckStateRole) || (!boolean && role != Qt::EditRole))
        return false;
    db::Recordset &rs = source_.Recordset();
    const QString field = rs.column(index.column()).name;
    source_.moveTo(index.row());
    try {
        rs.edit();
        if (boolean)
            rs.setValue(field, value.toInt() == Qt::Checked);
        else
            rs.setValue(field, value.toString());
        rs.update();
    } catch (const Error &e) {
        // The cell gets its stored value back; nothing of the edit is kept.
        try {
            rs.cancelUpdate();
        } catch (...) {
        }
        ui_.msgBox(e.description(), mb::Critical, QStringLiteral("שגיאה"));
        emit dataChanged(index, index);
        return false;
    }
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

Qt::ItemFlags RecordGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    f |= isBoolean(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columns_.value(section).caption;
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

int twipsToPixels(int twips, const QWidget *on)
{
    const int dpi = on ? on->logicalDpiX() : 96;
    return (twips * dpi + 720) / 1440;
}

void attachGrid(QTableView *view, RecordGridModel *model, RecordSource &source, const QList<GridColumn> &columns)
{
    model->setColumns(columns);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int i = 0; i < columns.size(); ++i)
        view->setColumnWidth(i, twipsToPixels(columns[i].widthTwips, view));
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [&source](const QModelIndex &current) {
                         if (current.isValid())
                             source.moveTo(current.row());
                     });
}

} // namespace nv::editors
