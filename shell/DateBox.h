#pragma once
// The desk's date picker: dd/MM/yyyy as every other date of the desk reads,
// its digits left to right inside the right-to-left window, typed digits
// filling day, month and year in turn, and a Hebrew calendar
// that starts on Sunday whatever the locale the desk was started in.

#include <QDateEdit>

namespace nv {

class DateBox : public QDateEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
};

} // namespace nv
