/*
 * Reads and writes one widget, held as w_, as text in three views chosen by ObjType: its text, its
 * list index or its value, plus a separate form used by command-line scripts. Each accessor tries
 * qobject_cast against widget kinds in a fixed order and throws err::InvalidPropertyValue through
 * invalidValue when no kind fits. A null w_ matches no kind and so always throws. get and set
 * dispatch the three views, while cliValue and setCliValue use ISO dates, lower-case radio text
 * and list indexes.
 */
#include "shell/ControlRef.h"

#include "common/Error.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace nv {

namespace {

// The day-first pattern is used by the text and value views. setValueText also accepts days and
// months written without leading zeros.
const QString ShortDate = QStringLiteral("dd/MM/yyyy");

// The message names the widget by its objectName, which is empty when w_ is null.
[[noreturn]] void invalidValue(const QString &what)
{
    throw Error(err::InvalidPropertyValue, QStringLiteral("Invalid property value (%1)").arg(what));
}

// Whole numbers parse directly. Other text falls back to a double that is truncated toward zero,
// so "2.9" gives 2 and "-1.5" gives -1. A value outside int range, or text that is not a number,
// returns false.
bool readInt(const QString &s, int &out)
{
    bool ok = false;
    const QString t = s.trimmed();
    out = t.toInt(&ok);
    if (!ok) {
        const double d = t.toDouble(&ok);
        if (ok && d >= -2147483648.0 && d <= 2147483647.0)
            out = static_cast<int>(d);
        else
            ok = false;
    }
    return ok;
}

} // namespace

QString ControlRef::name() const { return w_ ? w_->objectName() : QString(); }

bool ControlRef::isDatePicker() const { return qobject_cast<QDateEdit *>(w_) != nullptr; }
bool ControlRef::isCheckBox() const { return qobject_cast<QCheckBox *>(w_) != nullptr; }
bool ControlRef::isList() const { return qobject_cast<QComboBox *>(w_) != nullptr; }

// QCheckBox and QRadioButton are QAbstractButtons, so the text view returns their caption rather
// than their state.
QString ControlRef::text() const
{
    if (auto *e = qobject_cast<QLineEdit *>(w_))
        return e->text();
    if (auto *e = qobject_cast<QPlainTextEdit *>(w_))
        return e->toPlainText();
    if (auto *c = qobject_cast<QComboBox *>(w_))
        return c->currentText();
    if (auto *l = qobject_cast<QLabel *>(w_))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w_))
        return b->text();
    if (auto *d = qobject_cast<QDateEdit *>(w_))
        return d->date().toString(ShortDate);
    invalidValue(name());
}

// There is no branch for buttons or date pickers, so setting their text throws.
void ControlRef::setText(const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(w_))
        return e->setText(text);
    if (auto *e = qobject_cast<QPlainTextEdit *>(w_))
        return e->setPlainText(text);
    if (auto *l = qobject_cast<QLabel *>(w_))
        return l->setText(text);
    if (auto *c = qobject_cast<QComboBox *>(w_)) {
        // A drop-down list only takes a text that is one of its entries.
        const int i = c->findText(text);
        // An empty text not found in the list selects index -1 and clears the selection instead of
        // throwing.
        if (i < 0 && !text.isEmpty())
            invalidValue(name());
        return c->setCurrentIndex(i);
    }
    invalidValue(name());
}

int ControlRef::listIndex() const
{
    if (auto *c = qobject_cast<QComboBox *>(w_))
        return c->currentIndex();
    invalidValue(name());
}

int ControlRef::listCount() const
{
    if (auto *c = qobject_cast<QComboBox *>(w_))
        return c->count();
    invalidValue(name());
}

// -1 is allowed and clears the selection, so a three-entry list accepts -1 through 2.
void ControlRef::setListIndex(int index)
{
    auto *c = qobject_cast<QComboBox *>(w_);
    if (!c || index < -1 || index >= c->count())
        invalidValue(name());
    c->setCurrentIndex(index);
}

QString ControlRef::valueText() const
{
    if (auto *c = qobject_cast<QCheckBox *>(w_))
        return QString::number(c->checkState() == Qt::Checked ? 1 : c->checkState() == Qt::PartiallyChecked ? 2 : 0);
    if (auto *r = qobject_cast<QRadioButton *>(w_))
        return r->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
    if (auto *d = qobject_cast<QDateEdit *>(w_))
        return d->date().toString(ShortDate);
    invalidValue(name());
}

void ControlRef::setValueText(const QString &value)
{
    // readInt lets "1.0" through, so it checks the box. A value from 0 to 2 maps to unchecked,
    // checked or grey, and anything else throws.
    if (auto *c = qobject_cast<QCheckBox *>(w_)) {
        int v = 0;
        if (!readInt(value, v) || v < 0 || v > 2)
            invalidValue(name());
        c->setCheckState(v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        return;
    }
    if (auto *r = qobject_cast<QRadioButton *>(w_)) {
        const QString t = value.trimmed().toLower();
        // "-1" is also accepted as checked.
        if (t == QLatin1String("true") || t == QLatin1String("-1") || t == QLatin1String("1"))
            r->setChecked(true);
        else if (t == QLatin1String("false") || t == QLatin1String("0"))
            r->setChecked(false);
        else
            invalidValue(name());
        return;
    }
    if (auto *d = qobject_cast<QDateEdit *>(w_)) {
        const QDate date = QDate::fromString(value.trimmed(), ShortDate);
        const QDate loose = date.isValid() ? date : QDate::fromString(value.trimmed(), QStringLiteral("d/M/yyyy"));
        // A date outside the picker's minimum and maximum throws rather than being clamped.
        if (!loose.isValid() || loose < d->minimumDate() || loose > d->maximumDate())
            invalidValue(name());
        d->setDate(loose);
        return;
    }
    invalidValue(name());
}

QString ControlRef::get(ObjType type) const
{
    switch (type) {
    case ObjType::Text: return text();
    case ObjType::ListIndex: return QString::number(listIndex());
    case ObjType::Value: return valueText();
    }
    // This is reached only for a type value outside the three enumerators.
    return QString();
}

void ControlRef::set(ObjType type, const QString &value)
{
    switch (type) {
    case ObjType::Text:
        setText(value);
        return;
    case ObjType::ListIndex: {
        int i = 0;
        if (!readInt(value, i))
            invalidValue(name());
        setListIndex(i);
        return;
    }
    case ObjType::Value:
        setValueText(value);
        return;
    }
}

QString ControlRef::cliValue() const
{
    // Checkboxes and radios are tested before QAbstractButton, so only plain command buttons
    // report "enabled" or "disabled".
    if (qobject_cast<QCheckBox *>(w_))
        return valueText();
    if (auto *r = qobject_cast<QRadioButton *>(w_))
        return r->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
    if (qobject_cast<QComboBox *>(w_))
        return QString::number(listIndex());
    if (auto *d = qobject_cast<QDateEdit *>(w_))
        return d->date().toString(Qt::ISODate);
    // A command button has no value; what a script needs of it is whether
    // the clerk can press it.
    if (qobject_cast<QAbstractButton *>(w_))
        return w_->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled");
    return text();
}

// A drop-down list takes an index here, not an entry's text. A plain command button falls through
// to setText, which throws, so its enabled state cannot be set this way.
void ControlRef::setCliValue(const QString &value)
{
    if (qobject_cast<QCheckBox *>(w_) || qobject_cast<QRadioButton *>(w_))
        return setValueText(value);
    if (qobject_cast<QComboBox *>(w_))
        return set(ObjType::ListIndex, value);
    if (auto *d = qobject_cast<QDateEdit *>(w_)) {
        const QDate date = QDate::fromString(value.trimmed(), Qt::ISODate);
        if (!date.isValid())
            invalidValue(name());
        d->setDate(date);
        return;
    }
    setText(value);
}

} // namespace nv
