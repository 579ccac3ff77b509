#pragma once
// The host program: the desk in a window, or one member or command of it
// run headless from the command line.

#include <QStringList>

namespace nv {

// Exit codes: 0 done, 1 the member failed (its error on standard error),
// 2 the command line itself was wrong.
int runHost(const QStringList &args);
int runHeadless(const QStringList &args);
int runDemo(const QStringList &args);

} // namespace nv
