/*
 * Thin wrappers over QDir, QFile and QTemporaryDir that report failure as false or an empty result
 * instead of throwing; paths reach Qt unchanged.
 */
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace nv::fs {

bool makeFolders(const QString &path) { return QDir().mkpath(path); }

QString absolutePath(const QString &path) { return QDir(path).absolutePath(); }

QString makeKeptFolder(const QString &pattern)
{
    QTemporaryDir dir(pattern);
    if (!dir.isValid())
        return QString();
    // Without this, the QTemporaryDir destructor would delete the new folder on return.
    dir.setAutoRemove(false);
    return dir.path();
}

QStringList filesMatching(const QString &folder, const QStringList &patterns)
{
    return QDir(folder).entryList(patterns, QDir::Files | QDir::NoSymLinks, QDir::Name);
}

QStringList foldersMatching(const QString &folder, const QStringList &patterns)
{
    return QDir(folder).entryList(patterns, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray readWholeFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool copyReplacing(const QString &from, const QString &to)
{
    // QFile::copy will not overwrite an existing file, so the target is removed first.
    QFile::remove(to);
    return QFile::copy(from, to);
}

// tempFolder reads TEMP, so from now on it returns this path.
void useTempFolder(const QString &path) { qputenv("TEMP", QFile::encodeName(path)); }

} // namespace nv::fs
