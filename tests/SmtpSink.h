#pragma once
// An SMTP server on loopback inside the test process, for tests that need to
// see exactly what a carrier's mail server was handed: every message it
// accepted, whole (the server answers 250 only once the message has been
// kept), and nothing of a client that vanished in the middle of one. It can
// also go wrong on purpose: refuse at its greeting, or take a message for
// `hangUpOn` up to the DATA command and hang up after its first bytes.

#include <QByteArray>
#include <QList>
#include <QString>

// GLib names a member "signals", which Qt's keywords turn into "public".
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace nv::test {

// The first attachment of a message as a mail client reads it: the file
// name shown and the bytes; an empty name when it carries none.
struct MailFile {
    QString name;
    QByteArray bytes;
};
inline MailFile firstAttachment(const QByteArray &mime)
{
    g_mime_init();
    GMimeStream *in = g_mime_stream_mem_new_with_buffer(mime.constData(), size_t(mime.size()));
    GMimeParser *parser = g_mime_parser_new_with_stream(in);
    GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
    MailFile file;
    if (message)
        g_mime_message_foreach(message, [](GMimeObject *, GMimeObject *part, gpointer data) {
            auto *f = static_cast<MailFile *>(data);
            if (!f->name.isEmpty() || !GMIME_IS_PART(part) || !g_mime_part_is_attachment(GMIME_PART(part)))
                return;
            f->name = QString::fromUtf8(g_mime_part_get_filename(GMIME_PART(part)));
            GMimeStream *out = g_mime_stream_mem_new();
            g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(part)), out);
            const GByteArray *b = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
            f->bytes = QByteArray(reinterpret_cast<const char *>(b->data), qsizetype(b->len));
            g_object_unref(out);
        }, &file);
    for (gpointer object : {gpointer(message), gpointer(parser), gpointer(in)})
        if (object)
            g_object_unref(object);
    return file;
}

class SmtpSink {
public:
    enum class Fault { None, RefuseGreeting, HangUpInData };

    struct Received {
        QByteArray recipients; // the RCPT TO lines, joined
        QByteArray message;    // as the client sent it, dots unstuffed
        MailFile attachment() const { return firstAttachment(message); }
    };

    explicit SmtpSink(Fault fault = Fault::None, QString hangUpOn = QString()) : fault_(fault), hangUpOn_(std::move(hangUpOn))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listener_, 8) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~SmtpSink()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
    }
    SmtpSink(const SmtpSink &) = delete;
    SmtpSink &operator=(const SmtpSink &) = delete;

    // Each message is answered only after this long: a carrier's slow
    // server, which keeps a dispatch running while other desks start.
    void setReplyDelay(int ms) { replyDelayMs_ = ms; }
    // While held, a message is taken but its answer waits: the sending run
    // stays in the middle of its mail for as long as a test needs.
    void holdReplies(bool hold) { hold_ = hold; }
    int port() const { return port_; }
    int accepted() const { return accepted_; }
    int hungUp() const { return hungUp_; }
    // Every message accepted so far, in the order they came.
    QList<Received> received() const
    {
        std::lock_guard<std::mutex> g(m_);
        return received_;
    }

private:
    void serve()
    {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int c = ::accept(listener_, nullptr, nullptr);
            if (c < 0)
                continue;
            timeval t{5, 0};
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
            talk(c);
            ::close(c);
        }
    }
    static void say(int c, const char *line) { (void)!::send(c, line, std::strlen(line), MSG_NOSIGNAL); }
    // What the client sends up to `mark`, without it; false when the client
    // is gone first. Searched from where the last look ended: messages run
    // to megabytes.
    static bool upTo(int c, QByteArray &buffer, const char *mark, QByteArray &got)
    {
        for (qsizetype from = 0;;) {
            const qsizetype end = buffer.indexOf(mark, from);
            if (end >= 0) {
                got = buffer.left(end);
                buffer.remove(0, end + qsizetype(std::strlen(mark)));
                return true;
            }
            from = std::max<qsizetype>(0, buffer.size() - 4);
            char chunk[65536];
            const ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            buffer.append(chunk, n);
        }
    }
    void talk(int c)
    {
        QByteArray buffer, l, rcpt, body;
        const bool refusing = fault_ == Fault::RefuseGreeting;
        say(c, refusing ? "554 5.3.2 mail.carrier.example takes no mail at this time\r\n" : "220 mail.carrier.example ESMTP\r\n");
        while (upTo(c, buffer, "\r\n", l)) {
            const QByteArray verb = l.left(4).toUpper();
            if (verb == "QUIT") {
                say(c, "221 2.0.0 bye\r\n");
                return;
            } else if (refusing) {
                say(c, "503 5.5.1 no service\r\n");
            } else if (verb == "EHLO" || verb == "HELO") {
                say(c, "250 mail.carrier.example\r\n");
            } else if (verb == "RCPT") {
                rcpt += l + "\n";
                say(c, "250 ok\r\n");
            } else if (verb == "DATA") {
                say(c, "354 go ahead\r\n");
                if (fault_ == Fault::HangUpInData && !hangUpOn_.isEmpty() && rcpt.contains(hangUpOn_.toUtf8())) {
                    // The first bytes of the message, then the line is gone.
                    char chunk[512];
                    (void)!::recv(c, chunk, sizeof chunk, 0);
                    ++hungUp_;
                    return;
                }
                if (!upTo(c, buffer, "\r\n.\r\n", body))
                    return;
                body += "\r\n";
                if (body.startsWith(".."))
                    body.remove(0, 1);
                body.replace("\r\n..", "\r\n.");
                {
                    std::lock_guard<std::mutex> g(m_);
                    received_.append({rcpt, body});
                }
                ++accepted_;
                rcpt.clear();
                if (replyDelayMs_ > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(replyDelayMs_));
                while (hold_ && !stop_)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                say(c, "250 2.0.0 queued\r\n");
            } else {
                say(c, "250 ok\r\n"); // MAIL, RSET, NOOP
            }
        }
    }

    Fault fault_;
    QString hangUpOn_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false}, hold_{false};
    std::atomic<int> accepted_{0}, hungUp_{0}, replyDelayMs_{0};
    mutable std::mutex m_;
    QList<Received> received_;
    std::thread thread_;
};

} // namespace nv::test
