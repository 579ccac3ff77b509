/*
 * Moves the password out of a server location into libpq's password file. setPasswordAside parses
 * the location with libpq and builds a line key from host (or hostaddr), port, dbname and user. It
 * reads the existing file, keeps every line whose key differs, appends the new line, and writes
 * the whole file through a fresh temporary that is renamed over it. field escapes keys and lineKey
 * reads them back, and the two must agree so that an earlier line for the same four values matches
 * as text.
 */
#include "platform/PgPass.h"

#include "common/Error.h"
#include "platform/LogLocation.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nv::db {

namespace {

// Holds only the keywords the location actually wrote, since PQconninfoParse fills in no defaults.
// value gives the first match and returns an empty string when the key is absent, so absent and
// empty look the same.
struct Parsed {
    QList<std::pair<QString, QString>> options; // as given, password included
    QString value(const char *key) const
    {
        for (const auto &o : options)
            if (o.first == QLatin1String(key))
                return o.second;
        return QString();
    }
};

Parsed parse(const QString &location)
{
    Parsed p;
    char *error = nullptr;
    // The location is trimmed first. On failure libpq's message is allocated, and it is freed with
    // PQfreemem after being copied.
    PQconninfoOption *options = PQconninfoParse(location.trimmed().toUtf8().constData(), &error);
    if (!options) {
        const QString why = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        throw Error(err::InvalidArgument, QStringLiteral("מיקום יומן המשלוחים אינו חיבור תקין לשרת: ") + why);
    }
    for (PQconninfoOption *o = options; o->keyword; ++o)
        if (o->val)
            p.options.append({QString::fromLatin1(o->keyword), QString::fromUtf8(o->val)});
    PQconninfoFree(options);
    return p;
}

// A field of a password-file line: ':' and '\' escaped; "*" for any.
QString field(const QString &v)
{
    // An empty value becomes "*", which libpq matches against anything; a location without a port
    // gives "*" in that place.
    if (v.isEmpty())
        return QStringLiteral("*");
    QString e = v;
    // Backslashes are doubled before colons are escaped, so the backslashes added for colons are
    // not doubled again: a:b\c becomes a\:b\\c.
    return e.replace(u'\\', QStringLiteral("\\\\")).replace(u':', QStringLiteral("\\:"));
}

// The four matching fields of a line, still escaped; empty for a comment.
QString lineKey(const QString &line)
{
    // A backslash skips the next character, so an escaped colon is not counted. The line
    // h:5432:db:u:pw gives h:5432:db:u. A line with fewer than four colons gives empty, and since
    // a key is never empty such lines are always kept.
    int colons = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == u'\\')
            ++i;
        else if (line.at(i) == u':' && ++colons == 4)
            return line.left(i);
    }
    return QString();
}

QByteArray readExisting(const QByteArray &path)
{
    struct stat st {};
    // lstat, not stat, so a symbolic link is seen as not regular and is refused rather than
    // followed. Any lstat failure, such as a missing file, counts as no content.
    if (::lstat(path.constData(), &st) != 0)
        return QByteArray();
    if (!S_ISREG(st.st_mode))
        throw Error(err::PathFileAccess, QStringLiteral("קובץ הסיסמאות %1 אינו קובץ רגיל; הסיסמה לא נשמרה").arg(QFile::decodeName(path)));
    QFile f(QFile::decodeName(path));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(err::PathFileAccess, QStringLiteral("לא ניתן לקרוא את קובץ הסיסמאות %1").arg(f.fileName()));
    return f.readAll();
}

void writeWhole(const QByteArray &path, const QByteArray &bytes)
{
    // A unique name beside the target keeps the rename inside one directory. O_EXCL and O_NOFOLLOW
    // mean no existing file or link is ever written through. Mode 0600 matters because libpq
    // ignores a password file that others can read.
    const QByteArray part = path + ".part-" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok)
        ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
    // errno is kept before close, which may overwrite it.
    const int saved = errno;
    if (fd >= 0)
        ::close(fd);
    if (ok && ::rename(part.constData(), path.constData()) == 0)
        return;
    ::unlink(part.constData());
    throw Error(err::PathFileAccess, QStringLiteral("לא ניתן לכתוב את קובץ הסיסמאות %1: %2")
                                         .arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(saved ? saved : errno))));
}

} // namespace

QString passwordFilePath()
{
    // PGPASSFILE overrides the home default, as it does for libpq itself.
    const QString given = qEnvironmentVariable("PGPASSFILE");
    return given.isEmpty() ? QDir::homePath() + QStringLiteral("/.pgpass") : given;
}

QString setPasswordAside(const QString &location)
{
    if (!isServerLocation(location))
        return location;
    const Parsed p = parse(location);
    const QString password = p.value("password");
    if (password.isEmpty())
        return location;
    QString host = p.value("host");
    // hostaddr stands in when no host name was given.
    if (host.isEmpty())
        host = p.value("hostaddr");
    const QString key = QStringList{field(host), field(p.value("port")), field(p.value("dbname")), field(p.value("user"))}.join(u':');
    const QByteArray path = QFile::encodeName(passwordFilePath());
    QStringList lines;
    // Blank lines are dropped. The replaced line leaves its place, and the new one goes at the
    // end.
    for (const QString &line : QString::fromUtf8(readExisting(path)).split(u'\n', Qt::SkipEmptyParts))
        if (lineKey(line) != key)
            lines << line;
    lines << key + u':' + field(password);
    writeWhole(path, (lines.join(u'\n') + u'\n').toUtf8());
    return withoutPassword(location);
}

} // namespace nv::db
