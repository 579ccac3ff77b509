#pragma once
// The panel's settings as the tests set and read them: keys of the desk's
// own section in a store, and what the controls show, every mismatch named.

#include "platform/SettingsStore.h"
#include "shell/Card.h"
#include "shell/ParamStore.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <utility>

namespace nv::test {

using Texts = std::initializer_list<std::pair<const char *, QString>>;

// Saves each key of the desk's section (NVSHIP, Params).
inline void put(SettingsStore &s, Texts values)
{
    for (const auto &[key, value] : values)
        s.save(RegApp, RegSection, QString::fromLatin1(key), value);
}

inline std::optional<QString> stored(SettingsStore &s, const char *key)
{
    return s.read(RegApp, RegSection, QString::fromLatin1(key));
}

// What a control shows: a text box its text, a check box its value ("0",
// "1" or "2"), a list the index of its entry.
inline QString shownBy(const ControlRef &c)
{
    return c.isList() ? QString::number(c.listIndex()) : c.isCheckBox() ? c.valueText() : c.text();
}

// Sets what the control shows, as shownBy reads it.
inline void setShown(ControlRef c, const QString &value)
{
    if (c.isList())
        c.setListIndex(value.toInt());
    else if (c.isCheckBox())
        c.setValueText(value);
    else
        c.setText(value);
}

// Each named control of the panel shows its value.
inline ::testing::AssertionResult shows(Card &card, Texts want)
{
    QStringList wrong;
    for (const auto &[name, value] : want) {
        const QString got = shownBy(card.control(QString::fromLatin1(name)));
        if (got != value)
            wrong << QStringLiteral("%1 shows \"%2\", not \"%3\"").arg(QString::fromLatin1(name), got, value);
    }
    if (wrong.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong.join(QStringLiteral("; ")).toStdString();
}

} // namespace nv::test
