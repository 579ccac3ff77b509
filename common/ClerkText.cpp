#include "common/ClerkText.h"

namespace nv {

bool hasHebrewLetter(const QString &text)
{
    // Letters only: the Hebrew block's points and punctuation never make a
    // sentence on their own.
    for (const QChar c : text)
        if (c.unicode() >= 0x05D0 && c.unicode() <= 0x05EA)
            return true;
    return false;
}

QString clerkText(const QString &whatFailed, const QString &text)
{
    if (hasHebrewLetter(text))
        return text;
    if (text.trimmed().isEmpty())
        return whatFailed;
    return whatFailed + QStringLiteral("\r\n") + text;
}

QString clerkText(const QString &whatFailed, const Error &e) { return clerkText(whatFailed, e.description()); }

} // namespace nv
