#pragma once
// Who this desk is, in words a clerk at another desk can act on, and whether
// a desk that left a mark behind is still running.

#include <QString>
#include <QtGlobal>

namespace nv::proc {

QString hostName();
QString userName();
qint64 processId();

// "user@host (תהליך pid)": the desk as another desk's message names it.
QString deskName();

// True when a process of that number runs on this machine (also when it is
// another user's). Only meaningful for a pid read on this same host.
bool isRunning(qint64 pid);

} // namespace nv::proc
