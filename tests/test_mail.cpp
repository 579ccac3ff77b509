// The mail transport: which addresses pass for resolvable, the message as a
// mail client reads it back, and what the real test server accepts, refuses
// and delivers.

#include "Caught.h"
#include "MailServer.h"
#include "QtPrint.h"
#include "SilentPort.h"
#include "platform/Mail.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace nv;
using namespace nv::mail;
using namespace Qt::StringLiterals;

namespace {

// A sender with a Hebrew display name. The tests compare it against the parsed From header, so the
// name must come back intact after header encoding.
const QString Shipper = u"משלוחים <desk@shipper.example>"_s;

// A binary attachment: every byte value, line ends of all kinds, a dot line.
QByteArray awkwardBytes()
{
    // Builds all 256 byte values in order. The tail then adds a CR LF, a line holding only a dot,
    // a bare CR and a bare LF, so any rewriting of line ends or dots in transit shows up as a byte
    // mismatch.
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b += char(i);
    return b + "\r\n.\r\nline\rCR\nLF\r\n";
}

// The parsed JSON carries each attachment's content as base64 text under "data". Decoding it gives
// the raw bytes for an exact comparison.
QByteArray attachmentData(const QJsonValue &attachment) { return QByteArray::fromBase64(attachment["data"].toString().toLatin1()); }

// Runs f through test::caught and keeps only the number of the error it caught, so a test can
// compare against an err:: code.
int errorOf(const std::function<void()> &f) { return test::caught(f).number(); }

// Cc and Bcc each hold one entry with no address and no name. The server test sends this message
// as it is, and the read-back test sees no blank Cc in the headers.
Message fileMail(const QString &to, const QString &attachment)
{
    Message m;
    m.to = {{to, QString()}};
    m.cc = {{QString(), QString()}};
    m.bcc = {{QString(), QString()}};
    m.subject = u"קובץ משלוחים"_s;
    m.body = u"רצב קובץ משלוחים מחברתנו"_s;
    // The full path doubles as the display name. The read-back test expects only the path's last
    // part as the filename.
    m.attachments = {{attachment, attachment}};
    return m;
}

struct MailTest : ::testing::Test {
    // Holds the attachment files, the scratch maildir and any outbox the tests create. It is
    // removed with the fixture.
    QTemporaryDir dir;

    // Writes the bytes under the scratch directory and returns the full path. A failed open is an
    // EXPECT, not an ASSERT, so the caller still gets the path and fails later on its content.
    QString file(const QString &name, const QByteArray &bytes) const
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The message as a client reads it, through a maildir of its own.
    QJsonObject parsed(const QByteArray &mime)
    {
        // Every call writes to the same name "1", replacing the previous message, so the box never
        // holds more than one. The first element is that message. An empty object makes the field
        // checks fail instead of indexing out of range.
        QDir(dir.path()).mkpath(u"box/new"_s);
        file(u"box/new/1"_s, mime);
        const QJsonArray all = test::readMaildir(dir.filePath(u"box"_s));
        return all.isEmpty() ? QJsonObject() : all[0].toObject();
    }
    Transport server() const
    {
        // Points at the local test server, with a ten-second limit so that a stalled exchange ends
        // the test rather than hanging it.
        Transport t;
        t.server = u"127.0.0.1"_s;
        t.port = test::mailServerPort();
        t.from = Shipper;
        t.timeoutSeconds = 10;
        return t;
    }
};

} // namespace

TEST(Address, PlainAddressesResolveAndAnythingElseDoesNot)
{
    // These pass: a plus tag, dots in the local part, hyphens and an underscore, an apostrophe,
    // and an all-digit local part.
    for (const char *good : {"a@b.co", "first.last+tag@mail.example.com", "x_y-z@sub-domain.example", "o'brien@example.org",
                             "123@example.com"})
        EXPECT_TRUE(isValidAddress(QString::fromLatin1(good))) << good;
    // These fail: empty input, a domain without a dot, doubled or misplaced dots and at-signs, IP
    // and bracketed domains, quoting, angle brackets, lists, CR LF header injection, non-ASCII
    // text and three length limits. The limits are worked out as follows. A 65-character local
    // part is one too long. A 64-character label is one too long. Five legal 60-character labels
    // with dots plus "com" make 5 × 61 + 3 = 308 characters, so the domain as a whole is too long.
    const QString bad[] = {QString(), u"plain"_s, u"a@b"_s, u"@b.com"_s, u"a@@b.com"_s, u"a@b@c.com"_s, u".a@b.com"_s,
                           u"a.@b.com"_s, u"a..b@c.com"_s, u"a b@c.com"_s, u"a@-b.com"_s, u"a@b-.com"_s, u"a@b..com"_s,
                           u"a@10.0.0.1"_s, u"a@[10.0.0.1]"_s, u"\"a\"@b.com"_s, u"<a@b.com>"_s, u"a@b.com, c@d.com"_s,
                           u"a@b.com\r\nBcc: x@y.com"_s, u"a@b.com\n"_s, u"דני@חברה.co.il"_s, QString(65, u'a') + u"@b.com"_s,
                           u"a@"_s + QString(64, u'b') + u".com"_s, u"a@"_s + (QString(60, u'b') + u'.').repeated(5) + u"com"_s};
    for (const QString &a : bad)
        EXPECT_FALSE(isValidAddress(a)) << a.toStdString();
}

TEST_F(MailTest, TheMessageReadsBackWithHebrewHeadersBodyAndTheExactAttachment)
{
    Message m = fileMail(u"carrier@example.com"_s, file(u"ups_spt.77.12.txt"_s, awkwardBytes()));
    m.to << Recipient{u"second@example.com"_s, u"דני \"הנהג\""_s};
    // A real Cc and a blank one. Only the real address reaches the Cc header.
    m.cc = {{u"copy@example.com"_s, QString()}, {QString(), QString()}};
    m.bcc = {{u"hidden@example.com"_s, QString()}};
    // A long Hebrew subject ending in an emoji, a character outside the 16-bit range. It has to
    // come back identical however the header is encoded and folded.
    m.subject = u"קובץ משלוחים ליום רביעי – חברת ההובלות הגדולה בישראל, סניף מרכז 😀"_s;
    m.body = u"שלום,\nמצורף קובץ.\r\nתודה"_s;
    // A Windows-style path as display name. Only the part after the last backslash may be used as
    // the filename.
    m.attachments << Attachment{file(u"b.csv"_s, "x"), u"c:\\out\\יומן 3.csv"_s};
    m.importance = 2;

    // The fixed boundary keeps the output repeatable. The time is noon at an offset of 7200
    // seconds, which is two hours ahead of UTC, so the Date header must read 10:00:00 +0000.
    const QByteArray mime = buildMime(m, Shipper, QDateTime(QDate(2006, 3, 4), QTime(12, 0), QTimeZone(7200)), u"BOUNDARY"_s);
    // mid(0, count of '\n') drops the piece after the last LF, so only complete lines are checked.
    // Each must end CR LF, and is at most 999 bytes counting the CR, which makes 1000 with the LF.
    for (const QByteArray &line : mime.split('\n').mid(0, mime.count('\n'))) {
        EXPECT_TRUE(line.endsWith('\r')) << line.toStdString();
        EXPECT_LE(line.size(), 999);
    }
    // The blind copy's address must appear nowhere in the message, whether in a header or in the
    // body.
    EXPECT_FALSE(mime.contains("hidden@")) << "a blind copy is not among the headers";
    EXPECT_TRUE(mime.contains("Date: Sat, 04 Mar 2006 10:00:00 +0000\r\n")) << "in UTC";

    const QJsonObject got = parsed(mime);
    EXPECT_EQ(got["subject"].toString(), m.subject);
    EXPECT_EQ(got["from"].toString(), Shipper);
    EXPECT_EQ(got["to"].toString(), u"carrier@example.com, \"דני \\\"הנהג\\\"\" <second@example.com>"_s);
    EXPECT_EQ(got["cc"].toString(), u"copy@example.com"_s);
    EXPECT_EQ(got["bcc"].toString(), QString());
    EXPECT_EQ(got["importance"].toString(), u"high"_s);
    EXPECT_EQ(got["plain"].toString(), u"שלום,\r\nמצורף קובץ.\r\nתודה"_s) << "every line end is CR LF";
    const QJsonArray files = got["attachments"].toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0]["filename"].toString(), u"ups_spt.77.12.txt"_s) << "the path's last part only";
    EXPECT_EQ(attachmentData(files[0]), awkwardBytes());
    EXPECT_EQ(files[1]["filename"].toString(), u"יומן 3.csv"_s);
    EXPECT_EQ(attachmentData(files[1]), "x");
}

TEST_F(MailTest, HtmlBodiesTheirFileAndMissingFiles)
{
    Message m;
    m.to = {{u"a@example.com"_s, QString()}};
    m.body = u"טקסט"_s;
    m.htmlBody = u"<p>ignored</p>"_s;
    m.htmlBodyFile = file(u"body.htm"_s, toWindows1255(u"<p>שלום</p>"_s));
    // Captures m by reference, so each call builds from the message as changed by the steps that
    // follow.
    const auto build = [&] { return buildMime(m, u"d@shipper.example"_s, QDateTime::currentDateTime(), u"B1"_s); };
    const QJsonObject both = parsed(build());
    EXPECT_TRUE(both["plain"].toString().startsWith(u"טקסט"_s));
    // Both the body and the HTML file are present; the HTML file's windows-1255 text wins over
    // htmlBody and is decoded back to Hebrew.
    EXPECT_TRUE(both["html"].toString().startsWith(u"<p>שלום</p>"_s)) << "the file's text replaces the body";

    m.htmlBodyFile = dir.filePath(u"missing.htm"_s);
    // A missing HTML body file fails the build itself with FileNotFound.
    EXPECT_EQ(errorOf(build), err::FileNotFound);
    // The HTML file is cleared so that the next failure can only come from the missing attachment.
    m.htmlBodyFile.clear();
    m.attachments = {{dir.filePath(u"gone.txt"_s), QString()}};
    EXPECT_EQ(errorOf(build), err::FileNotFound);
}

TEST_F(MailTest, FileTextIsReadAsUtf8OrWindows1255)
{
    // A UTF-8 byte order mark is dropped. Text without one is still taken as UTF-8 when it decodes
    // as UTF-8, and its CR LF is kept. Otherwise the bytes are read as windows-1255.
    EXPECT_EQ(readFileText(file(u"a"_s, "\xEF\xBB\xBF" + u"שלום"_s.toUtf8())), u"שלום"_s);
    EXPECT_EQ(readFileText(file(u"b"_s, u"שלום\r\n"_s.toUtf8())), u"שלום\r\n"_s);
    EXPECT_EQ(readFileText(file(u"c"_s, toWindows1255(u"שלום"_s))), u"שלום"_s);
    EXPECT_EQ(errorOf([&] { readFileText(dir.filePath(u"none"_s)); }), err::FileNotFound);
}

// ---- through the test server -----------------------------------------------

TEST_F(MailTest, TheServerDeliversToEveryRecipientHidingTheBlindCopyAndOneRefusedRecipientStopsTheMail)
{
    // Addresses unique to this run, so mailFor sees only this test's delivery.
    const QString to = test::uniqueAddress(u"to"_s), bcc = test::uniqueAddress(u"bcc"_s);
    Message m = fileMail(to, file(u"nvprlog3.htm"_s, awkwardBytes()));
    m.bcc = {{bcc, QString()}};
    send(server(), m);
    const QJsonArray got = test::mailFor(to);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0]["subject"].toString(), u"קובץ משלוחים"_s);
    // The blind copy is among the envelope recipients the server recorded, but the delivered
    // message has no Bcc header.
    EXPECT_TRUE(got[0]["rcpt"].toString().contains(bcc));
    EXPECT_EQ(got[0]["bcc"].toString(), QString());
    EXPECT_EQ(attachmentData(got[0]["attachments"][0]), awkwardBytes());

    // An error in the server's words, and nothing goes out.
    m.cc = {{test::uniqueAddress(u"refused"_s), QString()}};
    const Error e = test::caught([&] { send(server(), m); });
    EXPECT_EQ(e.number(), err::MailSendFailed);
    for (const QString &part : {u"550 5.1.1"_s, u"no such mailbox"_s})
        EXPECT_TRUE(e.description().contains(part)) << e.description().toStdString();
    EXPECT_TRUE(e.description().startsWith(u"שליחת הדואר נכשלה: "_s)) << e.description().toStdString();
    // The count is still the single earlier delivery, so nothing of the refused send was delivered
    // to the other recipients.
    EXPECT_EQ(test::mailFor(to).size(), 1) << "one refused recipient stops the whole mail";
}

TEST_F(MailTest, AnAddressThatDoesNotResolveStopsTheMailBeforeAnyConnection)
{
    // A listening socket that is never served: a connection would hang.
    test::SilentPort silent;
    ASSERT_NE(silent.port, 0);
    Transport t = server();
    // A two-second timeout bounds the run if validation were ever skipped and the silent port were
    // dialled.
    t.port = silent.port;
    t.timeoutSeconds = 2;
    Message m = fileMail(QString(), file(u"f.txt"_s, "x"));
    Error e = test::caught([&] { send(t, m); });
    EXPECT_EQ(e.number(), err::MailUnresolvedAddress);
    // The empty To address is quoted as '' in the message.
    EXPECT_EQ(e.description(), u"Cannot resolve address ''"_s);
    m.to = {{u"ok@example.com"_s, QString()}};
    m.cc = {{u"not an address"_s, u"דני"_s}};
    // Within the quotes the description puts the display name directly before the address in angle
    // brackets.
    EXPECT_EQ(test::caught([&] { send(t, m); }).description(), u"Cannot resolve address 'דני<not an address>'"_s);
    // Proves that every address is checked before any connection is opened.
    EXPECT_FALSE(silent.someoneConnected());
}

// No server, a port nothing listens on, a bad sender, a missing outbox: each
// a refusal in the desk's words, and nothing sent or kept.
TEST_F(MailTest, AMissingServerSenderOrOutboxIsARefusal)
{
    const Message m = fileMail(u"ok@example.com"_s, file(u"f.txt"_s, "x"));
    test::SilentPort probe;
    // The port was listening a moment ago and is closed now, so a connection there is refused
    // rather than left waiting.
    const int unused = probe.port;
    probe.close();
    // Each case changes a fresh transport in one way and expects a description that starts with
    // the given text. The last case shows that the sender is still checked when an outbox is set.
    const std::pair<std::function<void(Transport &)>, QString> cases[] = {
        {[](Transport &t) { t.server.clear(); }, u"לא הוגדר שרת דואר יוצא (SMTP)"_s},
        {[](Transport &t) { t.port = 0; }, u"מספר הפורט של שרת הדואר אינו תקין: 0"_s},
        {[](Transport &t) { t.from = u"no sender"_s; }, u"כתובת השולח אינה תקינה: 'no sender'"_s},
        {[&](Transport &t) { t.port = unused; }, u"שליחת הדואר נכשלה: "_s},
        {[&](Transport &t) { t.outbox = dir.filePath(u"no-such-box"_s); }, u"תיבת הדואר היוצא אינה קיימת: "_s},
        {[&](Transport &t) { t.outbox = dir.path(), t.from = u"x"_s; }, u"כתובת השולח אינה תקינה: 'x'"_s},
    };
    for (const auto &[change, text] : cases) {
        Transport t = server();
        change(t);
        const Error e = test::caught([&] { send(t, m); });
        EXPECT_EQ(e.number(), err::MailSendFailed) << text.toStdString();
        EXPECT_TRUE(e.description().startsWith(text)) << e.description().toStdString();
    }
    // Only the attachment remains in the scratch directory. In particular, the case that used it
    // as the outbox left no message file there.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"f.txt"_s});
}

TEST_F(MailTest, TheOutboxKeepsEveryMessageWholeAndNeedsNoServer)
{
    const QString box = dir.filePath(u"outbox"_s);
    QDir().mkpath(box);
    // No server and no port are set; the outbox alone carries the mail.
    Transport t;
    t.outbox = box;
    t.from = Shipper;
    const QString attachment = file(u"ups_spt.1.7.txt"_s, awkwardBytes());
    // Two in the same millisecond must not share a name.
    send(t, fileMail(u"carrier@example.com"_s, attachment));
    send(t, fileMail(u"other@example.com"_s, attachment));

    // Sorted by name, there must be exactly two files, and both must carry their final .eml name.
    const QStringList names = QDir(box).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 2) << names.join(u' ').toStdString();
    for (const QString &n : names)
        EXPECT_TRUE(n.endsWith(u".eml"_s)) << n.toStdString() << ": no passing name is left behind";
    QFile first(QDir(box).filePath(names[0]));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    // Read back through the same maildir parser as a sent message, so the kept file is a complete
    // message.
    const QJsonObject got = parsed(first.readAll());
    EXPECT_EQ(got["subject"].toString(), u"קובץ משלוחים"_s);
    EXPECT_EQ(got["from"].toString(), Shipper);
    const QJsonArray files = got["attachments"].toArray();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(attachmentData(files[0]), awkwardBytes());
}
