#pragma once
// The titles every message box of the desk carries. The clerk learns them as
// a code: "תקלה" stops the work, "שגיאה" refuses one input, "הודעה" informs.

#include <QString>

namespace nv::title {
inline const QString Fault = QStringLiteral("תקלה");
inline const QString Error = QStringLiteral("שגיאה");
inline const QString Notice = QStringLiteral("הודעה");
} // namespace nv::title
