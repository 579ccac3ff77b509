#pragma once
// The per-user settings store: texts by application, section and key. An
// absent key is told apart from an empty value, so defaults apply only to
// keys that were never saved.

#include <QString>
#include <optional>

namespace nv {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<QString> read(const QString &app, const QString &section, const QString &key) = 0;
    virtual void save(const QString &app, const QString &section, const QString &key, const QString &value) = 0;

    QString getSetting(const QString &app, const QString &section, const QString &key, const QString &fallback)
    {
        const std::optional<QString> v = read(app, section, key);
        return v ? *v : fallback;
    }
};

// The user's own store: an INI file per application under the user's
// configuration folder (XDG_CONFIG_HOME when set). It holds the ERP password,
// so the file is readable by its owner only.
class UserSettingsStore : public SettingsStore {
public:
    std::optional<QString> read(const QString &app, const QString &section, const QString &key) override;
    void save(const QString &app, const QString &section, const QString &key, const QString &value) override;
    static QString fileFor(const QString &app);
};

} // namespace nv

#include <QHash>

namespace nv {

// A store that lives in memory only: for tests and for runs that must not
// touch the user's own settings.
class MemorySettingsStore : public SettingsStore {
public:
    std::optional<QString> read(const QString &app, const QString &section, const QString &key) override
    {
        auto it = values_.find(app + QLatin1Char('\x1f') + section + QLatin1Char('\x1f') + key);
        if (it == values_.end())
            return std::nullopt;
        return it.value();
    }
    void save(const QString &app, const QString &section, const QString &key, const QString &value) override
    {
        values_.insert(app + QLatin1Char('\x1f') + section + QLatin1Char('\x1f') + key, value);
    }
    int size() const { return int(values_.size()); }

private:
    QHash<QString, QString> values_;
};

} // namespace nv
