/*
 * Turns a Message into a complete MIME text with GMime, then either submits it to an SMTP server
 * through libcurl or leaves it as an .eml file in an outbox folder. send checks every recipient
 * first and parses the sender. It then takes one of the two paths. buildMime sets the headers and
 * builds a multipart/mixed part that holds the body part and the base64 attachments, and writes it
 * all with CR LF line ends. Every failure is thrown as Error, either MailUnresolvedAddress or
 * MailSendFailed. GMime and libcurl are each set up once, on first use. The random boundary also
 * forms the Message-ID and the inner alternative boundary.
 */
#include "platform/Mail.h"

#include "common/Error.h"
#include "platform/FileSystem.h"
#include "platform/PartFile.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>

#include <curl/curl.h>
// GLib names a member "signals", which Qt's keywords turn into "public".
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <cstring>
#include <memory>

namespace nv::mail {

namespace {

// ---- the message, built and written by GMime

struct Unref {
    // Deleter for GObjects. A Ref holds exactly one reference and drops it at scope exit, so it
    // must only wrap objects returned with a reference of their own.
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using Ref = std::unique_ptr<T, Unref>;

void startGMime()
{
    // A function-local static is initialised once, even under concurrent first calls, so
    // g_mime_init runs a single time whichever entry point comes first.
    static const bool started = [] {
        g_mime_init();
        return true;
    }();
    (void)started;
}

QByteArray utf8(const QString &s) { return s.toUtf8(); }

// "Name <address>" or a bare address, as the sender setting is typed.
Recipient parseSender(const QString &from)
{
    startGMime();
    // A typed "Name <address>" yields that address and name. Anything else falls back to the whole
    // trimmed text as the address with no name: no parse, more than one address, or a group.
    // checkSender later rejects that text unless it is itself a plain address.
    const Ref<InternetAddressList> list(internet_address_list_parse(nullptr, utf8(from.trimmed()).constData()));
    if (!list || internet_address_list_length(list.get()) != 1)
        return {from.trimmed(), QString()};
    InternetAddress *a = internet_address_list_get_address(list.get(), 0);
    if (!INTERNET_ADDRESS_IS_MAILBOX(a))
        return {from.trimmed(), QString()};
    return {QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a))),
            QString::fromUtf8(internet_address_get_name(a))};
}

void addRecipients(GMimeMessage *m, GMimeAddressType type, const QList<Recipient> &list)
{
    for (const Recipient &r : list)
        if (!r.address.isEmpty()) {
            // The new mailbox starts with one reference. Adding it to the header list takes its
            // own reference, so the local one is dropped right after.
            InternetAddress *a = internet_address_mailbox_new(utf8(r.name).constData(), utf8(r.address).constData());
            // Names in UTF-8, as the bodies are, whatever their script.
            internet_address_set_charset(a, "UTF-8");
            internet_address_list_add(g_mime_message_get_addresses(m, type), a);
            g_object_unref(a);
        }
}

// Any file that cannot be opened for reading is reported as FileNotFound, whether it is absent or
// unreadable.
QByteArray readBytes(const QString &deskPath)
{
    QFile f(fs::nativePath(deskPath));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(err::FileNotFound, QStringLiteral("File not found: %1").arg(deskPath));
    return f.readAll();
}

// lastIndexOf gives -1 when there is no separator, so cut + 1 is 0 and the whole string comes
// back. "C:\Temp\a.pdf" gives "a.pdf" and "a.pdf" stays "a.pdf". A trailing separator gives an
// empty name.
QString lastComponent(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// Content in base64, so that no byte of a file, no line end and no lone dot
// is changed on the way.
void setContent(GMimePart *part, const QByteArray &bytes)
{
    // GMIME_CONTENT_ENCODING_DEFAULT marks the wrapped bytes as raw, not yet encoded. The encoding
    // set afterwards decides how they are written out.
    const Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    const Ref<GMimeDataWrapper> data(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, data.get());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
}

Ref<GMimeObject> textPart(const char *subtype, const QString &text)
{
    // Collapsing CR LF first keeps existing pairs from doubling. "a\r\nb\nc" becomes "a\nb\nc",
    // then "a\r\nb\r\nc". A lone CR is left as it is.
    QString body = text;
    // Bare line feeds become CR LF, as mail requires.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The charset parameter must match the bytes setContent receives, which come from toUtf8.
    Ref<GMimeObject> part(GMIME_OBJECT(g_mime_text_part_new_with_subtype(subtype)));
    g_mime_object_set_content_type_parameter(part.get(), "charset", "UTF-8");
    setContent(GMIME_PART(part.get()), body.toUtf8());
    return part;
}

// This only changes a parameter that already exists. It must therefore run after the filename has
// been set on the part, or it finds nothing and does nothing.
void setParamMethod(GMimeParamList *params, const char *name, GMimeParamEncodingMethod method)
{
    if (GMimeParam *p = g_mime_param_list_get_parameter(params, name)) {
        g_mime_param_set_charset(p, "UTF-8");
        g_mime_param_set_encoding_method(p, method);
    }
}

Ref<GMimeObject> attachmentPart(const Attachment &a)
{
    // The file is read first, so a missing attachment throws before any GMime object exists.
    const QByteArray data = readBytes(a.path);
    // An empty displayName falls back to the path. So does a displayName whose last component is
    // empty, such as one ending in a separator.
    QString name = lastComponent(a.displayName.isEmpty() ? a.path : a.displayName);
    if (name.isEmpty())
        name = lastComponent(a.path);
    Ref<GMimeObject> part(GMIME_OBJECT(g_mime_part_new_with_type("application", "octet-stream")));
    g_mime_object_set_disposition(part.get(), GMIME_DISPOSITION_ATTACHMENT);
    g_mime_part_set_filename(GMIME_PART(part.get()), utf8(name).constData());
    // Both forms: RFC 2231 for clients that read it, encoded words for the
    // ones that only know those.
    setParamMethod(g_mime_content_disposition_get_parameters(g_mime_object_get_content_disposition(part.get())), "filename",
                   GMIME_PARAM_ENCODING_METHOD_RFC2231);
    setParamMethod(g_mime_content_type_get_parameters(g_mime_object_get_content_type(part.get())), "name",
                   GMIME_PARAM_ENCODING_METHOD_RFC2047);
    setContent(GMIME_PART(part.get()), data);
    return part;
}

// An HTML body file replaces htmlBody. With no HTML, a text/plain part is made even when the plain
// body is empty too. With no plain text, only the HTML part is made. With both, they form
// multipart/alternative, plain first and HTML last, the form a reader prefers. The "alt-" prefix
// keeps this boundary distinct from the outer one.
Ref<GMimeObject> bodyPart(const Message &m, const QString &boundary)
{
    QString html = m.htmlBody;
    if (!m.htmlBodyFile.isEmpty())
        html = readFileText(m.htmlBodyFile);
    if (html.isEmpty())
        return textPart("plain", m.body);
    if (m.body.isEmpty())
        return textPart("html", html);
    Ref<GMimeObject> alt(GMIME_OBJECT(g_mime_multipart_new_with_subtype("alternative")));
    g_mime_multipart_set_boundary(GMIME_MULTIPART(alt.get()), utf8(QStringLiteral("alt-") + boundary).constData());
    // The multipart holds its own reference to the part, so the temporary Ref returned by textPart
    // may release its reference at the end of the statement.
    g_mime_multipart_add(GMIME_MULTIPART(alt.get()), textPart("plain", m.body).get());
    g_mime_multipart_add(GMIME_MULTIPART(alt.get()), textPart("html", html).get());
    return alt;
}

void setImportance(GMimeObject *m, int importance)
{
    // Only 0 and 2 are special. 0 gives low/5 and 2 gives high/1; 1, -1 or 7 all give normal/3.
    const char *level = importance == 0 ? "low" : importance == 2 ? "high" : "normal";
    const char *priority = importance == 0 ? "5" : importance == 2 ? "1" : "3";
    g_mime_object_set_header(m, "Importance", level, nullptr);
    g_mime_object_set_header(m, "X-Priority", priority, nullptr);
}

// CR LF line ends throughout, headers folded by GMime below 998 characters.
QByteArray written(GMimeObject *message)
{
    // The options object is not a GObject, so it is freed by hand once writing is done.
    GMimeFormatOptions *options = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    const Ref<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(message, options, out.get());
    g_mime_format_options_free(options);
    // The byte array belongs to the memory stream. QByteArray copies those bytes before `out`
    // releases the stream on return.
    const GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QByteArray(reinterpret_cast<const char *>(bytes->data), qsizetype(bytes->len));
}

QString newBoundary()
{
    // The boundary is a prefix plus 16 zero-padded hex digits of a 64-bit random number and 8 of a
    // 32-bit one, always 31 characters long.
    return QStringLiteral("nvship-%1%2")
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

void checkRecipients(const Message &m)
{
    // An empty address fails isValidAddress. So with skipEmpty false, an empty To entry throws,
    // while empty Cc and Bcc entries are skipped. The text shown is "name<address>", with no
    // space, when a name is present.
    auto check = [](const QList<Recipient> &list, bool skipEmpty) {
        for (const Recipient &r : list) {
            if (skipEmpty && r.address.isEmpty())
                continue;
            if (!isValidAddress(r.address)) {
                const QString shown = r.name.isEmpty() ? r.address : r.name + QLatin1Char('<') + r.address + QLatin1Char('>');
                throw Error(err::MailUnresolvedAddress, QStringLiteral("Cannot resolve address '%1'").arg(shown));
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

// The read callback libcurl calls for the upload. It copies at most size*count bytes from the
// offset `sent` and advances that offset. Returning 0 once everything is sent tells libcurl the
// message has ended.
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
    // In SMTP the incoming header lines are the server's reply lines. Each 4xx or 5xx line
    // overwrites the one before, so the last refusal is the one kept. libcurl requires a return of
    // 0.
    if (type == CURLINFO_HEADER_IN) {
        const QString line = QString::fromUtf8(data, static_cast<qsizetype>(size)).trimmed();
        if (line.startsWith(QLatin1Char('4')) || line.startsWith(QLatin1Char('5')))
            *static_cast<QString *>(user) = line;
    }
    return 0;
}

// Owns the recipient list. Copying is deleted so the list is freed exactly once, and only after
// curl_easy_perform, since libcurl reads it during the transfer.
struct CurlList {
    curl_slist *list = nullptr;
    CurlList() = default;
    CurlList(const CurlList &) = delete;
    CurlList &operator=(const CurlList &) = delete;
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

void checkSender(const Transport &t, const Recipient &sender)
{
    // The message quotes the sender as typed, not the parsed address.
    if (!isValidAddress(sender.address))
        throw Error(err::MailSendFailed, QStringLiteral("כתובת השולח אינה תקינה: '%1'").arg(t.from));
}

void checkTransport(const Transport &t, const Recipient &sender)
{
    // Checked in order: server, then port range 1 to 65535, then sender. The first failure is the
    // one reported.
    if (t.server.trimmed().isEmpty())
        throw Error(err::MailSendFailed, QStringLiteral("לא הוגדר שרת דואר יוצא (SMTP)"));
    if (t.port < 1 || t.port > 65535)
        throw Error(err::MailSendFailed, QStringLiteral("מספר הפורט של שרת הדואר אינו תקין: %1").arg(t.port));
    checkSender(t, sender);
}

// A message appears in the outbox only whole: it is written under a passing
// name and linked in under a name no other message holds, so a mail program
// collecting the folder never picks up half of one.
void putInOutbox(const QString &folder, const QByteArray &mime)
{
    if (!fs::folderExists(folder))
        throw Error(err::MailSendFailed, QStringLiteral("תיבת הדואר היוצא אינה קיימת: %1").arg(folder));
    // The stem is the local time down to milliseconds, so messages written in different
    // milliseconds start from different names.
    const QString stem = folder + QLatin1Char('/') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // Flushed to the disk before it takes its name: the dispatch marks the
    // file's documents as sent once this returns.
    fs::PartFile part(fs::uniquePartName(stem + QStringLiteral(".eml")));
    try {
        // A write failure is re-thrown as MailSendFailed, naming the folder and keeping the
        // original description.
        fs::writeNewFileDurably(part.path(), mime);
    } catch (const Error &e) {
        throw Error(err::MailSendFailed,
                    QStringLiteral("ההודעה לא נכתבה לתיבת הדואר היוצא %1: %2").arg(folder, e.description()));
    }
    // Names are tried in turn: stem.eml, then stem-2.eml, stem-3.eml and so on. A false from
    // moveIntoPlace moves on to the next number.
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? stem + QStringLiteral(".eml") : QStringLiteral("%1-%2.eml").arg(stem).arg(n);
        if (fs::moveIntoPlace(part.path(), name)) {
            // keep is called only after the part file has taken its final name.
            part.keep();
            // Syncing the folder after the move puts the new name on disk before the caller marks
            // documents as sent.
            fs::syncFolderOf(name);
            return;
        }
    }
}

void setOptions(CURL *c, const Transport &t)
{
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readChunk);
    // libcurl calls the debug function only in verbose mode. Without this, noteReply would never
    // see a reply.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L); // feeds noteReply; nothing is printed
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, noteReply);
    // With NOSIGNAL, libcurl handles its timeouts without signals, which matters when other
    // threads are running.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(t.timeoutSeconds));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(t.timeoutSeconds));
    // The transfer is aborted only when it stays under 1 byte per second for timeoutSeconds. A
    // slow but moving upload runs to the end.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(t.timeoutSeconds));
    // CURLUSESSL_ALL fails the send rather than going on in plain text when STARTTLS cannot be set
    // up. Implicit TLS comes from the smtps scheme instead.
    if (t.tls == Transport::Tls::StartTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
}

void submit(const Transport &t, const Recipient &sender, const Message &m, const QByteArray &mime)
{
    // curl_global_init runs once, through the static's initialisation.
    static const CURLcode initialized = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialized;
    std::unique_ptr<CURL, void (*)(CURL *)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw Error(err::MailSendFailed, QStringLiteral("the mail transport could not start"));
    CURL *c = curl.get();
    CurlList rcpt;
    // Bcc addresses reach the server only here, in the envelope. buildMime never writes them as
    // headers.
    for (const QList<Recipient> *list : {&m.to, &m.cc, &m.bcc})
        for (const Recipient &r : *list)
            if (!r.address.isEmpty())
                rcpt.add(QLatin1Char('<') + r.address + QLatin1Char('>'));
    Upload upload{mime};
    QString reply;
    // The error buffer, upload state and reply string are passed to libcurl by pointer. They are
    // locals that live until curl_easy_perform returns.
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray url = serverUrl(t).toUtf8();
    const QByteArray from = ('<' + sender.address + '>').toUtf8();
    const QByteArray user = t.user.toUtf8(), password = t.password.toUtf8();

    setOptions(c, t);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.list);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(mime.size()));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &reply);
    // Credentials are set only when a user name is given. The password may be empty.
    if (!t.user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK)
        return;
    // The transport's error text, or its generic text for the code, becomes "reply (transport
    // text)" when the server refused with a 4xx or 5xx reply.
    QString why = QString::fromUtf8(errorText);
    if (why.isEmpty())
        why = QString::fromUtf8(curl_easy_strerror(rc));
    // The server's own reply says more than the transport's summary when
    // the server was the one that refused.
    if (!reply.isEmpty())
        why = reply + QStringLiteral(" (") + why + QLatin1Char(')');
    throw Error(err::MailSendFailed, QStringLiteral("שליחת הדואר נכשלה: %1").arg(why));
}

} // namespace

bool isValidAddress(const QString &address)
{
    // Atoms of letters, digits and the RFC 5322 specials, joined by single
    // dots; labels of letters, digits and inner hyphens.
    static const QRegularExpression shape(
        QStringLiteral("^(?=[^@]{1,64}@)[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*"
                       "@((?!-)[A-Za-z0-9-]{1,63}(?<!-)\\.)+(?!-)[A-Za-z0-9-]{1,63}(?<!-)\\z"));
    static const QRegularExpression numericEnd(QStringLiteral("\\.[0-9]+\\z"));
    // The length is checked first. The lookahead keeps the text before '@' to 1 to 64 characters.
    // \z, unlike $, does not accept a trailing newline.
    return address.size() <= 254 && shape.match(address).hasMatch() && !numericEnd.match(address).hasMatch();
}

QByteArray buildMime(const Message &message, const QString &from, const QDateTime &date, const QString &boundary)
{
    startGMime();
    const Recipient sender = parseSender(from);
    // With no '@', indexOf gives -1 and the whole address becomes the domain.
    const QString domain = sender.address.mid(sender.address.indexOf(QLatin1Char('@')) + 1);
    const Ref<GMimeMessage> m(g_mime_message_new(TRUE));
    GMimeObject *headers = GMIME_OBJECT(m.get());
    // In UTC, so the header never depends on the desk's time zone rules.
    GDateTime *when = g_date_time_new_from_unix_utc(date.toSecsSinceEpoch());
    // Only whole seconds reach the Date header; milliseconds are dropped.
    g_mime_message_set_date(m.get(), when);
    g_date_time_unref(when);
    addRecipients(m.get(), GMIME_ADDRESS_TYPE_FROM, {sender});
    addRecipients(m.get(), GMIME_ADDRESS_TYPE_TO, message.to);
    addRecipients(m.get(), GMIME_ADDRESS_TYPE_CC, message.cc);
    g_mime_message_set_subject(m.get(), utf8(message.subject).constData(), "UTF-8");
    // The Message-ID reuses the random boundary, so it is unique exactly as far as the boundary
    // is.
    g_mime_message_set_message_id(m.get(), utf8(boundary + QLatin1Char('@') + domain).constData());
    setImportance(headers, message.importance);

    const Ref<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    g_mime_multipart_set_boundary(mixed.get(), utf8(boundary).constData());
    // Empty attachment paths are skipped. Any other missing file throws from readBytes and ends
    // the build.
    g_mime_multipart_add(mixed.get(), bodyPart(message, boundary).get());
    for (const Attachment &a : message.attachments)
        if (!a.path.isEmpty())
            g_mime_multipart_add(mixed.get(), attachmentPart(a).get());
    // The message takes its own reference to the mixed part, so the Ref here can release its one.
    g_mime_message_set_mime_part(m.get(), GMIME_OBJECT(mixed.get()));
    return written(headers);
}

void send(const Transport &transport, const Message &message)
{
    // Recipients are checked before the message is built, so no file is read and no connection is
    // opened for a message that will be refused.
    checkRecipients(message);
    const Recipient sender = parseSender(transport.from);
    // In outbox mode only the sender is checked. Server, port and credentials may be left empty.
    if (!transport.outbox.isEmpty()) {
        checkSender(transport, sender);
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
    // A byte order mark is removed before decoding, so it never appears in the text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Plain ASCII is valid UTF-8 and is returned from this branch. Only bytes that fail to decode
    // as UTF-8 are read as windows-1255.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return fromWindows1255(bytes);
}

} // namespace nv::mail
