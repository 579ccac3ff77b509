#pragma once
// The record source of the record windows: one updatable record set over
// the shipping log, a current row, and the widgets bound to its fields. A
// bound widget shows its field of the current row; what the clerk (or a
// rule) changes in it is written to that row when the row changes, when
// updateRecord() is called and when the window closes.

#include "common/UiSeam.h"
#include "platform/LocalDb.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class QWidget;

namespace nv::editors {

class RecordSource : public QObject {
    Q_OBJECT
public:
    explicit RecordSource(UiSeam &ui, QObject *parent = nullptr);
    ~RecordSource() override;

    QString DatabaseName;  // full path of the log
    QString RecordSource_; // the query text
    // Opens the file and runs the query as an updatable record set; the
    // first row becomes current. Throws on failure.
    void Refresh();
    bool isLoaded() const;
    db::Recordset &Recordset();

    // Binds a line edit, plain text edit or check box to a field.
    void bind(QWidget *widget, const QString &field);
    // The widget's shown value differs from the row's.
    bool isDirty(QWidget *widget) const;
    void markClean(QWidget *widget);

    // Writes the pending changes of the bound widgets to the current row.
    // A value the field cannot hold is reported, the row keeps its stored
    // value and the widgets show it again; false then.
    bool UpdateRecord();
    void moveTo(int row);
    int currentRow() const;
    int rowCount() const;
    // Shows the current row's values in the bound widgets.
    void showCurrent();
    void close();

signals:
    void rowChanged(int row);

private:
    struct Binding {
        QWidget *widget;
        QString field;
        bool dirty = false;
        QVariant shown; // what the widget showed of the row
    };
    void setShown(Binding &b, const QVariant &value);
    QVariant shownValue(const Binding &b) const;
    bool changed(const Binding &b) const;
    Binding *bindingOf(QWidget *w);
    const Binding *bindingOf(QWidget *w) const;

    UiSeam &ui_;
    std::unique_ptr<db::Database> db_;
    std::unique_ptr<db::Recordset> rs_;
    QList<Binding> bindings_;
    bool showing_ = false;
};

// The text a field value shows in a box: whole numbers without decimals,
// dates as dd/mm/yyyy, Null and the import's "?" placeholder as empty.
QString shownText(const QVariant &v);
// The "?" the import writes into free-text fields it found empty.
bool isPlaceholder(const QVariant &v);

} // namespace nv::editors
