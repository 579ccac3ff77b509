#pragma once
// What the end-of-day tests share: a shipping log in a scratch folder
// (LogFixture.h), the build's account of a failure, and a desk whose
// carriers dispatch, with documents ready to send and the marks read back.

#include "LabelDesk.h"
#include "LogFixture.h"
#include "LogRows.h"
#include "Shown.h"
#include "TestSupport.h"
#include "dispatch/FileBuild.h"

#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <string>

namespace nv::test {

// The build's own account of a failure, for a failed expectation.
inline std::string why(const dispatch::BuildResult &r)
{
    return r.error ? r.error->description().toStdString() : std::string("(no error)");
}

// Exactly one message under `title`, and it says each of `parts`.
inline ::testing::AssertionResult oneSaying(const ScriptedSeam &seam, const QString &title, const QStringList &parts,
                                            Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    const QList<ShownMessage> l = titled(seam, title);
    if (l.size() != 1)
        return ::testing::AssertionFailure() << l.size() << " messages under " << title.toStdString() << ":\n"
                                             << shown(seam).toStdString();
    for (const QString &part : parts)
        if (!l[0].text.contains(part, cs))
            return ::testing::AssertionFailure() << "\"" << l[0].text.toStdString() << "\" does not say " << part.toStdString();
    return ::testing::AssertionSuccess();
}

inline const QString ClosingTitle = QStringLiteral("הודעה חשובה");
inline const QString Undispatched = QStringLiteral("\r\nמשלחים שלא נשלח להם קובץ: ");

// A desk on a fresh log (LabelDesk) with an output folder `out` for its
// carriers, sending as `Sender` once mail is turned on.
struct DispatchDesk : LabelDesk {
    static inline const QString Sender = QStringLiteral("מחסן <desk@shipper.example>");
    QString out;

    void SetUp() override
    {
        LabelDesk::SetUp();
        out = dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(out));
        panel().txtSmtpSender->setText(Sender);
        desk.seam.clear();
    }
    Panel &panel() { return desk->panel(); }
    void click(const char *command) { ASSERT_TRUE(desk->click(QString::fromLatin1(command))); }
    QString outFile(const QString &name) const { return out + QLatin1Char('/') + name; }

    // Carrier `code` (3 is there already) dispatching into `folder`, mailing
    // to `email` (none when invalid), `more` over that.
    void dispatching(int code, const QString &name, const QString &folder, const QVariant &email = {}, const QVariantMap &more = {})
    {
        db::Database d = db::Database::open(log);
        db::Recordset r = d.openRecordset(QStringLiteral("Select * From tCarrier Where TrnspCode = %1").arg(code));
        if (r.eof()) {
            r.addNew();
            setFields(r, {{QStringLiteral("TrnspCode"), code}, {QStringLiteral("FromShipNum"), 9000 + 1000 * code}});
        } else {
            r.edit();
        }
        setFields(r, dispatchingCarrier(code, folder, email));
        setFields(r, more);
        r.setValue(QStringLiteral("TrnspName"), name);
        r.update();
    }
    // `count` numbered documents of `carrier` from `firstRef`, dated today
    // and ready to send, `more` over each.
    void ready(int carrier, int firstRef, int count = 1, const QVariantMap &more = {})
    {
        addRows(log, QStringLiteral("tDocs"), count, [&](int i) {
            const int ref = firstRef + i;
            QVariantMap v{{QStringLiteral("WizFileID"), 8}, {QStringLiteral("Reference1"), ref},
                          {QStringLiteral("TrnspCode"), carrier}, {QStringLiteral("RefDate"), QDate::currentDate()},
                          {QStringLiteral("CustName"), QStringLiteral("לקוח %1").arg(ref)},
                          {QStringLiteral("Address1"), QStringLiteral("הרצל %1").arg(ref % 90)},
                          {QStringLiteral("Packs"), 1 + ref % 2}, {QStringLiteral("UPSNum"), 100000.0 + 2 * ref},
                          {QStringLiteral("UPSCode"), QStringLiteral("%1-01").arg(100000 + 2 * ref)},
                          {QStringLiteral("OKToSend"), true}};
            v.insert(more);
            return v;
        });
    }
    // Reference -> the file number it was marked under (sent today); 0 unmarked.
    QMap<int, int> marks()
    {
        QMap<int, int> m;
        eachRow(log, QStringLiteral("Select Reference1, WasSent, FileNum, SentDate From tDocs"), [&](const db::Recordset &r) {
            const bool sent = r.value(QStringLiteral("WasSent")).toBool();
            m[r.value(QStringLiteral("Reference1")).toInt()] = sent ? r.value(QStringLiteral("FileNum")).toInt() : 0;
            if (sent) {
                EXPECT_EQ(r.value(QStringLiteral("SentDate")).toDate(), QDate::currentDate());
            }
        });
        return m;
    }
    int markedCount(const QString &where = QString())
    {
        return logCount(log, QStringLiteral("Select * From tDocs Where WasSent") + where);
    }
    QString closingText() const
    {
        const QList<ShownMessage> l = titled(desk.seam, ClosingTitle);
        return l.isEmpty() ? QString() : l.last().text;
    }
    void mailTo(int port, const QString &outbox = QString())
    {
        panel().chkEmailOK->setCheckState(Qt::Checked);
        panel().txtSmtpServer->setText(QStringLiteral("127.0.0.1"));
        panel().txtSmtpPort->setText(QString::number(port));
        panel().txtMailOutbox->setText(outbox);
    }
};

} // namespace nv::test
