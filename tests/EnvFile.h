#pragma once
// The KEY=value files the server fixtures write for the tests that use them.

#include <QFile>
#include <QString>

namespace nv::test {

// The value of the first line KEY=value of `path`; empty when absent.
inline QString envFileValue(const QString &path, const QString &key)
{
    QFile env(path);
    if (!env.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QString prefix = key + QLatin1Char('=');
    while (!env.atEnd()) {
        const QString line = QString::fromUtf8(env.readLine()).trimmed();
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return QString();
}

} // namespace nv::test
