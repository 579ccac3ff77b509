#pragma once
// A fault as the clerk reads it. The engines, the ODBC driver and the mail
// library describe their faults in English ("Data type conversion error.");
// shown to the clerk, such a text comes under a Hebrew sentence that says
// what failed, with the driver's own words on the lines after it. The desk's
// own Hebrew texts are shown as they are. The error itself is not changed:
// members still report it by number and description.

#include "common/Error.h"

#include <QString>

namespace nv {

// Sentences for what failed, each ending in a colon.
namespace failure {
inline const QString LogBook = QStringLiteral("תקלה ביומן המשלוחים:");
inline const QString LogWrite = QStringLiteral("תקלה ברישום ביומן המשלוחים:");
inline const QString LogUpgrade = QStringLiteral("תקלה בשידרוג יומן המשלוחים:");
inline const QString ErpRead = QStringLiteral("תקלה בקריאת הנתונים מ-SBO:");
inline const QString ErpDocument = QStringLiteral("תקלה בקריאת המסמך מ-SBO ליומן המשלוחים:");
inline const QString ErpCarriers = QStringLiteral("תקלה בסריקת המשלחים מ-SBO:");
inline const QString ErpLogon = QStringLiteral("תקלה בהתחברות ל-SBO:");
inline const QString ErpCompanies = QStringLiteral("תקלה בקריאת רשימת החברות מ-SBO:");
inline const QString Mail = QStringLiteral("תקלה בשליחת הדואר:");
inline const QString Dispatch = QStringLiteral("תקלה בבניית הקבצים להעברה:");
inline const QString CarrierFile = QStringLiteral("תקלה בהכנת קובץ המשלוחים:");
inline const QString Command = QStringLiteral("הפעולה לא הושלמה:");
} // namespace failure

bool hasHebrewLetter(const QString &text);

// `text` when it has a Hebrew letter; otherwise `whatFailed` on the first
// line and `text` after it.
QString clerkText(const QString &whatFailed, const QString &text);
QString clerkText(const QString &whatFailed, const Error &e);

} // namespace nv
