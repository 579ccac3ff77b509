#include "editors/RecordGrid.h"

#include "common/Titles.h"

#include <QDateTime>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>

#include <algorithm>

namespace nv::editors {

namespace {

// A grid cell shows a date as its day: the time a stamp carries is not what
// the clerk reviews.
QString cellText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy"));
    return shownText(v);
}

} // namespace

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
    const QVariant v = valueAt(index);
    if (isBoolean(index.column())) {
        if (role == Qt::CheckStateRole)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cellText(v);
    return {};
}

QVariant RecordGridModel::valueAt(const QModelIndex &index) const
{
    db::Recordset &rs = const_cast<RecordSource &>(source_).Recordset();
    const int keep = rs.absolutePosition();
    rs.setAbsolutePosition(index.row());
    const QVariant v = rs.value(index.column());
    if (keep >= 0)
        rs.setAbsolutePosition(keep);
    return v;
}

bool RecordGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    const bool boolean = isBoolean(index.column());
    if ((boolean && role != Qt::CheckStateRole) || (!boolean && role != Qt::EditRole))
        return false;
    // A cell left as it showed is not written: a "?" placeholder stays, a
    // stamp keeps the time the cell does not show.
    if (!boolean && value.toString() == data(index, Qt::EditRole).toString())
        return true;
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
        ui_.msgBox(e.description(), mb::Critical, title::Error);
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

GridCellDelegate::GridCellDelegate(const QList<GridColumn> &columns, QObject *parent)
    : QStyledItemDelegate(parent), columns_(columns)
{
}

bool GridCellDelegate::leftToRight(const QModelIndex &index) const
{
    return index.column() < columns_.size() && columns_[index.column()].leftToRight();
}

void GridCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!leftToRight(index))
        return;
    option->direction = Qt::LeftToRight;
    option->textElideMode = Qt::ElideRight;
    option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
}

QWidget *GridCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor && leftToRight(index))
        editor->setLayoutDirection(Qt::LeftToRight);
    return editor;
}

int twipsToPixels(int twips, const QWidget *on)
{
    const int dpi = on ? on->logicalDpiX() : 96;
    return (twips * dpi + 720) / 1440;
}

QList<int> fittedWidths(const QList<GridColumn> &columns, int available, const QWidget *on)
{
    QList<int> widths;
    int pixels = 0;
    qint64 twips = 0;
    for (const GridColumn &c : columns) {
        widths << twipsToPixels(c.widthTwips, on);
        pixels += widths.back();
        twips += c.widthTwips;
    }
    if (twips <= 0 || available <= pixels)
        return widths;
    int given = 0;
    for (int i = 0; i + 1 < widths.size(); ++i) {
        widths[i] = int(columns[i].widthTwips * available / twips);
        given += widths[i];
    }
    widths.back() = available - given; // the rounding's remainder, so the row ends at the edge
    return widths;
}

namespace {

// Stretches the grid's columns to its width whenever the width changes.
class ColumnFitter : public QObject {
public:
    ColumnFitter(QTableView *view, const QList<GridColumn> &columns)
        : QObject(view), view_(view), viewport_(view->viewport()), columns_(columns)
    {
        viewport_->installEventFilter(this);
        fit();
    }
    // Events still reach the filter while the grid is being destroyed, when
    // asking the view for its viewport is no longer allowed: the viewport is
    // compared as the pointer it was.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == viewport_ && event->type() == QEvent::Resize)
            fit();
        return false;
    }

private:
    void fit()
    {
        const QList<int> widths = fittedWidths(columns_, viewport_->width(), view_);
        for (int i = 0; i < widths.size(); ++i)
            view_->setColumnWidth(i, widths[i]);
    }
    QTableView *view_;
    QWidget *viewport_;
    QList<GridColumn> columns_;
};

// The room a window manager's frame takes around a window: what it is
// once the window is framed, a title bar and borders of this size before.
QMargins frameOf(const QWidget *window)
{
    const QRect inner = window->geometry(), outer = window->frameGeometry();
    const QMargins known(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    return known.isNull() ? QMargins(8, 32, 8, 8) : known;
}

// The row numbers: centred in a column wide enough for a few digits, under
// a corner drawn apart, so the first heading reads as its own column's.
void setUpRowNumbers(QTableView *view)
{
    QHeaderView *numbers = view->verticalHeader();
    numbers->setDefaultAlignment(Qt::AlignCenter);
    numbers->setMinimumWidth(view->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8);
    for (QWidget *child : view->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (qstrcmp(child->metaObject()->className(), "QTableCornerButton") == 0)
            child->setStyleSheet(QStringLiteral("QTableCornerButton::section { background: palette(button);"
                                                " border: 1px solid palette(mid); }"));
}

} // namespace

void fitOnScreen(QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    const QSize room = area.size().shrunkBy(frame);
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room));
    // pos() and move() place the frame's corner.
    QRect framed(window->pos(), window->size().grownBy(frame));
    if (area.contains(framed))
        return;
    framed.moveLeft(std::max(area.left(), std::min(framed.left(), area.right() + 1 - framed.width())));
    framed.moveTop(std::max(area.top(), std::min(framed.top(), area.bottom() + 1 - framed.height())));
    window->move(framed.topLeft());
}

void attachGrid(QTableView *view, RecordGridModel *model, RecordSource &source, const QList<GridColumn> &columns)
{
    model->setColumns(columns);
    view->setModel(model);
    view->setItemDelegate(new GridCellDelegate(columns, view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    setUpRowNumbers(view);
    new ColumnFitter(view, columns);
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [&source](const QModelIndex &current) {
                         if (current.isValid())
                             source.moveTo(current.row());
                     });
}

} // namespace nv::editors
