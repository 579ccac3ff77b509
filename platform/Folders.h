#pragma once
// Folders and whole files for the desk's tools (the demo day, the host's
// scripts): making folders, listing them, copying and keeping files. Paths
// here are the system's own, with "/" between folders.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace nv::fs {

// Makes the folder and any missing folder above it; false when it cannot.
bool makeFolders(const QString &path);
QString absolutePath(const QString &path);
// A new folder with a name of its own (the X's of `pattern` replaced), kept
// after the program ends; empty when it cannot be made.
QString makeKeptFolder(const QString &pattern);

// The names of the files (or folders) in `folder` that match one of the
// wildcard `patterns`, in name order. A link is never listed as a file: what
// the desk reads from a listing it opens, and it never opens through a link.
QStringList filesMatching(const QString &folder, const QStringList &patterns);
QStringList foldersMatching(const QString &folder, const QStringList &patterns);

// The whole file, or nothing when it cannot be read.
QByteArray readWholeFile(const QString &path);
// Writes `bytes` as the whole file; false when it cannot.
bool writeWholeFile(const QString &path, const QByteArray &bytes);
// Copies `from` to `to`, replacing what was there; false when it cannot.
bool copyReplacing(const QString &from, const QString &to);

// Makes `path` the temporary folder that this process and what it starts
// write their label pages and pictures into.
void useTempFolder(const QString &path);

} // namespace nv::fs
