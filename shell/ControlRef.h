#pragma once
// One panel control as the settings routines and the headless host see it:
// its Text, its ListIndex and its Value, each as text, whatever widget stands
// behind it. A value the control cannot take is error 380, which ends a
// settings run at that row.

#include <QString>

class QWidget;

namespace nv {

enum class ObjType { Text = 1, ListIndex = 2, Value = 3 };

class ControlRef {
public:
    ControlRef() = default;
    explicit ControlRef(QWidget *w) : w_(w) {}
    QWidget *widget() const { return w_; }
    bool isNull() const { return w_ == nullptr; }
    QString name() const;

    QString text() const;
    void setText(const QString &text);
    int listIndex() const;
    int listCount() const;
    void setListIndex(int index);
    // Check box "0", "1" or "2"; option button "True"/"False"; date picker
    // its date in the short date form dd/mm/yyyy.
    QString valueText() const;
    void setValueText(const QString &value);

    // By object type, as the settings routines move values.
    QString get(ObjType type) const;
    void set(ObjType type, const QString &value);

    // The headless host's forms: text boxes their text, check boxes 0/1/2,
    // option buttons true/false, combo boxes the list index, date pickers
    // yyyy-mm-dd, labels their caption.
    QString cliValue() const;
    void setCliValue(const QString &value);

    bool isDatePicker() const;
    bool isCheckBox() const;
    bool isList() const;

private:
    QWidget *w_ = nullptr;
};

} // namespace nv
