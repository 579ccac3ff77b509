/*
 * Keeps each application's settings in its own INI file, <config>/<app>/<app>.ini, through
 * QSettings, with each key filed as section/key. read treats a missing file or key as absent. save
 * creates the folder, writes under an owner-only umask, then sets owner-only permissions on the
 * folder and the file.
 */
#include "platform/SettingsStore.h"

#include "common/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

namespace nv {

namespace {

QString configRoot()
{
    // QStandardPaths honours XDG_CONFIG_HOME and falls back to ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString groupKey(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}

} // namespace

QString UserSettingsStore::fileFor(const QString &app)
{
    return configRoot() + QLatin1Char('/') + app + QLatin1Char('/') + app + QStringLiteral(".ini");
}

std::optional<QString> UserSettingsStore::read(const QString &app, const QString &section, const QString &key)
{
    const QString file = fileFor(app);
    if (!QFileInfo::exists(file))
        return std::nullopt;
    QSettings s(file, QSettings::IniFormat);
    const QString k = groupKey(section, key);
    if (!s.contains(k))
        return std::nullopt;
    // A key present with an empty value comes back as an empty text, not as absent.
    return s.value(k).toString();
}

void UserSettingsStore::save(const QString &app, const QString &section, const QString &key, const QString &value)
{
    const QString file = fileFor(app);
    const QString dir = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(dir))
        throw Error(err::PathFileAccess, QStringLiteral("Cannot create the settings folder %1").arg(dir));
    ::chmod(QFile::encodeName(dir).constData(), 0700);

    // Files created while the mask is set are never readable by others, not
    // even for the moment between writing and the chmod below.
    const mode_t old = ::umask(077);
    QSettings::Status status;
    {
        QSettings s(file, QSettings::IniFormat);
        s.setValue(groupKey(section, key), value);
        // sync before status, so write errors show up in the status.
        s.sync();
        status = s.status();
    }
    ::umask(old);
    ::chmod(QFile::encodeName(file).constData(), 0600);
    if (status != QSettings::NoError)
        throw Error(err::PathFileAccess, QStringLiteral("Cannot write the settings file %1").arg(file));
}

} // namespace nv
