#include "shell/DateBox.h"

#include "common/Dates.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLocale>
#include <QTextCharFormat>

namespace nv {

namespace {

const QLocale Hebrew(QLocale::Hebrew, QLocale::Israel);

QCalendarWidget *hebrewCalendar(QWidget *owner)
{
    auto *c = new QCalendarWidget(owner);
    c->setLocale(Hebrew);
    c->setLayoutDirection(Qt::RightToLeft);
    c->setFirstDayOfWeek(Qt::Sunday);
    // "יום א׳" in a column as narrow as a day's number is cut; the narrow
    // names ("א׳") fit.
    c->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    c->setGridVisible(true);
    // The week ends on Friday and Saturday here, not on Sunday.
    const QTextCharFormat working = c->weekdayTextFormat(Qt::Monday);
    const QTextCharFormat weekend = c->weekdayTextFormat(Qt::Saturday);
    c->setWeekdayTextFormat(Qt::Sunday, working);
    c->setWeekdayTextFormat(Qt::Friday, weekend);
    return c;
}

} // namespace

DateBox::DateBox(QWidget *parent) : QDateEdit(parent)
{
    // The direction comes first: the picker orders its parts by the
    // direction it has when the format is set, and a right-to-left one
    // reads "yyyy/MM/dd".
    setLayoutDirection(Qt::LeftToRight);
    setLocale(Hebrew);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
    setCalendarWidget(hebrewCalendar(this));
    // Day zero is the lowest value, so a picker can stand "unset" there.
    setMinimumDate(DayZero());
    setMaximumDate(QDate(9999, 12, 31));
    setCurrentSection(DaySection);
}

void DateBox::focusInEvent(QFocusEvent *event)
{
    QDateEdit::focusInEvent(event);
    // Tabbing in starts with the day, as the date reads.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        setSelectedSection(DaySection);
}

void DateBox::keyPressEvent(QKeyEvent *event)
{
    // Home and End take the clerk to the day and to the year with the part
    // chosen, so the digits typed next replace it and move on part by part;
    // a bare caret would take them into the day alone.
    if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
        setSelectedSection(DaySection);
        return;
    }
    if (event->key() == Qt::Key_End && event->modifiers() == Qt::NoModifier) {
        setSelectedSection(YearSection);
        return;
    }
    QDateEdit::keyPressEvent(event);
}

} // namespace nv
