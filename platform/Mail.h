#pragma once
// The mail transport that stands in for the desktop mail client: an SMTP
// submission through libcurl.
//
// A message is built once as a complete MIME text by GMime (UTF-8
// throughout, Hebrew subjects, names and file names encoded so that every
// client shows them), and every failure travels up as nv::Error with the
// server's own words: err::MailUnresolvedAddress for an address that does
// not resolve (a warning to the dispatch run), err::MailSendFailed for
// anything else (which ends it).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace nv::mail {

struct Transport {
    QString server;
    int port = 25;
    enum class Tls { None, StartTls, Implicit } tls = Tls::None;
    QString user;
    QString password;
    // "address" or "Display Name <address>".
    QString from;
    // Connecting, each server reply, and a stalled upload are each limited
    // by this; a large attachment on a slow line is not cut off as a whole.
    int timeoutSeconds = 30;
    // When set, messages are not submitted but left in this folder as
    // complete .eml files, the way a mail client keeps its outbox while
    // offline; the server fields are then not needed.
    QString outbox;
};

struct Recipient {
    QString address;
    QString name;
};

struct Attachment {
    QString path;
    // The file name the receiver sees; only its last path component counts.
    QString displayName;
};

struct Message {
    // Entries with an empty address are skipped.
    QList<Recipient> to, cc, bcc;
    QString subject;
    QString body;
    QString htmlBody;
    // When set, its text replaces htmlBody (see readFileText).
    QString htmlBodyFile;
    QList<Attachment> attachments;
    // 0 low, 1 normal, 2 high; anything else is normal.
    int importance = 1;
};

// What stands in for resolving a recipient: a plain ASCII address
// local@domain, accepted when
//  - it is at most 254 characters, with exactly one "@";
//  - the local part is 1 to 64 characters of letters, digits and
//    ! # $ % & ' * + - / = ? ^ _ ` { | } ~ and dots, not starting or ending
//    with a dot and without two dots in a row (no quoted local parts);
//  - the domain has at least two labels separated by dots, each 1 to 63
//    letters, digits and hyphens, not starting or ending with a hyphen, and
//    the last label is not all digits (no bare IP addresses or literals).
// So blanks, control characters, "<", ">", ",", ";", quotes, brackets and
// non-ASCII letters never pass.
bool isValidAddress(const QString &address);

// The whole message as sent, CR LF line ends, no line over 998 characters,
// Bcc not among the headers. Dot-stuffing is the transport's job. Reads
// htmlBodyFile and the attachments; a missing one throws nv::Error 53.
QByteArray buildMime(const Message &message, const QString &from, const QDateTime &date,
                     const QString &boundary);

// Checks every recipient before anything goes out (MailUnresolvedAddress,
// with the text "Cannot resolve address '...'"), then submits the message to
// the server, or puts it in the outbox folder (never replacing a message
// there). Throws nv::Error on every failure: MailSendFailed with the
// server's own reply when the server refuses.
void send(const Transport &transport, const Message &message);

// The whole file as text: UTF-8 when it has a UTF-8 byte order mark or is
// valid UTF-8, windows-1255 otherwise. A missing file throws nv::Error 53.
QString readFileText(const QString &deskPath);

} // namespace nv::mail
