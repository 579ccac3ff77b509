#pragma once
// Small helpers the tests share: a scratch folder, a control wired to a
// scripted seam and an in-memory settings store.

#include "platform/SettingsStore.h"
#include "shell/Card.h"
#include "shell/Panel.h"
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

// The dispatch's closing message when its mail went to the server `server`,
// or (with `outbox`) was left in that folder; the place keeps its own order.
inline QString closingMessage(const QString &server, const QString &outbox = QString())
{
    const QString place = outbox.isEmpty() ? QStringLiteral("בשרת הדואר ") + QChar(0x2066) + server + QChar(0x2069)
                                           : QStringLiteral("בתיקיית הדואר היוצא ") + QChar(0x2066) + outbox + QChar(0x2069);
    return QStringLiteral("משלוח הקבצים הסתיים. יש לודא יציאת הקבצים ") + place + u'.';
}
inline const QString ClosingWithoutMail = QStringLiteral("משלוח הקבצים הסתיים. הקבצים לא נשלחו בדואר: הם נשמרו בתיקיות המשלחים.");

} // namespace nv::test
