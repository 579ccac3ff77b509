// The end-of-day dispatch through the desk's own buttons, on a real log and
// the test mail server: which files come out, what each carrier receives,
// and which documents end up marked as sent, also when a build stops or
// fails, or a mail does not go out.

#include "DispatchSupport.h"
#include "LabelDesk.h"
#include "MailServer.h"
#include "dispatch/DispatchLock.h"
#include "dispatch/MailJournal.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "common/ClerkText.h"
#include "common/FieldHelpers.h"
#include "localdb/Schema.h"
#include "shell/ParamStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRadioButton>

using namespace nv;
using test::Fields;

namespace {

const QString Closing = test::closingMessage(QStringLiteral("127.0.0.1"));
const QString Subject = QStringLiteral("קובץ משלוחים");
const QString Body = QStringLiteral("רצב קובץ משלוחים מחברתנו");

struct Dispatch : ::testing::Test {
    QTemporaryDir dir;
    ScriptedSeam seam;
    MemorySettingsStore store;
    std::unique_ptr<Card> card;
    QString log, out, temp;

    void SetUp() override
    {
        temp = dir.filePath(QStringLiteral("temp"));
        out = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(temp);
        QDir().mkpath(out);
        qputenv("TEMP", temp.toLocal8Bit());
        card = std::make_unique<Card>(nullptr, CardServices{&seam, &store});
        Panel &p = card->panel();
        p.txtDBLocation->setText(dir.path());
        ASSERT_TRUE(card->InitSystem(false));
        log = card->PermDBFile();
        p.cmbFileType->setCurrentIndex(0);
        p.txtSmtpServer->setText(QStringLiteral("127.0.0.1"));
        p.txtSmtpPort->setText(QString::number(test::mailServerPort()));
        p.txtSmtpSender->setText(QStringLiteral("מחסן <desk@shipper.example>"));
        seam.clear();
    }

    Panel &panel() { return card->panel(); }
    void emailOn() { panel().chkEmailOK->setCheckState(Qt::Checked); }

    // A carrier sending its files to `email` from `out`, series from 7.
    void carrier(int code, const QString &name, const QVariant &email, const Fields &extra = {})
    {
        db::Database d = db::Database::open(log);
        db::Recordset r = d.openRecordset(QStringLiteral("tCarrier"));
        r.addNew();
        r.setValue(QStringLiteral("TrnspCode"), code);
        r.setValue(QStringLiteral("TrnspName"), name);
        r.setValue(QStringLiteral("FromFileNum"), 7);
        r.setValue(QStringLiteral("OutFile"), out);
        r.setValue(QStringLiteral("Email"), email);
        r.setValue(QStringLiteral("EmailSubject"), Subject);
        r.setValue(QStringLiteral("EmailMessage"), Body);
        for (const auto &[field, value] : extra)
            r.setValue(field, value);
        r.update();
    }
    void doc(int ref, int carrier = 3, const Fields &extra = {})
    {
        Fields f{{"Reference1", ref}, {"TrnspCode", carrier}, {"Packs", 1}, {"CustName", "לקוח"},
                 {"RefDate", QDate::currentDate()}};
        test::addDoc(log, f + extra);
    }

    // Reference -> file number for the documents marked sent; 0 unmarked.
    QMap<int, int> marks()
    {
        db::Database d = db::Database::open(log);
        db::Recordset r = d.openRecordset(QStringLiteral("Select Reference1, WasSent, FileNum, SentDate From tDocs"),
                                          db::RecordsetType::Snapshot);
        QMap<int, int> m;
        for (; !r.eof(); r.moveNext()) {
            const bool sent = r.value(QStringLiteral("WasSent")).toBool();
            m[r.value(QStringLiteral("Reference1")).toInt()] = sent ? r.value(QStringLiteral("FileNum")).toInt() : 0;
            if (sent) {
                EXPECT_EQ(r.value(QStringLiteral("SentDate")).toDate(), QDate::currentDate());
            }
        }
        return m;
    }

    void click(const char *name) { ASSERT_TRUE(card->click(QString::fromLatin1(name))); }
    QString outFile(const QString &name) const { return out + QLatin1Char('/') + name; }
    QList<ShownMessage> titled(const QString &title) const
    {
        QList<ShownMessage> l;
        for (const ShownMessage &m : seam.messages())
            if (m.title == title)
                l << m;
        return l;
    }
    QString closingText() const
    {
        const QList<ShownMessage> l = titled(QStringLiteral("הודעה חשובה"));
        return l.isEmpty() ? QString() : l.last().text;
    }
};

QByteArray attachmentBytes(const QJsonValue &message, int i = 0)
{
    return QByteArray::fromBase64(message[QStringLiteral("attachments")][i][QStringLiteral("data")].toString().toLatin1());
}

} // namespace

// ---- what goes out ----------------------------------------------------------

TEST_F(Dispatch, OneMailPerProducedFileAndItsDocumentsMarkedUnderTheNextFileNumber)
{
    const QString first = test::uniqueAddress(QStringLiteral("first")), second = test::uniqueAddress(QStringLiteral("second"));
    carrier(3, QStringLiteral("שליחויות הצפון"), first);
    carrier(4, QStringLiteral("דואר מהיר"), second);
    doc(100);
    doc(101);
    doc(102, 3, {{"OKToSend", false}});
    doc(200, 4, {{"OKToSend", false}});
    emailOn();
    click("ExcelButt");

    EXPECT_TRUE(QFile::exists(outFile(QStringLiteral("nvprlog3.htm"))));
    EXPECT_FALSE(QFile::exists(outFile(QStringLiteral("nvprlog4.htm"))));
    const QJsonArray mail = test::mailFor(first);
    ASSERT_EQ(mail.size(), 1);
    EXPECT_EQ(mail[0][QStringLiteral("subject")].toString(), Subject);
    EXPECT_EQ(mail[0][QStringLiteral("plain")].toString(), Body);
    EXPECT_EQ(mail[0][QStringLiteral("from")].toString(), QStringLiteral("מחסן <desk@shipper.example>"));
    EXPECT_EQ(mail[0][QStringLiteral("attachments")][0][QStringLiteral("filename")].toString(), QStringLiteral("nvprlog3.htm"));
    EXPECT_EQ(attachmentBytes(mail[0]), test::readBytes(outFile(QStringLiteral("nvprlog3.htm"))));
    EXPECT_TRUE(test::mailFor(second).isEmpty());

    EXPECT_EQ(marks(), (QMap<int, int>{{100, 7}, {101, 7}, {102, 0}, {200, 0}}));
    EXPECT_EQ(card->GetNewFileNum(log, QStringLiteral("7"), 4), 7) << "the second carrier's series is untouched";
    EXPECT_EQ(closingText(), Closing);
    EXPECT_EQ(titled(QStringLiteral("הודעה חשובה")).last().flags, mb::Information);
    EXPECT_EQ(panel().Message1->text(), QStringLiteral("הכנת הקבצים הסתיימה"));

    // The next day's run takes the next number and hands over only the new.
    doc(103);
    click("ExcelButt");
    EXPECT_EQ(marks().value(103), 8);
    EXPECT_EQ(marks().value(100), 7);
    ASSERT_EQ(test::mailFor(first).size(), 2);
}

TEST_F(Dispatch, TheTransferFileIsNamedByTheSupplierCodeAndGoesOutWithoutMail)
{
    const QString a = test::uniqueAddress(QStringLiteral("a"));
    carrier(3, QStringLiteral("UPS"), a);
    carrier(4, QStringLiteral("אחר"), a, {{"SuppCode", "123"}});
    doc(100);
    doc(101, 3, {{"Packs", 2}, {"UPSNum", 5000.0}});
    doc(200, 4);
    panel().cmbFileType->setCurrentIndex(2);
    panel().txtSuppCode->setText(QStringLiteral("77"));
    click("ExcelButt");

    const QList<QByteArray> ups = test::readBytes(outFile(QStringLiteral("ups_spt.77.7.txt"))).split('\n');
    ASSERT_EQ(ups.size(), 6);
    EXPECT_EQ(ups[0], QByteArray("0S         7         5         \r")) << "no supplier code of its own: S";
    EXPECT_EQ(ups[4], QByteArray("4S         7         5         \r"));
    const QByteArray other = test::readBytes(outFile(QStringLiteral("ups_spt.123.7.txt")));
    EXPECT_TRUE(other.startsWith("0123       7         3         \r\n"));
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 7}, {101, 7}, {200, 7}}));
    EXPECT_TRUE(test::mailFor(a).isEmpty());
    EXPECT_EQ(closingText(), test::ClosingWithoutMail) << "the closing message stands with mail off too, without a word of mail";
}

// ---- what stays unmarked -------------------------------------------------------

TEST_F(Dispatch, ARefusedMailLeavesItsCarrierUnmarkedAndTheRunGoesOn)
{
    const QString refused = test::uniqueAddress(QStringLiteral("refused")), ok = test::uniqueAddress(QStringLiteral("ok"));
    carrier(3, QStringLiteral("שליחויות הצפון"), refused);
    carrier(4, QStringLiteral("דואר מהיר"), ok);
    doc(100);
    doc(200, 4);
    emailOn();
    click("ExcelButt");

    const QList<ShownMessage> faults = titled(QStringLiteral("תקלה"));
    ASSERT_EQ(faults.size(), 1);
    EXPECT_TRUE(faults[0].text.contains(QStringLiteral("550"))) << faults[0].text.toStdString();
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 0}, {200, 7}}));
    EXPECT_EQ(test::mailFor(ok).size(), 1);
    EXPECT_EQ(closingText(), Closing + QStringLiteral("\r\nמשלחים שלא נשלח להם קובץ: שליחויות הצפון"));
}

TEST_F(Dispatch, AnAddressThatDoesNotResolveIsWarnedAboutAndMarksNothing)
{
    carrier(3, QStringLiteral("שליחויות"), QVariant());
    carrier(4, QStringLiteral("דואר"), QStringLiteral("desk at carrier"));
    doc(100);
    doc(200, 4);
    emailOn();
    click("ExcelButt");
    const QList<ShownMessage> warnings = titled(QString());
    ASSERT_EQ(warnings.size(), 2);
    // The library's own words, under the Hebrew for what failed.
    EXPECT_EQ(warnings[0].text, failure::Mail + QStringLiteral("\r\nCannot resolve address ''"));
    EXPECT_EQ(warnings[0].flags, mb::Exclamation);
    EXPECT_EQ(warnings[1].text, failure::Mail + QStringLiteral("\r\nCannot resolve address 'desk at carrier'"));
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 0}, {200, 0}}));
    EXPECT_TRUE(closingText().endsWith(QStringLiteral("שליחויות, דואר")));
}

TEST_F(Dispatch, AStopDuringTheTransferFileEndsTheRunWithNothingSentOrMarked)
{
    const QString a = test::uniqueAddress(QStringLiteral("a"));
    carrier(3, QStringLiteral("UPS"), a);
    carrier(4, QStringLiteral("אחר"), a);
    for (int i = 1; i <= 12; ++i)
        doc(i);
    doc(200, 4);
    panel().cmbFileType->setCurrentIndex(2);
    emailOn();
    seam.onEvents([&] { card->click(QStringLiteral("CmdStop")); });
    click("ExcelButt");

    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty()) << "no file that could pass for a whole one";
    EXPECT_TRUE(test::mailFor(a).isEmpty());
    for (int m : marks())
        EXPECT_EQ(m, 0);
    EXPECT_TRUE(closingText().endsWith(QStringLiteral(": UPS, אחר"))) << closingText().toStdString();
}

TEST_F(Dispatch, AnEarlierStopDoesNotCutTodaysFilesShort)
{
    carrier(3, QStringLiteral("UPS"), QVariant());
    for (int i = 1; i <= 12; ++i)
        doc(i);
    panel().cmbFileType->setCurrentIndex(2);
    click("CmdStop");
    click("ExcelButt");
    EXPECT_EQ(test::readBytes(outFile(QStringLiteral("ups_spt..7.txt"))).count('\n'), 14);
    EXPECT_EQ(marks().value(12), 7);

    click("CmdStop");
    panel().OptAllDocs[0]->setChecked(true);
    EXPECT_EQ(card->CreateDocFile(log, outFile(QStringLiteral("direct.txt")), 9, QStringLiteral("S"), 3, QString()), 12)
        << "every document of the range, sent or not";
}

TEST_F(Dispatch, AFailedBuildIsReportedAndOnlyItsCarrierIsLeftUndispatched)
{
    carrier(3, QStringLiteral("UPS"), QVariant());
    carrier(4, QStringLiteral("אחר"), QVariant(), {{"SuppCode", "9"}});
    doc(100);
    doc(101, 3, {{"Packs", QVariant()}});
    doc(200, 4);
    panel().cmbFileType->setCurrentIndex(2);
    click("ExcelButt");
    const QList<ShownMessage> errors = titled(QStringLiteral("שגיאה"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].text.contains(QStringLiteral("101")));
    EXPECT_FALSE(QFile::exists(outFile(QStringLiteral("ups_spt..7.txt"))));
    EXPECT_TRUE(QFile::exists(outFile(QStringLiteral("ups_spt.9.7.txt"))));
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 0}, {101, 0}, {200, 7}}));
    EXPECT_TRUE(closingText().endsWith(QStringLiteral(": UPS")));
}

TEST_F(Dispatch, OnlyTheDocumentsInTheFileAreMarked)
{
    carrier(3, QStringLiteral("שליחויות"), QVariant());
    doc(100);
    doc(101);
    bool added = false;
    // A document that becomes ready while the file is on its way, and a
    // filter the clerk changes meanwhile.
    seam.onEvents([&] {
        if (!added)
            doc(150);
        added = true;
        panel().txtFromRef1->setText(QStringLiteral("101"));
    });
    click("ExcelButt");
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 7}, {101, 7}, {150, 0}}));
}

TEST_F(Dispatch, WithoutALogTheCheckSaysSoAndNothingRuns)
{
    panel().txtDBLocation->setText(QString());
    click("ExcelButt");
    EXPECT_EQ(panel().Message1->text(), QStringLiteral("שגיאה בבדיקת מחיצות והגדרות"));
    EXPECT_TRUE(closingText().isEmpty());
}

TEST_F(Dispatch, AFileThatHoldsNoDocumentIsNeitherMailedNorMarkedAndItsCarrierIsNamed)
{
    const QString to = test::uniqueAddress(QStringLiteral("empty"));
    carrier(3, QStringLiteral("שליחויות"), to);
    doc(100);
    db::Database(db::Database::open(log)).execute(QStringLiteral("UPDATE tDocs SET Reference1 = Null"));
    panel().cmbFileType->setCurrentIndex(1);
    emailOn();
    click("ExcelButt");
    EXPECT_TRUE(test::mailFor(to).isEmpty());
    EXPECT_FALSE(QFile::exists(outFile(QStringLiteral("nvprlog3.csv"))));
    EXPECT_EQ(closingText(), Closing + QStringLiteral("\r\nמשלחים שלא נשלח להם קובץ: שליחויות"));
}

TEST_F(Dispatch, ACarrierWithoutAFolderOrSeriesStartIsToldWhatIsMissing)
{
    carrier(3, QStringLiteral("UPS"), QVariant());
    doc(100);
    for (const auto &[nulls, says] : {std::pair{"OutFile = Null", "לא הוגדרה מחיצת פלט"},
                                      {"FromFileNum = Null", "לא הוגדר מספר קובץ התחלתי"},
                                      {"OutFile = Null, FromFileNum = Null", "לא הוגדרו מחיצת פלט ומספר קובץ התחלתי"}}) {
        db::Database(db::Database::open(log)).execute(QStringLiteral("UPDATE tCarrier SET OutFile = '%1', FromFileNum = 7").arg(out));
        db::Database(db::Database::open(log)).execute(QStringLiteral("UPDATE tCarrier SET ") + QString::fromLatin1(nulls));
        seam.clear();
        click("ExcelButt");
        ASSERT_EQ(titled(QStringLiteral("תקלה")).size(), 1) << nulls;
        EXPECT_EQ(titled(QStringLiteral("תקלה"))[0].text, QStringLiteral("למשלח UPS ") + QString::fromUtf8(says));
    }
}

TEST_F(Dispatch, TheEndOfDayCommandsMakeAMissingLogAndEndQuietlyWithoutCarriers)
{
    const QString fresh = dir.filePath(QStringLiteral("fresh"));
    QDir().mkpath(fresh);
    panel().txtDBLocation->setText(fresh);
    click("cmdLog");
    EXPECT_TRUE(QFile::exists(fresh + QStringLiteral("/nvship.ndb")));
    QFile::remove(fresh + QStringLiteral("/nvship.ndb"));
    card->SendLogFiles();
    EXPECT_TRUE(QFile::exists(fresh + QStringLiteral("/nvship.ndb")));
    EXPECT_TRUE(seam.messages().isEmpty()) << seam.messages().value(0).text.toStdString();
}

// ---- several desks, and a desk that was killed ----------------------------------

TEST_F(Dispatch, CarriersWhoseFilesWouldShareANameAreServedOnceAndBothNamed)
{
    const QString a = test::uniqueAddress(QStringLiteral("a")), b = test::uniqueAddress(QStringLiteral("b"));
    carrier(3, QStringLiteral("UPS"), a);
    carrier(4, QStringLiteral("אחר"), b);
    carrier(5, QStringLiteral("שלישי"), b, {{"SuppCode", "5"}});
    doc(100);
    doc(200, 4);
    doc(300, 5);
    panel().cmbFileType->setCurrentIndex(2);
    panel().txtSuppCode->setText(QStringLiteral("77"));
    emailOn();
    click("ExcelButt");

    // Carrier 4's file would have been ups_spt.77.7.txt as well: left out
    // before it could replace what carrier 3 was sent.
    const QByteArray first = test::readBytes(outFile(QStringLiteral("ups_spt.77.7.txt")));
    EXPECT_TRUE(first.contains("100 ")) << first.toStdString();
    ASSERT_EQ(test::mailFor(a).size(), 1);
    EXPECT_EQ(attachmentBytes(test::mailFor(a)[0]), first);
    EXPECT_EQ(test::mailFor(b).size(), 1) << "carrier 5's own file only";
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 7}, {200, 0}, {300, 7}}));
    const QString closing = closingText();
    EXPECT_TRUE(closing.startsWith(Closing + QStringLiteral("\r\nהמשלח אחר לא טופל"))) << closing.toStdString();
    for (const char *named : {"UPS", "ups_spt.77.7.txt", "קוד ספק", "מחיצת פלט"})
        EXPECT_TRUE(closing.contains(QString::fromUtf8(named))) << named;
}

TEST_F(Dispatch, ADeskThatHoldsTheLogIsNamedAndNothingChangesUntilItIsGone)
{
    { dispatch::DispatchLock lock(log); } // the lock's table, as an earlier run leaves it
    const QString to = test::uniqueAddress(QStringLiteral("held"));
    carrier(3, QStringLiteral("UPS"), to);
    doc(100);
    emailOn();
    const QDateTime now = QDateTime::currentDateTime();
    struct Holder {
        const char *desk;
        QString host;
        qint64 pid;
        QDateTime beat;
        bool holds;
    } holders[] = {
        {"clerk2@pack-2 (תהליך 1)", proc::hostName(), 1, now, true},              // alive here
        {"clerk3@pack-3 (תהליך 7)", QStringLiteral("pack-3"), 7, now, true},       // beating elsewhere
        {"clerk4@pack-4 (תהליך 8)", QStringLiteral("pack-4"), 8, now.addSecs(-3600), false}, // silent for an hour
        {"clerk5@here (תהליך 99999999)", proc::hostName(), 99999999, now, false},   // its process is gone
    };
    for (const Holder &h : holders) {
        SCOPED_TRACE(h.desk);
        test::addRow(log, QStringLiteral("tDispatchLock"),
                     {{QStringLiteral("Desk"), QString::fromUtf8(h.desk)}, {QStringLiteral("Host"), h.host},
                      {QStringLiteral("Pid"), h.pid}, {QStringLiteral("Started"), now.addSecs(-60)}, {QStringLiteral("Beat"), h.beat}});
        seam.clear();
        click("ExcelButt");
        const QList<ShownMessage> faults = titled(QStringLiteral("תקלה"));
        if (h.holds) {
            ASSERT_EQ(faults.size(), 1);
            EXPECT_TRUE(faults[0].text.contains(QString::fromUtf8(h.desk))) << faults[0].text.toStdString();
            EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
            EXPECT_TRUE(test::mailFor(to).isEmpty());
            EXPECT_EQ(marks(), (QMap<int, int>{{100, 0}}));
            db::Database(db::Database::open(log)).execute(QStringLiteral("DELETE FROM tDispatchLock"));
        } else {
            EXPECT_TRUE(faults.isEmpty()) << faults.value(0).text.toStdString();
            EXPECT_EQ(marks(), (QMap<int, int>{{100, 7}}));
        }
    }
    db::Database d = db::Database::open(log);
    EXPECT_TRUE(d.openRecordset(QStringLiteral("tDispatchLock")).eof()) << "a finished run leaves no lock behind";
}

TEST_F(Dispatch, AMailLeftUnmarkedByAKilledDeskIsSettledWithTheClerkBeforeAnythingElse)
{
    const QString to = test::uniqueAddress(QStringLiteral("left"));
    carrier(3, QStringLiteral("UPS"), to);
    doc(100);
    doc(101);
    QList<qint32> ids;
    {
        db::Database d = db::Database::open(log);
        for (db::Recordset r = d.openRecordset(QStringLiteral("Select DocID From tDocs Order By Reference1"), db::RecordsetType::Snapshot);
             !r.eof(); r.moveNext())
            ids << r.value(QStringLiteral("DocID")).toInt();
    }
    // What a desk killed between the mail and its marks leaves beside the log.
    auto leftOver = [&](qint32 fileNum) {
        dispatch::MailEntry e{3, QStringLiteral("UPS"), fileNum, outFile(QStringLiteral("nvprlog3.htm")), ids,
                              QDateTime::currentDateTime().addSecs(-600), QString()};
        dispatch::WriteMailEntry(log, e);
    };
    emailOn();

    leftOver(7);
    seam.answer(true);
    click("ExcelButt");
    ASSERT_EQ(titled(QStringLiteral("שימו לב")).size(), 1);
    const QString question = titled(QStringLiteral("שימו לב"))[0].text;
    for (const QString &named : {fs::nativePath(outFile(QStringLiteral("nvprlog3.htm"))), QStringLiteral("UPS"), QStringLiteral("7")})
        EXPECT_TRUE(question.contains(named)) << named.toStdString() << " in " << question.toStdString();
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 7}, {101, 7}})) << "marked on the clerk's word";
    EXPECT_TRUE(test::mailFor(to).isEmpty()) << "and not mailed again";
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.jnl")}).isEmpty());

    // An entry whose documents were marked after all goes without a word.
    leftOver(7);
    seam.clear();
    click("ExcelButt");
    EXPECT_TRUE(titled(QStringLiteral("שימו לב")).isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.jnl")}).isEmpty());

    // No: the documents go with the next file.
    panel().OptAllDocs[1]->setChecked(true);
    db::Database(db::Database::open(log)).execute(QStringLiteral("UPDATE tDocs SET WasSent = False"));
    leftOver(8);
    seam.answer(false);
    click("ExcelButt");
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 8}, {101, 8}}));
    EXPECT_EQ(test::mailFor(to).size(), 1);
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.jnl")}).isEmpty());
}

// ---- the manifest button ----------------------------------------------------

TEST_F(Dispatch, TheManifestButtonShowsOnePagePerCarrierWithDocumentsAndChangesNothing)
{
    carrier(3, QStringLiteral("שליחויות"), QVariant());
    carrier(4, QStringLiteral("דואר"), QVariant());
    doc(100);
    for (int type : {0, 2}) {
        panel().cmbFileType->setCurrentIndex(type);
        click("cmdLog");
    }
    const QString page = temp + QStringLiteral("\\nvprlog3.htm");
    EXPECT_EQ(seam.windowsShown(), (QStringList{QStringLiteral("שליחויות: ") + page, QStringLiteral("שליחויות: ") + page}))
        << "the transfer-file type shows the page too";
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("/nvprlog3.htm")));
    EXPECT_FALSE(QFile::exists(temp + QStringLiteral("/nvprlog4.htm")));
    EXPECT_EQ(panel().Message1->text(), QStringLiteral("הקבצים מוכנים"));
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 0}}));
}

TEST_F(Dispatch, TheManifestButtonWritesCsvIntoTheCarriersFolderOrTheTemporaryOne)
{
    carrier(3, QStringLiteral("שליחויות"), QVariant());
    carrier(4, QStringLiteral("דואר"), QVariant(), {{"OutFile", ""}});
    carrier(5, QStringLiteral("ריק"), QVariant());
    doc(100);
    doc(200, 4);
    test::writeBytes(outFile(QStringLiteral("nvprlog5.csv")), "yesterday");
    panel().cmbFileType->setCurrentIndex(1);
    panel().chkUseCarrier->setCheckState(Qt::Checked); // but no carrier chosen: all of them
    click("cmdLog");
    EXPECT_EQ(fromWindows1255(test::readBytes(outFile(QStringLiteral("nvprlog3.csv")))).count(QStringLiteral("\r\n")), 2);
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("/nvprlog4.csv")));
    EXPECT_EQ(test::readBytes(outFile(QStringLiteral("nvprlog5.csv"))), "yesterday")
        << "a carrier with nothing selected keeps the file the dispatch left in its folder";
    EXPECT_TRUE(seam.windowsShown().isEmpty());
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 0}, {200, 0}}));
}

// ---- settings ---------------------------------------------------------------

TEST_F(Dispatch, MailSettingsAreSavedAndLoadedButNeverWrittenToADefinitionsFile)
{
    panel().txtSmtpServer->setText(QStringLiteral("mail.shipper.example"));
    panel().txtSmtpPort->setText(QStringLiteral("587"));
    panel().cmbSmtpSecurity->setCurrentIndex(1);
    panel().txtSmtpUser->setText(QStringLiteral("desk"));
    panel().txtSmtpPassword->setText(QStringLiteral("s3cret"));
    click("cmdSave");
    EXPECT_EQ(store.read(RegApp, RegSection, QStringLiteral("SmtpPassword")), QStringLiteral("s3cret"));
    EXPECT_EQ(store.read(RegApp, RegSection, QStringLiteral("SmtpSecurity")), QStringLiteral("1"));

    Card again(nullptr, CardServices{&seam, &store});
    EXPECT_EQ(again.panel().txtSmtpServer->text(), QStringLiteral("mail.shipper.example"));
    EXPECT_EQ(again.panel().txtSmtpPort->text(), QStringLiteral("587"));
    EXPECT_EQ(again.panel().cmbSmtpSecurity->currentIndex(), 1);
    EXPECT_EQ(again.panel().txtSmtpPassword->text(), QStringLiteral("s3cret"));

    const QString nds = dir.filePath(QStringLiteral("desk.nds"));
    card->SetGetFileParams(WriteToFile, nds);
    EXPECT_FALSE(fromWindows1255(test::readBytes(nds)).contains(QStringLiteral("Smtp")));

    QStringList keys{QStringLiteral("CompanyDir"), QStringLiteral("ConnServer"), QStringLiteral("ConnUID"),
                     QStringLiteral("ConnPWD"), QStringLiteral("ConnDataBase"), QStringLiteral("ConnType")};
    for (const SettingRow &r : SettingRows() + MailSettingRows())
        keys << r.key;
    for (const QString &a : keys)
        for (const QString &b : keys)
            EXPECT_TRUE(a == b || !b.startsWith(a, Qt::CaseInsensitive)) << a.toStdString() << " begins " << b.toStdString();
}

// ---- the headless host -----------------------------------------------------

TEST_F(Dispatch, TheHeadlessHostReachesTheBuildersAndTheDispatch)
{
    const QString to = test::uniqueAddress(QStringLiteral("cli"));
    carrier(3, QStringLiteral("שליחויות"), to);
    doc(100);
    doc(101, 3, {{"Packs", 3}, {"UPSNum", 1234567890.0}});
    QTemporaryDir config;
    auto run = [&](const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("TEMP"), temp);
        env.remove(QStringLiteral("DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(NVSHIP_BIN), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
    };
    EXPECT_EQ(run({QStringLiteral("call"), QStringLiteral("AddCheckDigit"), QStringLiteral("1234567890")}).second,
              QStringLiteral("12345678902\n"));
    EXPECT_EQ(run({QStringLiteral("call"), QStringLiteral("GetNewFileNum"), log, QStringLiteral("7"), QStringLiteral("3")}).second,
              QStringLiteral("7\n"));
    EXPECT_EQ(run({QStringLiteral("call"), QStringLiteral("CreateLogCSV"), outFile(QStringLiteral("m.csv")), log,
                   QStringLiteral("3"), QStringLiteral("x")}).second, QStringLiteral("2\n"));
    EXPECT_EQ(run({QStringLiteral("call"), QStringLiteral("CreateDocFile"), log, outFile(QStringLiteral("t.txt")),
                   QStringLiteral("12"), QStringLiteral("77"), QStringLiteral("3"), QStringLiteral("x")}).second,
              QStringLiteral("2\n"));
    EXPECT_EQ(test::readBytes(outFile(QStringLiteral("t.txt"))).count('\n'), 6);
    const auto html = run({QStringLiteral("call"), QStringLiteral("CreateLogHTML"), outFile(QStringLiteral("m.htm")), log,
                           QStringLiteral("true"), QStringLiteral("3"), QStringLiteral("x")});
    EXPECT_EQ(html.first, 0) << html.second.toStdString();
    EXPECT_TRUE(QFile::exists(outFile(QStringLiteral("m.htm"))));

    const auto shown = run({QStringLiteral("click"), QStringLiteral("cmdLog"), QStringLiteral("--set"),
                            QStringLiteral("txtDBLocation=") + dir.path()});
    EXPECT_EQ(shown.first, 0);
    EXPECT_TRUE(shown.second.contains(QStringLiteral("PAGE שליחויות: ") + temp + QStringLiteral("/nvprlog3.htm")))
        << shown.second.toStdString();

    const auto sent = run({QStringLiteral("click"), QStringLiteral("ExcelButt"), QStringLiteral("--set"),
                           QStringLiteral("txtDBLocation=") + dir.path(), QStringLiteral("--set"), QStringLiteral("chkEmailOK=1"),
                           QStringLiteral("--set"), QStringLiteral("txtSmtpServer=127.0.0.1"), QStringLiteral("--set"),
                           QStringLiteral("txtSmtpPort=%1").arg(test::mailServerPort()), QStringLiteral("--set"),
                           QStringLiteral("txtSmtpSender=desk@shipper.example")});
    EXPECT_EQ(sent.first, 0);
    EXPECT_TRUE(sent.second.contains(QStringLiteral("MSGBOX הודעה חשובה: ") + Closing)) << sent.second.toStdString();
    EXPECT_EQ(test::mailFor(to).size(), 1);
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 7}, {101, 7}}));
}
