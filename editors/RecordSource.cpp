/*
 * Keeps one dynaset record set over the log and a list of bound widgets in step with its current
 * row. Refresh opens the file, runs the query and shows the current row. moveTo writes pending
 * edits through UpdateRecord, moves, then shows the new row; close writes once more and releases
 * everything. Each binding remembers what it showed, and only bindings that are dirty and now
 * differ from it are written, so untouched fields keep their stored values.
 */
#include "editors/RecordSource.h"

#include "common/ClerkText.h"
#include "common/FieldHelpers.h"
#include "common/Titles.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace nv::editors {

QString shownText(const QVariant &v)
{
    // Checked before the type, so the "?" placeholder shows as empty text.
    if (isPlaceholder(v))
        return QString();
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        // A stamp at midnight shows only its day; any other time adds HH:mm:ss.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    return FieldText(v);
}

bool isPlaceholder(const QVariant &v)
{
    // Only a string exactly "?" counts; "? " or a non-string does not.
    return v.typeId() == QMetaType::QString && v.toString() == QStringLiteral("?");
}

RecordSource::RecordSource(UiSeam &ui, QObject *parent) : QObject(parent), ui_(ui) {}

RecordSource::~RecordSource() = default;

void RecordSource::Refresh()
{
    // Released before reopening, so a failed open leaves nothing loaded and isLoaded() false.
    rs_.reset();
    db_ = std::make_unique<db::Database>(db::Database::open(DatabaseName));
    rs_ = std::make_unique<db::Recordset>(db_->openRecordset(RecordSource_, db::RecordsetType::Dynaset));
    showCurrent();
}

bool RecordSource::isLoaded() const { return rs_ && rs_->isOpen(); }

db::Recordset &RecordSource::Recordset()
{
    if (!rs_)
        throw Error(err::NoCurrentRecord, QStringLiteral("No current record."));
    return *rs_;
}

void RecordSource::bind(QWidget *widget, const QString &field)
{
    bindings_.append({widget, field, false, QVariant()});
    // Finds the binding by widget when the signal fires rather than holding a Binding pointer,
    // because appending to bindings_ can move its elements.
    auto markDirty = [this, widget] {
        // showing_ keeps showCurrent's own filling of the widgets from counting as an edit.
        if (!showing_)
            if (Binding *b = bindingOf(widget))
                b->dirty = true;
    };
    if (auto *e = qobject_cast<QLineEdit *>(widget))
        connect(e, &QLineEdit::textChanged, this, markDirty);
    else if (auto *e = qobject_cast<QPlainTextEdit *>(widget))
        connect(e, &QPlainTextEdit::textChanged, this, markDirty);
    else if (auto *c = qobject_cast<QCheckBox *>(widget))
        connect(c, &QCheckBox::stateChanged, this, markDirty);
}

RecordSource::Binding *RecordSource::bindingOf(QWidget *w)
{
    for (Binding &b : bindings_)
        if (b.widget == w)
            return &b;
    return nullptr;
}

const RecordSource::Binding *RecordSource::bindingOf(QWidget *w) const
{
    for (const Binding &b : bindings_)
        if (b.widget == w)
            return &b;
    return nullptr;
}

bool RecordSource::isDirty(QWidget *widget) const
{
    const Binding *b = bindingOf(widget);
    return b && b->dirty;
}

void RecordSource::markClean(QWidget *widget)
{
    if (Binding *b = bindingOf(widget))
        b->dirty = false;
}

void RecordSource::setShown(Binding &b, const QVariant &value)
{
    if (auto *e = qobject_cast<QLineEdit *>(b.widget))
        e->setText(shownText(value));
    else if (auto *e = qobject_cast<QPlainTextEdit *>(b.widget))
        e->setPlainText(shownText(value));
    else if (auto *c = qobject_cast<QCheckBox *>(b.widget))
        c->setChecked(value.toBool());
    b.dirty = false;
    // Read back from the widget, so later comparisons use the widget's form of the value (text, or
    // CR LF line breaks).
    b.shown = shownValue(b);
}

bool RecordSource::changed(const Binding &b) const
{
    // A box back at what it showed (tabbed through, typed and undone, a
    // placeholder left empty) keeps the row's value exactly as stored.
    return b.dirty && shownValue(b) != b.shown;
}

QVariant RecordSource::shownValue(const Binding &b) const
{
    if (auto *e = qobject_cast<QLineEdit *>(b.widget))
        return e->text();
    if (auto *e = qobject_cast<QPlainTextEdit *>(b.widget)) {
        // The log keeps CR LF between lines, as the import writes them.
        QString t = e->toPlainText();
        // Collapsing first keeps existing CR LF from becoming CR CR LF: "a\r\nb\nc" becomes
        // "a\nb\nc", then "a\r\nb\r\nc".
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        return t;
    }
    if (auto *c = qobject_cast<QCheckBox *>(b.widget))
        return c->isChecked();
    return QVariant();
}

void RecordSource::showCurrent()
{
    showing_ = true;
    // Off a row, every bound widget is cleared or unchecked.
    const bool onRow = rs_ && rs_->isOpen() && !rs_->eof() && !rs_->bof();
    for (Binding &b : bindings_)
        setShown(b, onRow ? rs_->value(b.field) : QVariant());
    showing_ = false;
}

bool RecordSource::UpdateRecord()
{
    // With no current row there is nothing to write, which counts as success.
    if (!rs_ || rs_->eof() || rs_->bof())
        return true;
    bool any = false;
    for (const Binding &b : bindings_)
        any = any || changed(b);
    if (!any) {
        // Nothing differs, so dirty flags are reset and later checks start fresh.
        for (Binding &b : bindings_)
            b.dirty = false;
        return true;
    }
    try {
        rs_->edit();
        for (const Binding &b : bindings_)
            if (changed(b))
                rs_->setValue(b.field, shownValue(b));
        rs_->update();
        // The written values become the new baseline for changed().
        for (Binding &b : bindings_) {
            b.dirty = false;
            b.shown = shownValue(b);
        }
        return true;
    } catch (const Error &e) {
        // Nothing is half written: the row keeps what it had and the boxes
        // show that again.
        try {
            rs_->cancelUpdate();
        } catch (...) {
        }
        ui_.msgBox(clerkText(failure::LogWrite, e), mb::Critical, title::Error);
        // Puts the stored values back into the widgets after the cancel.
        showCurrent();
        return false;
    }
}

void RecordSource::moveTo(int row)
{
    // Staying on the same row writes nothing and emits no signal.
    if (!rs_ || row == currentRow())
        return;
    // The result is not checked; after a failed write the widgets already show the stored values
    // again, and the move goes on.
    UpdateRecord();
    rs_->setAbsolutePosition(row);
    showCurrent();
    emit rowChanged(row);
}

int RecordSource::currentRow() const { return rs_ ? rs_->absolutePosition() : -1; }

int RecordSource::rowCount() const { return rs_ ? rs_->recordCount() : 0; }

void RecordSource::close()
{
    // Pending edits are written before the record set, then its database, are released.
    if (rs_)
        UpdateRecord();
    rs_.reset();
    db_.reset();
}

} // namespace nv::editors
