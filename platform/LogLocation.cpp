#include "platform/LogLocation.h"

#include <QList>
#include <QRegularExpression>
#include <QUrl>
#include <utility>

namespace nv::db {

namespace {

bool isUri(const QString &location)
{
    // Surrounding space is ignored and the scheme compares without case.
    const QString t = location.trimmed();
    return t.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

using Pairs = QList<std::pair<QString, QString>>;

// libpq's key=value form: pairs split by white space, a value optionally in
// single quotes with \' and \\ inside. Nothing that a folder name could be.
bool parsePairs(const QString &text, Pairs *out)
{
    Pairs pairs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipSpace = [&] {
        while (i < n && text.at(i).isSpace())
            ++i;
    };
    for (skipSpace(); i < n; skipSpace()) {
        const qsizetype keyStart = i;
        while (i < n && (text.at(i).isLetterOrNumber() || text.at(i) == u'_'))
            ++i;
        const QString key = text.mid(keyStart, i - keyStart);
        skipSpace();
        // Any text that isn't a key followed by = fails the whole parse; e.g. logs/day stops at
        // the slash, so a folder path is never taken for pairs.
        if (key.isEmpty() || i >= n || text.at(i) != u'=')
            return false;
        ++i;
        skipSpace();
        QString value;
        if (i < n && text.at(i) == u'\'') {
            // Inside quotes a backslash takes the next character as it is, so 'a\'b' yields a'b; a
            // quote left open fails the parse.
            for (++i; i < n && text.at(i) != u'\''; ++i) {
                if (text.at(i) == u'\\' && i + 1 < n)
                    ++i;
                value += text.at(i);
            }
            if (i >= n)
                return false;
            ++i;
        } else {
            while (i < n && !text.at(i).isSpace())
                value += text.at(i++);
        }
        // Keys are lower-cased so pairValue lookups match however they were typed; values keep
        // their case.
        pairs.append({key.toLower(), value});
    }
    if (out)
        *out = pairs;
    return !pairs.isEmpty();
}

bool isPairs(const QString &location)
{
    // Parsing alone isn't enough: the pairs must hold at least one of these keys, so
    // sslmode=require on its own is not a server location.
    static const QStringList known = {QStringLiteral("host"), QStringLiteral("hostaddr"), QStringLiteral("port"),
                                      QStringLiteral("dbname"), QStringLiteral("user"), QStringLiteral("service")};
    Pairs pairs;
    if (!parsePairs(location, &pairs))
        return false;
    for (const auto &p : pairs)
        if (known.contains(p.first))
            return true;
    return false;
}

QString pairValue(const Pairs &pairs, const char *key)
{
    for (const auto &p : pairs)
        if (p.first == QLatin1String(key))
            return p.second;
    return QString();
}

QString display(const QString &user, const QString &host, const QString &port, const QString &dbname)
{
    // E.g. user clerk, no host, port 5432 and dbname log give clerk@localhost:5432/log.
    QString text = user.isEmpty() ? QString() : user + u'@';
    text += host.isEmpty() ? QStringLiteral("localhost") : host;
    if (!port.isEmpty())
        text += u':' + port;
    if (!dbname.isEmpty())
        text += u'/' + dbname;
    return text;
}

QString quotedValue(const QString &value)
{
    // Values that are empty or hold white space, a quote or a backslash are quoted and escaped so
    // parsePairs reads them back the same; e.g. my dir becomes 'my dir'.
    if (!value.isEmpty() && !value.contains(QRegularExpression(QStringLiteral("[\\s'\\\\]"))))
        return value;
    QString v = value;
    v.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + v + u'\'';
}

} // namespace

bool isServerLocation(const QString &location) { return isUri(location) || isPairs(location); }

QString displayLocation(const QString &location)
{
    if (isUri(location)) {
        const QUrl url(location.trimmed());
        const QString port = url.port() < 0 ? QString() : QString::number(url.port());
        // The URI path without its leading slash is the database name.
        return display(url.userName(), url.host(), port, url.path().mid(1));
    }
    Pairs pairs;
    if (isPairs(location) && parsePairs(location, &pairs)) {
        QString host = pairValue(pairs, "host");
        if (host.isEmpty())
            host = pairValue(pairs, "hostaddr");
        QString dbname = pairValue(pairs, "dbname");
        // With no dbname, a service name is shown in place of host and database.
        if (dbname.isEmpty() && !pairValue(pairs, "service").isEmpty())
            return QStringLiteral("service=") + pairValue(pairs, "service");
        return display(pairValue(pairs, "user"), host, pairValue(pairs, "port"), dbname);
    }
    return location;
}

QString withoutPassword(const QString &location)
{
    if (isUri(location)) {
        QUrl url(location.trimmed());
        url.setPassword(QString());
        QString text = url.toString(QUrl::FullyEncoded);
        // The query may carry one as well.
        text.remove(QRegularExpression(QStringLiteral("([?&])password=[^&]*&?")));
        return text.endsWith(u'?') || text.endsWith(u'&') ? text.chopped(1) : text;
    }
    Pairs pairs;
    if (!isPairs(location) || !parsePairs(location, &pairs))
        return location;
    QStringList kept;
    // Pairs are written back in their order with lower-cased keys and values requoted where
    // needed; the input's own spacing and quoting are not kept.
    for (const auto &[key, value] : std::as_const(pairs))
        if (key != QLatin1String("password"))
            kept << key + u'=' + quotedValue(value);
    return kept.join(u' ');
}

QString passwordOf(const QString &location)
{
    if (isUri(location)) {
        const QUrl url(location.trimmed());
        if (!url.password().isEmpty())
            return url.password();
        // A password given as a query parameter is found in the raw location text and
        // percent-decoded.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("[?&]password=([^&]*)")).match(location);
        return m.hasMatch() ? QUrl::fromPercentEncoding(m.captured(1).toUtf8()) : QString();
    }
    Pairs pairs;
    if (!isPairs(location) || !parsePairs(location, &pairs))
        return QString();
    return pairValue(pairs, "password");
}

} // namespace nv::db
