#pragma once
// The desk is Hebrew, right to left, whatever the host's own language and
// direction: Qt's standard buttons and dialogs speak Hebrew, "Arial" is a
// face that draws Hebrew, Latin and digits alike, and the windows the desk
// opens as top-levels read right to left with Hebrew dates and numbers.

#include <QLocale>

class QWidget;

namespace nv::hebrew {

// The desk's locale: Hebrew as written in Israel.
QLocale locale();

// Once per application (later calls do nothing): installs Qt's own Hebrew
// catalogue when it is there, and lets "Arial" stand for Arimo when the face
// "Arial" resolves to has no Hebrew. Call before any widget takes its font.
void prepareApplication();

// Right to left and the Hebrew locale, for a window the desk opens as a
// top-level (it takes neither from its parent).
void dressWindow(QWidget &window);

} // namespace nv::hebrew
