#pragma once
// Small helpers the tests share: a scratch folder, a control wired to a
// scripted seam and an in-memory settings store.

#include "platform/SettingsStore.h"
#include "shell/Card.h"
#include "shell/ScriptedSeam.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include "QtPrint.h"

namespace nv::test {

struct Desk {
    ScriptedSeam seam;
    MemorySettingsStore store;
    std::unique_ptr<Card> card;

    // Start-up runs against whatever `prepare` put into the store first.
    template <class F>
    explicit Desk(F prepare)
    {
        prepare(store);
        card = std::make_unique<Card>(nullptr, CardServices{&seam, &store});
    }
    Desk() : Desk([](MemorySettingsStore &) {}) {}

    Card &operator*() { return *card; }
    Card *operator->() { return card.get(); }
    ControlRef ctl(const QString &name) { return card->control(name); }
    QString lastTitle() const { return seam.messages().isEmpty() ? QString() : seam.messages().last().title; }
    QString lastText() const { return seam.messages().isEmpty() ? QString() : seam.messages().last().text; }
};

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace nv::test
