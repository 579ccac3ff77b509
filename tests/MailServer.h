#pragma once
// The throwaway SMTP server that ctest starts for the mail tests (fixture
// "MailServer", tests/fixtures/smtp-server.sh). A test that uses it
// declares NEEDS_MAIL_SERVER in tests/CMakeLists.txt.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QUuid>
#include <gtest/gtest.h>

namespace nv::test {

inline QString mailServerDir() { return QStringLiteral(NVSHIP_MAIL_SERVER_DIR); }

// The server's port; 0 (and a failed test) when it is not running.
inline int mailServerPort()
{
    QFile f(mailServerDir() + QStringLiteral("/port"));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "the test mail server is not running (fixture MailServer)";
        return 0;
    }
    return QString::fromLatin1(f.readAll()).trimmed().toInt();
}

// An address no other test uses, so tests that share the server never see
// each other's mail. `prefix` "refused" makes the server turn it away.
inline QString uniqueAddress(const QString &prefix)
{
    return prefix + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(12)
           + QStringLiteral("@carrier.example");
}

// The messages of a maildir (its "new" folder) sent to `recipient`, or all
// of them, oldest first, as tests/fixtures/smtp-read.py reads them.
inline QJsonArray readMaildir(const QString &maildir, const QString &recipient = QString())
{
    QStringList args{QStringLiteral(NVSHIP_SOURCE_DIR "/tests/fixtures/smtp-read.py"), maildir};
    if (!recipient.isEmpty())
        args << recipient;
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), args);
    if (!py.waitForFinished(30000) || py.exitCode() != 0) {
        ADD_FAILURE() << "reading the maildir failed: " << py.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(py.readAllStandardOutput()).array();
}

// What the test server accepted for `recipient`.
inline QJsonArray mailFor(const QString &recipient)
{
    return readMaildir(mailServerDir() + QStringLiteral("/maildir"), recipient);
}

} // namespace nv::test
