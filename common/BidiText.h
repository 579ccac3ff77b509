#pragma once
// Left-to-right pieces inside Hebrew lines: a path, a host name or an
// address keeps its own order (its slashes and dots are not moved to the
// far end) when it is isolated from the sentence around it.

#include <QString>

namespace nv {

inline QString leftToRight(const QString &text) { return QChar(0x2066) + text + QChar(0x2069); }

} // namespace nv
