#pragma once
// The host program: the desk in a window, or one member or command of it
// run headless from the command line.

#include "shell/Card.h"

#include <QStringList>
#include <memory>

class QMainWindow;

namespace nv {

// The desk's top-level window as `nvship` opens it: the control, with the
// given services, in a right-to-left main window at its opening size. It is
// not shown yet; the control is its central widget.
std::unique_ptr<QMainWindow> createDeskWindow(CardServices services = {});

// Exit codes: 0 done, 1 the member failed (its error on standard error),
// 2 the command line itself was wrong.
int runHost(const QStringList &args);
int runHeadless(const QStringList &args);
int runDemo(const QStringList &args);

} // namespace nv
