#pragma once
// What the desk showed, read back: the messages of one title, and every
// message (or those of some titles) as text for a failed expectation.

#include "shell/ScriptedSeam.h"

namespace nv::test {

inline QList<ShownMessage> titled(const ScriptedSeam &seam, const QString &title)
{
    QList<ShownMessage> l;
    for (const ShownMessage &m : seam.messages())
        if (m.title == title)
            l << m;
    return l;
}

// "title: text" of each message of `titles` (of every one when none is
// named), in the order shown.
inline QString shown(const ScriptedSeam &seam, const QStringList &titles = {}, const QString &between = QStringLiteral("\n"))
{
    QStringList l;
    for (const ShownMessage &m : seam.messages())
        if (titles.isEmpty() || titles.contains(m.title))
            l << m.title + QStringLiteral(": ") + m.text;
    return l.join(between);
}

} // namespace nv::test
