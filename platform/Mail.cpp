#include "platform/Mail.h"

#include "common/Error.h"
#include "platform/FileSystem.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace nv::mail {

namespace {

const QByteArray Crlf = "\r\n";

bool isAtext(QChar c)
{
    if (c.unicode() >= 128)
        return false;
    if (c.isLetterOrNumber())
        return true;
    return QStringLiteral("!#$%&'*+-/=?^_`{|}~").contains(c);
}

bool validLocalPart(const QString &local)
{
    if (local.isEmpty() || local.size() > 64 || local.startsWith(QLatin1Char('.')) || local.endsWith(QLatin1Char('.'))
        || local.contains(QStringLiteral("..")))
        return false;
    for (QChar c : local)
        if (c != QLatin1Char('.') && !isAtext(c))
            return false;
    return true;
}

bool validLabel(const QString &label)
{
    if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
        return false;
    for (QChar c : label)
        if (c.unicode() >= 128 || !(c.isLetterOrNumber() || c == QLatin1Char('-')))
            return false;
    return true;
}

bool allDigits(const QString &s)
{
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

bool needsEncoding(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() >= 127 || c.unicode() < 32)
            return true;
    return false;
}

// RFC 2047 encoded words, each at most 75 characters and never splitting a
// UTF-8 sequence, so that every client shows the Hebrew as typed.
QByteArray encodeWords(const QString &text)
{
    if (!needsEncoding(text))
        return text.toUtf8();
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString one = text.mid(i, 1);
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            one = text.mid(i++, 2);
        const QByteArray bytes = one.toUtf8();
        // 45 raw bytes make 60 base64 characters, plus 12 of framing.
        if (chunk.size() + bytes.size() > 45) {
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        words << chunk;
    QByteArray out;
    for (const QByteArray &w : words) {
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return out;
}

QByteArray mailbox(const QString &address, const QString &name)
{
    if (name.isEmpty())
        return address.toUtf8();
    QByteArray shown = encodeWords(name);
    if (!needsEncoding(name)) {
        QString quoted = name;
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        shown = '"' + quoted.toUtf8() + '"';
    }
    return shown + " <" + address.toUtf8() + '>';
}

QByteArray addressList(const QList<Recipient> &list)
{
    QByteArray out;
    for (const Recipient &r : list) {
        if (r.address.isEmpty())
            continue;
        if (!out.isEmpty())
            out += ",\r\n ";
        out += mailbox(r.address, r.name);
    }
    return out;
}

// "Name <address>" or a bare address, as the sender setting is typed.
Recipient parseSender(const QString &from)
{
    const QString t = from.trimmed();
    const qsizetype lt = t.lastIndexOf(QLatin1Char('<'));
    if (lt >= 0 && t.endsWith(QLatin1Char('>'))) {
        QString name = t.left(lt).trimmed();
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        return {t.mid(lt + 1, t.size() - lt - 2).trimmed(), name};
    }
    return {t, QString()};
}

QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray b = data.toBase64();
    QByteArray out;
    out.reserve(b.size() + b.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b.size(); i += 76)
        out += b.mid(i, 76) + Crlf;
    return out;
}

QByteArray textPart(const char *subtype, const QString &text)
{
    QString body = text;
    // Bare line feeds become CR LF, as mail requires.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QByteArray("Content-Type: text/") + subtype + "; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" + base64Lines(body.toUtf8());
}

QByteArray readBytes(const QString &deskPath)
{
    QFile f(fs::nativePath(deskPath));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(err::FileNotFound, QStringLiteral("File not found: %1").arg(deskPath));
    return f.readAll();
}

QString lastComponent(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QByteArray attachmentPart(const Attachment &a)
{
    const QByteArray data = readBytes(a.path);
    QString name = lastComponent(a.displayName.isEmpty() ? a.path : a.displayName);
    if (name.isEmpty())
        name = lastComponent(a.path);
    QByteArray quoted = name.toUtf8();
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    // Both forms: RFC 2231 for clients that read it, encoded words for the
    // ones that only know those.
    const QByteArray ext = "UTF-8''" + QUrl::toPercentEncoding(name);
    const QByteArray shown = needsEncoding(name) ? encodeWords(name) : '"' + quoted + '"';
    return "Content-Type: application/octet-stream; name=" + shown + Crlf
           + "Content-Disposition: attachment; filename*=" + ext + Crlf
           + "Content-Transfer-Encoding: base64\r\n\r\n" + base64Lines(data);
}

QByteArray bodyPart(const Message &m, const QString &boundary)
{
    QString html = m.htmlBody;
    if (!m.htmlBodyFile.isEmpty())
        html = readFileText(m.htmlBodyFile);
    if (html.isEmpty())
        return textPart("plain", m.body);
    if (m.body.isEmpty())
        return textPart("html", html);
    const QByteArray alt = "alt-" + boundary.toLatin1();
    return "Content-Type: multipart/alternative; boundary=\"" + alt + "\"\r\n\r\n"
           + "--" + alt + Crlf + textPart("plain", m.body)
           + "--" + alt + Crlf + textPart("html", html)
           + "--" + alt + "--" + Crlf;
}

QByteArray importanceHeaders(int importance)
{
    if (importance == 0)
        return "Importance: low\r\nX-Priority: 5\r\n";
    if (importance == 2)
        return "Importance: high\r\nX-Priority: 1\r\n";
    return "Importance: normal\r\nX-Priority: 3\r\n";
}

QString newBoundary()
{
    return QStringLiteral("nvship-%1%2")
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

void checkRecipients(const Message &m)
{
    auto check = [](const QList<Recipient> &list, bool skipEmpty) {
        for (const Recipient &r : list) {
            if (skipEmpty && r.address.isEmpty())
                continue;
            if (!isValidAddress(r.address)) {
                const QString shown = r.name.isEmpty() ? r.address : r.name + QLatin1Char('<') + r.address + QLatin1Char('>');
                throw Error(UnresolvedAddress, QStringLiteral("Cannot resolve address '%1'").arg(shown));
            }
        }
    };
    // The desk always adds its To entry, so an empty one is refused, as the
    // mail client refused to resolve it; empty copy entries are left out.
    check(m.to, false);
    check(m.cc, true);
    check(m.bcc, true);
}

// ---- the SMTP conversation

struct Upload {
    QByteArray data;
    qsizetype sent = 0;
};

size_t readChunk(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    const size_t room = size * count;
    const size_t left = static_cast<size_t>(u->data.size() - u->sent);
    const size_t n = std::min(room, left);
    memcpy(buffer, u->data.constData() + u->sent, n);
    u->sent += static_cast<qsizetype>(n);
    return n;
}

// Keeps the server's last refusal (a 4xx or 5xx reply), so that it is
// reported in the server's own words; the farewell that follows it is not.
int noteReply(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    if (type == CURLINFO_HEADER_IN) {
        const QString line = QString::fromUtf8(data, static_cast<qsizetype>(size)).trimmed();
        if (line.startsWith(QLatin1Char('4')) || line.startsWith(QLatin1Char('5')))
            *static_cast<QString *>(user) = line;
    }
    return 0;
}

struct CurlList {
    curl_slist *list = nullptr;
    ~CurlList() { curl_slist_free_all(list); }
    void add(const QString &s) { list = curl_slist_append(list, s.toUtf8().constData()); }
};

QString serverUrl(const Transport &t)
{
    const QString scheme = t.tls == Transport::Tls::Implicit ? QStringLiteral("smtps") : QStringLiteral("smtp");
    QString host = t.server.trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']'); // an IPv6 address
    return QStringLiteral("%1://%2:%3").arg(scheme, host).arg(t.port);
}

void checkTransport(const Transport &t, const Recipient &sender)
{
    if (t.server.trimmed().isEmpty())
        throw Error(SendFailed, QStringLiteral("לא הוגדר שרת דואר יוצא (SMTP)"));
    if (t.port < 1 || t.port > 65535)
        throw Error(SendFailed, QStringLiteral("מספר הפורט של שרת הדואר אינו תקין: %1").arg(t.port));
    if (!isValidAddress(sender.address))
        throw Error(SendFailed, QStringLiteral("כתובת השולח אינה תקינה: '%1'").arg(t.from));
}

// A message appears in the outbox only whole: it is written under a passing
// name and linked in under a name no other message holds, so a mail program
// collecting the folder never picks up half of one.
void putInOutbox(const QString &folder, const QByteArray &mime)
{
    if (!fs::folderExists(folder))
        throw Error(SendFailed, QStringLiteral("תיבת הדואר היוצא אינה קיימת: %1").arg(folder));
    const QString stem = folder + QLatin1Char('/') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // Flushed to the disk before it takes its name: the dispatch marks the
    // file's documents as sent once this returns.
    fs::PartFile part(fs::uniquePartName(stem + QStringLiteral(".eml")));
    try {
        fs::writeNewFileDurably(part.path(), mime);
    } catch (const Error &e) {
        throw Error(SendFailed, QStringLiteral("ההודעה לא נכתבה לתיבת הדואר היוצא %1: %2").arg(folder, e.description()));
    }
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? stem + QStringLiteral(".eml") : QStringLiteral("%1-%2.eml").arg(stem).arg(n);
        if (fs::moveIntoPlace(part.path(), name)) {
            part.keep();
            fs::syncFolderOf(name);
            return;
        }
    }
}

void submit(const Transport &t, const Recipient &sender, const Message &m, const QByteArray &mime)
{
    static const CURLcode initialized = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialized;
    std::unique_ptr<CURL, void (*)(CURL *)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw Error(SendFailed, QStringLiteral("the mail transport could not start"));
    CURL *c = curl.get();
    CurlList rcpt;
    for (const QList<Recipient> *list : {&m.to, &m.cc, &m.bcc})
        for (const Recipient &r : *list)
            if (!r.address.isEmpty())
                rcpt.add(QLatin1Char('<') + r.address + QLatin1Char('>'));
    Upload upload{mime};
    QString reply;
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray url = serverUrl(t).toUtf8();
    const QByteArray from = ('<' + sender.address + '>').toUtf8();
    const QByteArray user = t.user.toUtf8(), password = t.password.toUtf8();

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.list);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(mime.size()));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L); // feeds noteReply; nothing is printed
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, noteReply);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &reply);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(t.timeoutSeconds));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(t.timeoutSeconds));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(t.timeoutSeconds));
    if (t.tls == Transport::Tls::StartTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!t.user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK)
        return;
    QString why = QString::fromUtf8(errorText);
    if (why.isEmpty())
        why = QString::fromUtf8(curl_easy_strerror(rc));
    // The server's own reply says more than the transport's summary when
    // the server was the one that refused.
    if (!reply.isEmpty())
        why = reply + QStringLiteral(" (") + why + QLatin1Char(')');
    throw Error(SendFailed, QStringLiteral("שליחת הדואר נכשלה: %1").arg(why));
}

} // namespace

bool isValidAddress(const QString &address)
{
    if (address.isEmpty() || address.size() > 254 || address.count(QLatin1Char('@')) != 1)
        return false;
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (!validLocalPart(address.left(at)))
        return false;
    const QStringList labels = address.mid(at + 1).split(QLatin1Char('.'));
    if (labels.size() < 2 || allDigits(labels.last()))
        return false;
    for (const QString &l : labels)
        if (!validLabel(l))
            return false;
    return true;
}

QByteArray buildMime(const Message &message, const QString &from, const QDateTime &date, const QString &boundary)
{
    const Recipient sender = parseSender(from);
    const QByteArray b = boundary.toLatin1();
    const QByteArray domain = sender.address.mid(sender.address.indexOf(QLatin1Char('@')) + 1).toUtf8();
    QByteArray out;
    // In UTC, so the header never depends on the desk's time zone rules.
    out += "Date: " + QLocale::c().toString(date.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1()
           + " +0000\r\n";
    out += "From: " + mailbox(sender.address, sender.name) + Crlf;
    if (const QByteArray to = addressList(message.to); !to.isEmpty())
        out += "To: " + to + Crlf;
    if (const QByteArray cc = addressList(message.cc); !cc.isEmpty())
        out += "Cc: " + cc + Crlf;
    out += "Subject: " + encodeWords(message.subject) + Crlf;
    out += "Message-ID: <" + b + '@' + domain + '>' + Crlf;
    out += importanceHeaders(message.importance);
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n";
    out += "--" + b + Crlf + bodyPart(message, boundary);
    for (const Attachment &a : message.attachments)
        if (!a.path.isEmpty())
            out += "--" + b + Crlf + attachmentPart(a);
    out += "--" + b + "--" + Crlf;
    return out;
}

void send(const Transport &transport, const Message &message)
{
    checkRecipients(message);
    const Recipient sender = parseSender(transport.from);
    if (!transport.outbox.isEmpty()) {
        if (!isValidAddress(sender.address))
            throw Error(SendFailed, QStringLiteral("כתובת השולח אינה תקינה: '%1'").arg(transport.from));
        putInOutbox(transport.outbox, buildMime(message, transport.from, QDateTime::currentDateTime(), newBoundary()));
        return;
    }
    checkTransport(transport, sender);
    const QByteArray mime = buildMime(message, transport.from, QDateTime::currentDateTime(), newBoundary());
    submit(transport, sender, message, mime);
}

QString readFileText(const QString &deskPath)
{
    const QByteArray bytes = readBytes(deskPath);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return fromWindows1255(bytes);
}

} // namespace nv::mail
