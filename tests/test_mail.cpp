// The mail transport: which addresses pass for resolvable, the message as a
// mail client reads it back, and what the real test server accepts, refuses
// and delivers.

#include "Caught.h"
#include "MailServer.h"
#include "QtPrint.h"
#include "platform/Mail.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace nv;
using namespace nv::mail;

namespace {

struct MailTest : ::testing::Test {
    QTemporaryDir dir;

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
        QDir(dir.path()).mkpath(QStringLiteral("box/new"));
        file(QStringLiteral("box/new/1"), mime);
        const QJsonArray all = test::readMaildir(dir.filePath(QStringLiteral("box")));
        return all.isEmpty() ? QJsonObject() : all[0].toObject();
    }

    Transport server() const
    {
        Transport t;
        t.server = QStringLiteral("127.0.0.1");
        t.port = test::mailServerPort();
        t.from = QStringLiteral("משלוחים <desk@shipper.example>");
        t.timeoutSeconds = 10;
        return t;
    }
};

// A loopback port that listens and never answers; closed, nothing listens.
struct SilentPort {
    int fd = -1;
    int port = 0;
    SilentPort()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr *>(&a), len) == 0 && ::listen(fd, 4) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    bool someoneConnected() const
    {
        const int c = ::accept(fd, nullptr, nullptr);
        if (c >= 0)
            ::close(c);
        return c >= 0;
    }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    ~SilentPort() { close(); }
};

// A binary attachment: every byte value, line ends of all kinds, a dot line.
QByteArray awkwardBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b += char(i);
    return b + "\r\n.\r\nline\rCR\nLF\r\n";
}

Message fileMail(const QString &to, const QString &attachment)
{
    Message m;
    m.to = {{to, QString()}};
    m.cc = {{QString(), QString()}};
    m.bcc = {{QString(), QString()}};
    m.subject = QStringLiteral("קובץ משלוחים");
    m.body = QStringLiteral("רצב קובץ משלוחים מחברתנו");
    m.attachments = {{attachment, attachment}};
    return m;
}

} // namespace

TEST(Address, PlainAddressesResolveAndAnythingElseDoesNot)
{
    for (const char *good : {"a@b.co", "first.last+tag@mail.example.com", "x_y-z@sub-domain.example",
                             "o'brien@example.org", "123@example.com"})
        EXPECT_TRUE(isValidAddress(QString::fromLatin1(good))) << good;
    const QString bad[] = {QString(), QStringLiteral("plain"), QStringLiteral("a@b"), QStringLiteral("@b.com"),
                           QStringLiteral("a@@b.com"), QStringLiteral("a@b@c.com"), QStringLiteral(".a@b.com"),
                           QStringLiteral("a.@b.com"), QStringLiteral("a..b@c.com"), QStringLiteral("a b@c.com"),
                           QStringLiteral("a@-b.com"), QStringLiteral("a@b-.com"), QStringLiteral("a@b..com"),
                           QStringLiteral("a@10.0.0.1"), QStringLiteral("a@[10.0.0.1]"), QStringLiteral("\"a\"@b.com"),
                           QStringLiteral("<a@b.com>"), QStringLiteral("a@b.com, c@d.com"), QStringLiteral("a@b.com\r\nBcc: x@y.com"),
                           QStringLiteral("דני@חברה.co.il"), QString(65, QLatin1Char('a')) + QStringLiteral("@b.com"),
                           QStringLiteral("a@") + QString(64, QLatin1Char('b')) + QStringLiteral(".com"),
                           QStringLiteral("a@") + (QString(60, QLatin1Char('b')) + QLatin1Char('.')).repeated(5) + QStringLiteral("com")};
    for (const QString &a : bad)
        EXPECT_FALSE(isValidAddress(a)) << a.toStdString();
}

TEST_F(MailTest, TheMessageReadsBackWithHebrewHeadersBodyAndTheExactAttachment)
{
    const QString attachment = file(QStringLiteral("ups_spt.77.12.txt"), awkwardBytes());
    Message m = fileMail(QStringLiteral("carrier@example.com"), attachment);
    m.to << Recipient{QStringLiteral("second@example.com"), QStringLiteral("דני \"הנהג\"")};
    m.cc = {{QStringLiteral("copy@example.com"), QString()}, {QString(), QString()}};
    m.bcc = {{QStringLiteral("hidden@example.com"), QString()}};
    m.subject = QStringLiteral("קובץ משלוחים ליום רביעי – חברת ההובלות הגדולה בישראל, סניף מרכז 😀");
    m.body = QStringLiteral("שלום,\nמצורף קובץ.\r\nתודה");
    m.attachments << Attachment{file(QStringLiteral("b.csv"), "x"), QStringLiteral("c:\\out\\יומן 3.csv")};

    const QByteArray mime = buildMime(m, QStringLiteral("משלוחים <desk@shipper.example>"),
                                      QDateTime(QDate(2006, 3, 4), QTime(10, 0), QTimeZone::utc()), QStringLiteral("BOUNDARY"));
    for (const QByteArray &line : mime.split('\n').mid(0, mime.count('\n'))) {
        EXPECT_TRUE(line.endsWith('\r')) << line.toStdString();
        EXPECT_LE(line.size(), 999);
    }
    EXPECT_FALSE(mime.contains("hidden@")) << "a blind copy is not among the headers";
    EXPECT_TRUE(mime.contains("Date: Sat, 04 Mar 2006 10:00:00 +0000\r\n"));

    const QJsonObject got = parsed(mime);
    EXPECT_EQ(got["subject"].toString(), m.subject);
    EXPECT_EQ(got["from"].toString(), QStringLiteral("משלוחים <desk@shipper.example>"));
    EXPECT_EQ(got["to"].toString(), QStringLiteral("carrier@example.com, \"דני \\\"הנהג\\\"\" <second@example.com>"));
    EXPECT_EQ(got["cc"].toString(), QStringLiteral("copy@example.com"));
    EXPECT_EQ(got["bcc"].toString(), QString());
    EXPECT_EQ(got["importance"].toString(), QStringLiteral("normal"));
    EXPECT_EQ(got["plain"].toString(), QStringLiteral("שלום,\r\nמצורף קובץ.\r\nתודה")) << "every line end is CR LF";
    const QJsonArray files = got["attachments"].toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0]["filename"].toString(), QStringLiteral("ups_spt.77.12.txt")) << "the path's last part only";
    EXPECT_EQ(QByteArray::fromBase64(files[0]["data"].toString().toLatin1()), awkwardBytes());
    EXPECT_EQ(files[1]["filename"].toString(), QStringLiteral("יומן 3.csv"));
}

TEST_F(MailTest, HtmlBodiesAndTheirFile)
{
    Message m;
    m.to = {{QStringLiteral("a@example.com"), QString()}};
    m.body = QStringLiteral("טקסט");
    m.htmlBody = QStringLiteral("<p>ignored</p>");
    m.htmlBodyFile = file(QStringLiteral("body.htm"), toWindows1255(QStringLiteral("<p>שלום</p>")));
    const QJsonObject both = parsed(buildMime(m, QStringLiteral("d@shipper.example"), QDateTime::currentDateTime(), QStringLiteral("B1")));
    EXPECT_TRUE(both["plain"].toString().startsWith(QStringLiteral("טקסט")));
    EXPECT_TRUE(both["html"].toString().startsWith(QStringLiteral("<p>שלום</p>"))) << "the file's text replaces the body";

    m.htmlBodyFile = dir.filePath(QStringLiteral("missing.htm"));
    EXPECT_EQ(test::caught([&] { buildMime(m, QStringLiteral("d@shipper.example"), QDateTime::currentDateTime(), QStringLiteral("B")); }).number(),
              err::FileNotFound);
    m.htmlBodyFile.clear();
    m.attachments = {{dir.filePath(QStringLiteral("gone.txt")), QString()}};
    EXPECT_EQ(test::caught([&] { buildMime(m, QStringLiteral("d@shipper.example"), QDateTime::currentDateTime(), QStringLiteral("B")); }).number(),
              err::FileNotFound);
}

TEST_F(MailTest, FileTextIsReadAsUtf8OrWindows1255)
{
    EXPECT_EQ(readFileText(file(QStringLiteral("a"), "\xEF\xBB\xBF" + QStringLiteral("שלום").toUtf8())), QStringLiteral("שלום"));
    EXPECT_EQ(readFileText(file(QStringLiteral("b"), QStringLiteral("שלום\r\n").toUtf8())), QStringLiteral("שלום\r\n"));
    EXPECT_EQ(readFileText(file(QStringLiteral("c"), toWindows1255(QStringLiteral("שלום")))), QStringLiteral("שלום"));
    EXPECT_EQ(test::caught([&] { readFileText(dir.filePath(QStringLiteral("none"))); }).number(), err::FileNotFound);
}

// ---- through the test server -----------------------------------------------

TEST_F(MailTest, TheServerDeliversToEveryRecipientAndTheBlindCopyStaysHidden)
{
    const QString to = test::uniqueAddress(QStringLiteral("to")), bcc = test::uniqueAddress(QStringLiteral("bcc"));
    Message m = fileMail(to, file(QStringLiteral("nvprlog3.htm"), awkwardBytes()));
    m.bcc = {{bcc, QString()}};
    send(server(), m);
    const QJsonArray got = test::mailFor(to);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0]["subject"].toString(), QStringLiteral("קובץ משלוחים"));
    EXPECT_TRUE(got[0]["rcpt"].toString().contains(bcc));
    EXPECT_EQ(got[0]["bcc"].toString(), QString());
    EXPECT_EQ(QByteArray::fromBase64(got[0]["attachments"][0]["data"].toString().toLatin1()), awkwardBytes());
}

TEST_F(MailTest, ARefusedRecipientIsAnErrorInTheServersWordsAndNothingGoesOut)
{
    const QString ok = test::uniqueAddress(QStringLiteral("ok"));
    Message m = fileMail(ok, file(QStringLiteral("f.txt"), "x"));
    m.cc = {{test::uniqueAddress(QStringLiteral("refused")), QString()}};
    const Error e = test::caught([&] { send(server(), m); });
    EXPECT_EQ(e.number(), SendFailed);
    EXPECT_TRUE(e.description().contains(QStringLiteral("550 5.1.1"))) << e.description().toStdString();
    EXPECT_TRUE(e.description().contains(QStringLiteral("no such mailbox"))) << e.description().toStdString();
    EXPECT_TRUE(test::mailFor(ok).isEmpty()) << "one refused recipient stops the whole mail";
}

TEST_F(MailTest, AnAddressThatDoesNotResolveStopsTheMailBeforeAnyConnection)
{
    // A listening socket that is never served: a connection would hang.
    SilentPort silent;
    ASSERT_NE(silent.port, 0);
    Transport t = server();
    t.port = silent.port;
    t.timeoutSeconds = 2;
    Message m = fileMail(QString(), file(QStringLiteral("f.txt"), "x"));
    Error e = test::caught([&] { send(t, m); });
    EXPECT_EQ(e.number(), UnresolvedAddress);
    EXPECT_EQ(e.description(), QStringLiteral("Cannot resolve address ''"));
    m.to = {{QStringLiteral("ok@example.com"), QString()}};
    m.cc = {{QStringLiteral("not an address"), QStringLiteral("דני")}};
    e = test::caught([&] { send(t, m); });
    EXPECT_EQ(e.description(), QStringLiteral("Cannot resolve address 'דני<not an address>'"));
    EXPECT_FALSE(silent.someoneConnected());
}

TEST_F(MailTest, AMissingOrUnreachableServerIsAnError)
{
    const Message m = fileMail(QStringLiteral("ok@example.com"), file(QStringLiteral("f.txt"), "x"));
    Transport t = server();
    t.server.clear();
    EXPECT_EQ(test::caught([&] { send(t, m); }).number(), SendFailed);
    t = server();
    t.from = QStringLiteral("no sender");
    EXPECT_EQ(test::caught([&] { send(t, m); }).number(), SendFailed);
    SilentPort probe;
    t = server();
    t.port = probe.port;
    probe.close(); // nothing listens there any more
    const Error e = test::caught([&] { send(t, m); });
    EXPECT_EQ(e.number(), SendFailed);
    EXPECT_FALSE(e.description().isEmpty());
}

TEST_F(MailTest, TheOutboxKeepsEveryMessageWholeAndNeedsNoServer)
{
    const QString box = dir.filePath(QStringLiteral("outbox"));
    QDir().mkpath(box);
    Transport t;
    t.outbox = box;
    t.from = QStringLiteral("משלוחים <desk@shipper.example>");
    const QString attachment = file(QStringLiteral("ups_spt.1.7.txt"), awkwardBytes());
    // Two in the same millisecond must not share a name.
    send(t, fileMail(QStringLiteral("carrier@example.com"), attachment));
    send(t, fileMail(QStringLiteral("other@example.com"), attachment));

    const QStringList names = QDir(box).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 2) << names.join(u' ').toStdString();
    for (const QString &n : names)
        EXPECT_TRUE(n.endsWith(QStringLiteral(".eml"))) << n.toStdString() << ": no passing name is left behind";
    QFile first(QDir(box).filePath(names[0]));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QJsonObject got = parsed(first.readAll());
    EXPECT_EQ(got["subject"].toString(), QStringLiteral("קובץ משלוחים"));
    const QJsonArray files = got["attachments"].toArray();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(QByteArray::fromBase64(files[0]["data"].toString().toLatin1()), awkwardBytes());
}

TEST_F(MailTest, AMissingOutboxOrABadSenderIsAnError)
{
    Transport t;
    t.from = QStringLiteral("desk@shipper.example");
    t.outbox = dir.filePath(QStringLiteral("no-such-box"));
    const QString attachment = file(QStringLiteral("a.txt"), "x");
    EXPECT_EQ(test::caught([&] { send(t, fileMail(QStringLiteral("carrier@example.com"), attachment)); }).number(), SendFailed);

    t.outbox = dir.path();
    t.from = QStringLiteral("not an address");
    EXPECT_EQ(test::caught([&] { send(t, fileMail(QStringLiteral("carrier@example.com"), attachment)); }).number(), SendFailed);
}
