// The end-of-day dispatch through the desk's own buttons, on a real log and
// the test mail server: which files come out, what each carrier receives,
// and which documents end up marked as sent, also when a build stops or
// fails, or a mail does not go out.

#include "DispatchSupport.h"
#include "HostRun.h"
#include "MailServer.h"
#include "common/ClerkText.h"
#include "common/Titles.h"
#include "dispatch/DispatchLock.h"
#include "dispatch/MailJournal.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "shell/ParamStore.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

using namespace nv;
using namespace nv::test;
using namespace Qt::StringLiterals;

namespace {

// The closing text expected after a run that mails through the test server on the local address;
// tests that send no mail compare against ClosingWithoutMail instead.
const QString Closing = closingMessage(u"127.0.0.1"_s);
// The subject each carrier's mail is expected to carry, checked against the server's record of the
// first mail.
const QString Subject = u"קובץ משלוחים"_s;

// The desk fixture with shortcuts for setting up carriers and documents in the log, switching mail
// on and reading back what a run showed.
struct Dispatch : DispatchDesk {
    void SetUp() override
    {
        DispatchDesk::SetUp();
        panel().cmbFileType->setCurrentIndex(0);
    }
    // Points the desk's mail at the test server's port; the tests that expect mail to arrive call
    // this before clicking.
    void emailOn() { mailTo(mailServerPort()); }
    void fileType(int type) { panel().cmbFileType->setCurrentIndex(type); }
    // A carrier sending from `out` without a supplier code of its own.
    void carrier(int code, const QString &name, const QVariant &email, const QVariantMap &more = {})
    {
        // SuppCode is set to null first so the panel's supplier code applies. QMap::insert(map)
        // replaces keys that are already present, so a `more` that holds SuppCode or OutFile
        // overrides the default.
        QVariantMap m{{u"SuppCode"_s, QVariant()}};
        m.insert(more);
        // Every carrier made here writes into the shared `out` folder.
        dispatching(code, name, out, email, m);
    }
    void doc(int ref, int carrier = 3, const QVariantMap &more = {})
    {
        // One parcel by default. A test that needs a failing build passes a null Packs in `more`
        // to override it.
        QVariantMap m{{u"Packs"_s, 1}};
        m.insert(more);
        ready(carrier, ref, 1, m);
    }
    QList<ShownMessage> titled(const QString &title) const { return test::titled(desk.seam, title); }
    // Opens the log afresh for each statement, so a change lands directly in the file the desk
    // reads.
    void sql(const QString &statement) { db::Database::open(log).execute(statement); }
    // Only files count, so a subfolder left in `out` still reads as empty.
    bool outEmpty() const { return QDir(out).entryList(QDir::Files).isEmpty(); }
};

// The mail server reports each attachment's content as base64 text in its JSON; this returns the
// raw bytes so they can be compared with the file on disk.
QByteArray attachmentBytes(const QJsonValue &message, int i = 0)
{
    return QByteArray::fromBase64(message[u"attachments"_s][i][u"data"_s].toString().toLatin1());
}

} // namespace

// ---- what goes out ----------------------------------------------------------

TEST_F(Dispatch, OneMailPerProducedFileAndItsDocumentsMarkedUnderTheNextFileNumber)
{
    // A separate address per carrier lets mailFor tell apart what each one received.
    const QString first = uniqueAddress(u"first"_s), second = uniqueAddress(u"second"_s);
    carrier(3, u"שליחויות הצפון"_s, first);
    carrier(4, u"דואר מהיר"_s, second);
    doc(100);
    doc(101);
    // Documents 102 and 200 are not OK to send. Carrier 4 then has nothing ready, so no
    // nvprlog4.htm is built and nothing is mailed to it.
    doc(102, 3, {{"OKToSend", false}});
    doc(200, 4, {{"OKToSend", false}});
    emailOn();
    click("ExcelButt");

    EXPECT_TRUE(QFile::exists(outFile(u"nvprlog3.htm"_s)));
    EXPECT_FALSE(QFile::exists(outFile(u"nvprlog4.htm"_s)));
    const QJsonArray mail = mailFor(first);
    ASSERT_EQ(mail.size(), 1);
    EXPECT_EQ(mail[0][u"subject"_s].toString(), Subject);
    EXPECT_EQ(mail[0][u"plain"_s].toString(), u"רצב קובץ משלוחים מחברתנו"_s);
    EXPECT_EQ(mail[0][u"from"_s].toString(), Sender);
    EXPECT_EQ(mail[0][u"attachments"_s][0][u"filename"_s].toString(), u"nvprlog3.htm"_s);
    EXPECT_EQ(attachmentBytes(mail[0]), readBytes(outFile(u"nvprlog3.htm"_s)));
    EXPECT_TRUE(mailFor(second).isEmpty());

    // marks() maps a reference to the file number it was sent under, with 0 for unsent. The
    // carrier's series starts at 7, so 100 and 101 go under 7.
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 7}, {101, 7}, {102, 0}, {200, 0}}));
    // Carrier 4 sent nothing, so asking for its next number still gives the start of its series,
    // 7.
    EXPECT_EQ(desk->GetNewFileNum(log, u"7"_s, 4), 7) << "the second carrier's series is untouched";
    EXPECT_EQ(closingText(), Closing);
    EXPECT_EQ(titled(ClosingTitle).last().flags, mb::Information);
    EXPECT_EQ(message1(), u"הכנת הקבצים הסתיימה"_s);

    // The next day's run takes the next number and hands over only the new.
    doc(103);
    // The second run continues carrier 3's series from 7 to 8. Only 103 is new, and 100 keeps the
    // 7 it was given.
    click("ExcelButt");
    EXPECT_EQ(marks().value(103), 8);
    EXPECT_EQ(marks().value(100), 7);
    ASSERT_EQ(mailFor(first).size(), 2);
}

TEST_F(Dispatch, TheTransferFileIsNamedByTheSupplierCodeAndGoesOutWithoutMail)
{
    const QString a = uniqueAddress(u"a"_s);
    carrier(3, u"UPS"_s, a);
    // This carrier has its own supplier code, so its file is named with 123 rather than with the
    // panel's 77.
    carrier(4, u"אחר"_s, a, {{"SuppCode", "123"}});
    doc(100);
    doc(101, 3, {{"Packs", 2}, {"UPSNum", 5000.0}});
    doc(200, 4);
    fileType(2);
    // The panel's supplier code names the file of each carrier without a code of its own.
    panel().txtSuppCode->setText(u"77"_s);
    click("ExcelButt");

    // The lines end in \r\n, so splitting on \n leaves the \r on each line and an empty piece
    // after the last one.
    const QList<QByteArray> ups = readBytes(outFile(u"ups_spt.77.7.txt"_s)).split('\n');
    ASSERT_EQ(ups.size(), 6);
    // After the leading character come fields 10 characters wide: "S" padded with nine spaces,
    // then the file number 7, then another padded field.
    EXPECT_EQ(ups[0], QByteArray("0S         7         5         \r")) << "no supplier code of its own: S";
    EXPECT_EQ(ups[4], QByteArray("4S         7         5         \r"));
    // Here the supplier field holds the carrier's own "123" and the third field differs, so each
    // carrier's lines carry their own values.
    EXPECT_TRUE(readBytes(outFile(u"ups_spt.123.7.txt"_s)).startsWith("0123       7         3         \r\n"));
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 7}, {101, 7}, {200, 7}}));
    // No emailOn here, so nothing is mailed even though the carriers have an address.
    EXPECT_TRUE(mailFor(a).isEmpty());
    EXPECT_EQ(closingText(), ClosingWithoutMail) << "the closing message stands with mail off too, without a word of mail";
}

// ---- what stays unmarked -------------------------------------------------------

TEST_F(Dispatch, AnAddressThatDoesNotResolveIsWarnedAboutAndMarksNothing)
{
    // A null address and text that is not an address both fail in the mail library, and each gives
    // its own warning.
    carrier(3, u"שליחויות"_s, QVariant());
    carrier(4, u"דואר"_s, u"desk at carrier"_s);
    doc(100);
    doc(200, 4);
    emailOn();
    click("ExcelButt");
    const QList<ShownMessage> warnings = titled(QString());
    ASSERT_EQ(warnings.size(), 2);
    // The library's own words, under the Hebrew for what failed.
    EXPECT_EQ(warnings[0].text, failure::Mail + u"\r\nCannot resolve address ''"_s);
    EXPECT_EQ(warnings[0].flags, mb::Exclamation);
    EXPECT_EQ(warnings[1].text, failure::Mail + u"\r\nCannot resolve address 'desk at carrier'"_s);
    // A mail that did not go out leaves its documents unsent, so the next run can pick them up.
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 0}, {200, 0}}));
    // Each carrier whose mail failed is named at the end of the closing text, separated by commas.
    EXPECT_TRUE(closingText().endsWith(u"שליחויות, דואר"_s));
}

// A stop, in the middle of a run or before one, holds for that run alone.
TEST_F(Dispatch, AStopDuringTheTransferFileSendsAndMarksNothingAndCutsNoLaterRunShort)
{
    const QString a = uniqueAddress(u"a"_s);
    carrier(3, u"UPS"_s, a);
    carrier(4, u"אחר"_s, a, {{"SuppCode", "4"}});
    for (int i = 1; i <= 12; ++i)
        doc(i);
    doc(200, 4);
    fileType(2);
    emailOn();
    // The hook runs while the desk processes events during the build, so the stop lands partway
    // through the transfer file.
    desk.seam.onEvents([&] { desk->click(u"CmdStop"_s); });
    click("ExcelButt");
    // Nothing partial is left behind: no file is written, mailed or marked.
    EXPECT_TRUE(outEmpty()) << "no file that could pass for a whole one";
    EXPECT_TRUE(mailFor(a).isEmpty());
    EXPECT_EQ(markedCount(), 0);
    EXPECT_TRUE(closingText().endsWith(u": UPS, אחר"_s)) << closingText().toStdString();

    // With the hook cleared, a stop clicked before the run must not cut that run short. The run
    // then builds the full file and sends both mails, since both carriers share address `a`.
    desk.seam.onEvents({});
    click("CmdStop");
    click("ExcelButt");
    // The file name has an empty supplier part because the panel's supplier code was left blank.
    EXPECT_EQ(readBytes(outFile(u"ups_spt..7.txt"_s)).count('\n'), 14);
    EXPECT_EQ(marks().value(12), 7);
    EXPECT_EQ(mailFor(a).size(), 2);

    click("CmdStop");
    // Calling the builder directly with the first option counts every document in the range,
    // including the twelve already marked by the run above.
    panel().OptAllDocs[0]->setChecked(true);
    EXPECT_EQ(desk->CreateDocFile(log, outFile(u"direct.txt"_s), 9, u"S"_s, 3, QString()), 12)
        << "every document of the range, sent or not";
}

TEST_F(Dispatch, AFailedBuildIsReportedAndOnlyItsCarrierIsLeftUndispatched)
{
    carrier(3, u"UPS"_s, QVariant());
    carrier(4, u"אחר"_s, QVariant(), {{"SuppCode", "9"}});
    doc(100);
    // A null parcel count makes carrier 3's build fail. The error names document 101, and carrier
    // 3's other document, 100, stays unsent too.
    doc(101, 3, {{"Packs", QVariant()}});
    doc(200, 4);
    fileType(2);
    click("ExcelButt");
    EXPECT_TRUE(oneSaying(desk.seam, title::Error, {u"101"_s}));
    EXPECT_FALSE(QFile::exists(outFile(u"ups_spt..7.txt"_s)));
    // Carrier 4's build is independent, so its file is still written and its document is marked.
    EXPECT_TRUE(QFile::exists(outFile(u"ups_spt.9.7.txt"_s)));
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 0}, {101, 0}, {200, 7}}));
    EXPECT_TRUE(closingText().endsWith(u": UPS"_s));
}

TEST_F(Dispatch, OnlyTheDocumentsInTheFileAreMarked)
{
    carrier(3, u"שליחויות"_s, QVariant());
    doc(100);
    doc(101);
    // The hook runs on every pass through the event loop; this flag adds document 150 only once.
    bool added = false;
    // A document that becomes ready while the file is on its way, and a
    // filter the clerk changes meanwhile.
    desk.seam.onEvents([&] {
        if (!added)
            doc(150);
        added = true;
        // The filter changes after the file is built, yet 100 is still marked and 150 is not, so
        // the marks follow the file's contents rather than a fresh query.
        panel().txtFromRef1->setText(u"101"_s);
    });
    click("ExcelButt");
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 7}, {101, 7}, {150, 0}}));
}

TEST_F(Dispatch, WithoutALogFolderNothingRunsAndAMissingLogIsMadeQuietly)
{
    panel().txtDBLocation->setText(QString());
    click("ExcelButt");
    // With no log folder, the run stops at the settings check and never reaches the closing
    // message.
    EXPECT_EQ(message1(), u"שגיאה בבדיקת מחיצות והגדרות"_s);
    EXPECT_TRUE(closingText().isEmpty());

    const QString fresh = dir.filePath(u"fresh"_s);
    QDir().mkpath(fresh);
    panel().txtDBLocation->setText(fresh);
    desk.seam.clear();
    // The manifest button creates a missing log in the folder, and so does SendLogFiles after the
    // log is deleted again. Neither shows a message.
    click("cmdLog");
    EXPECT_TRUE(QFile::exists(fresh + u"/nvship.ndb"_s));
    QFile::remove(fresh + u"/nvship.ndb"_s);
    desk->SendLogFiles();
    EXPECT_TRUE(QFile::exists(fresh + u"/nvship.ndb"_s));
    EXPECT_TRUE(desk.seam.messages().isEmpty()) << shown(desk.seam).toStdString();
}

TEST_F(Dispatch, AFileThatHoldsNoDocumentIsNeitherMailedNorMarkedAndItsCarrierIsNamed)
{
    const QString to = uniqueAddress(u"empty"_s);
    carrier(3, u"שליחויות"_s, to);
    doc(100);
    // With no reference, the document never makes it into the CSV, so the carrier has no file, no
    // mail, and is listed as undispatched.
    sql(u"UPDATE tDocs SET Reference1 = Null"_s);
    fileType(1);
    emailOn();
    click("ExcelButt");
    EXPECT_TRUE(mailFor(to).isEmpty());
    EXPECT_FALSE(QFile::exists(outFile(u"nvprlog3.csv"_s)));
    EXPECT_EQ(closingText(), Closing + Undispatched + u"שליחויות"_s);
}

TEST_F(Dispatch, ACarrierWithoutAFolderOrSeriesStartIsToldWhatIsMissing)
{
    carrier(3, u"UPS"_s, QVariant());
    doc(100);
    for (const auto &[nulls, says] : {std::pair{"OutFile = Null", "לא הוגדרה מחיצת פלט"},
                                      {"FromFileNum = Null", "לא הוגדר מספר קובץ התחלתי"},
                                      {"OutFile = Null, FromFileNum = Null", "לא הוגדרו מחיצת פלט ומספר קובץ התחלתי"}}) {
        // Each pass first restores both fields, then nulls the case it checks, so each case starts
        // from a carrier that lacks only what that case removes.
        sql(u"UPDATE tCarrier SET OutFile = '%1', FromFileNum = 7"_s.arg(out));
        sql(u"UPDATE tCarrier SET "_s + QString::fromLatin1(nulls));
        desk.seam.clear();
        click("ExcelButt");
        ASSERT_EQ(titled(title::Fault).size(), 1) << nulls;
        // The fault names the carrier before the text of what it lacks.
        EXPECT_EQ(titled(title::Fault)[0].text, u"למשלח UPS "_s + QString::fromUtf8(says));
    }
}

// ---- several desks, and a desk that was killed ----------------------------------

TEST_F(Dispatch, CarriersWhoseFilesWouldShareANameAreServedOnceAndBothNamed)
{
    const QString a = uniqueAddress(u"a"_s), b = uniqueAddress(u"b"_s);
    carrier(3, u"UPS"_s, a);
    carrier(4, u"אחר"_s, b);
    // Carriers 3 and 4 both use the panel's code 77, so their files would both be named
    // ups_spt.77.7.txt. Carrier 5 has its own code 5 and stays clear of that.
    carrier(5, u"שלישי"_s, b, {{"SuppCode", "5"}});
    doc(100);
    doc(200, 4);
    doc(300, 5);
    fileType(2);
    panel().txtSuppCode->setText(u"77"_s);
    emailOn();
    click("ExcelButt");

    // Carrier 4's file would have been ups_spt.77.7.txt as well: left out
    // before it could replace what carrier 3 was sent.
    const QByteArray first = readBytes(outFile(u"ups_spt.77.7.txt"_s));
    EXPECT_TRUE(first.contains("100 ")) << first.toStdString();
    ASSERT_EQ(mailFor(a).size(), 1);
    EXPECT_EQ(attachmentBytes(mailFor(a)[0]), first);
    EXPECT_EQ(mailFor(b).size(), 1) << "carrier 5's own file only";
    // Carrier 4's document stays unsent, while the carriers that were served are marked under 7.
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 7}, {200, 0}, {300, 7}}));
    const QString closing = closingText();
    EXPECT_TRUE(closing.startsWith(Closing + u"\r\nהמשלח אחר לא טופל"_s)) << closing.toStdString();
    for (const char *named : {"UPS", "ups_spt.77.7.txt", "קוד ספק", "מחיצת פלט"})
        EXPECT_TRUE(closing.contains(QString::fromUtf8(named))) << named;
}

TEST_F(Dispatch, ADeskThatHoldsTheLogIsNamedAndNothingChangesUntilItIsGone)
{
    { dispatch::DispatchLock lock(log); } // the lock's table, as an earlier run leaves it
    const QString to = uniqueAddress(u"held"_s);
    carrier(3, u"UPS"_s, to);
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
        {"clerk2@pack-2 (תהליך 1)", proc::hostName(), 1, now, true},                      // alive here
        {"clerk3@pack-3 (תהליך 7)", u"pack-3"_s, 7, now, true},                           // beating elsewhere
        {"clerk4@pack-4 (תהליך 8)", u"pack-4"_s, 8, now.addSecs(-3600), false},           // silent for an hour
        {"clerk5@here (תהליך 99999999)", proc::hostName(), 99999999, now, false},         // its process is gone
    };
    for (const Holder &h : holders) {
        SCOPED_TRACE(h.desk);
        // Each row claims the log for a desk that started a minute ago; only the host, process and
        // last beat differ between rows.
        addRow(log, u"tDispatchLock"_s,
               {{u"Desk"_s, QString::fromUtf8(h.desk)}, {u"Host"_s, h.host}, {u"Pid"_s, h.pid},
                {u"Started"_s, now.addSecs(-60)}, {u"Beat"_s, h.beat}});
        desk.seam.clear();
        click("ExcelButt");
        // A live holder blocks the whole run before anything is written, mailed or marked. Its row
        // is deleted by hand so the next case starts free.
        if (h.holds) {
            EXPECT_TRUE(oneSaying(desk.seam, title::Fault, {QString::fromUtf8(h.desk)}));
            EXPECT_TRUE(outEmpty());
            EXPECT_TRUE(mailFor(to).isEmpty());
            EXPECT_EQ(marks(), (QMap<int, int>{{100, 0}}));
            sql(u"DELETE FROM tDispatchLock"_s);
        } else {
            EXPECT_TRUE(titled(title::Fault).isEmpty()) << shown(desk.seam).toStdString();
            EXPECT_EQ(marks(), (QMap<int, int>{{100, 7}}));
        }
    }
    EXPECT_EQ(logCount(log, u"tDispatchLock"_s), 0) << "a finished run leaves no lock behind";
}

TEST_F(Dispatch, AMailLeftUnmarkedByAKilledDeskIsSettledWithTheClerkBeforeAnythingElse)
{
    const QString to = uniqueAddress(u"left"_s);
    carrier(3, u"UPS"_s, to);
    doc(100);
    doc(101);
    QList<qint32> ids;
    // The document IDs in reference order, as a journal entry records them.
    eachRow(log, u"Select DocID From tDocs Order By Reference1"_s, [&](const db::Recordset &r) { ids << r.value(u"DocID"_s).toInt(); });
    // What a desk killed between the mail and its marks leaves beside the log.
    auto leftOver = [&](qint32 fileNum) {
        // A journal entry for carrier 3, file 7, listing both documents and timed ten minutes ago.
        dispatch::MailEntry e{3, u"UPS"_s, fileNum, outFile(u"nvprlog3.htm"_s), ids, QDateTime::currentDateTime().addSecs(-600), {}, {}};
        dispatch::WriteMailEntry(log, e);
    };
    // Journal entries sit as .jnl files in the log's folder; none may be left once an entry is
    // settled.
    const auto noEntryLeft = [&] { return QDir(dir.path()).entryList({u"*.jnl"_s}).isEmpty(); };
    emailOn();

    leftOver(7);
    // On yes, the desk marks the documents under the entry's file number, does not mail again, and
    // removes the entry.
    desk.seam.answer(true);
    click("ExcelButt");
    EXPECT_TRUE(oneSaying(desk.seam, u"שימו לב"_s, {fs::nativePath(outFile(u"nvprlog3.htm"_s)), u"UPS"_s, u"7"_s}));
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 7}, {101, 7}})) << "marked on the clerk's word";
    EXPECT_TRUE(mailFor(to).isEmpty()) << "and not mailed again";
    EXPECT_TRUE(noEntryLeft());

    // An entry whose documents were marked after all goes without a word.
    leftOver(7);
    desk.seam.clear();
    click("ExcelButt");
    EXPECT_TRUE(titled(u"שימו לב"_s).isEmpty());
    EXPECT_TRUE(noEntryLeft());

    // No: the documents go with the next file.
    panel().OptAllDocs[1]->setChecked(true);
    sql(u"UPDATE tDocs SET WasSent = False"_s);
    // On no, the documents are left for the next file. The unsent documents are gathered again
    // (second option), go out under 8 in one new mail, and the entry is removed.
    leftOver(8);
    desk.seam.answer(false);
    click("ExcelButt");
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 8}, {101, 8}}));
    EXPECT_EQ(mailFor(to).size(), 1);
    EXPECT_TRUE(noEntryLeft());
}

// ---- the manifest button ----------------------------------------------------

TEST_F(Dispatch, TheManifestButtonShowsAPagePerCarrierOrWritesCsvIntoItsFolderAndChangesNothing)
{
    carrier(3, u"שליחויות"_s, QVariant());
    // An empty OutFile sends this carrier's manifest to the temp folder. Carrier 5 has no
    // documents and gets no page.
    carrier(4, u"דואר"_s, QVariant(), {{"OutFile", ""}});
    carrier(5, u"ריק"_s, QVariant());
    doc(100);
    doc(200, 4);
    for (int type : {0, 2}) {
        fileType(type);
        click("cmdLog");
    }
    // The page lists each carrier's file with a backslash path under the temp folder.
    const QStringList page{u"שליחויות: "_s + temp + u"\\nvprlog3.htm"_s, u"דואר: "_s + temp + u"\\nvprlog4.htm"_s};
    EXPECT_EQ(desk.seam.windowsShown(), page + page) << "the transfer-file type shows the page too";
    EXPECT_TRUE(QFile::exists(temp + u"/nvprlog3.htm"_s));
    EXPECT_FALSE(QFile::exists(temp + u"/nvprlog5.htm"_s));
    EXPECT_EQ(message1(), u"הקבצים מוכנים"_s);

    // Carrier 5's CSV from an earlier dispatch must survive a manifest run that has nothing for
    // it.
    writeBytes(outFile(u"nvprlog5.csv"_s), "yesterday");
    fileType(1);
    panel().chkUseCarrier->setCheckState(Qt::Checked); // but no carrier chosen: all of them
    click("cmdLog");
    // The CSV is in Windows-1255 and is counted in CRLF line ends after decoding.
    EXPECT_EQ(fromWindows1255(readBytes(outFile(u"nvprlog3.csv"_s))).count(u"\r\n"_s), 2);
    EXPECT_TRUE(QFile::exists(temp + u"/nvprlog4.csv"_s));
    EXPECT_EQ(readBytes(outFile(u"nvprlog5.csv"_s)), "yesterday")
        << "a carrier with nothing selected keeps the file the dispatch left in its folder";
    EXPECT_EQ(desk.seam.windowsShown().size(), 4) << "no page for the CSV";
    EXPECT_EQ(marks(), (QMap<int, int>{{100, 0}, {200, 0}}));
}

// ---- settings ---------------------------------------------------------------

TEST_F(Dispatch, MailSettingsAreSavedAndLoadedButNeverWrittenToADefinitionsFile)
{
    panel().txtSmtpServer->setText(u"mail.shipper.example"_s);
    panel().txtSmtpPort->setText(u"587"_s);
    panel().cmbSmtpSecurity->setCurrentIndex(1);
    panel().txtSmtpUser->setText(u"desk"_s);
    panel().txtSmtpPassword->setText(u"s3cret"_s);
    click("cmdSave");
    // The password and the security index are kept in the settings store as text.
    EXPECT_EQ(desk.store.read(RegApp, RegSection, u"SmtpPassword"_s), u"s3cret"_s);
    EXPECT_EQ(desk.store.read(RegApp, RegSection, u"SmtpSecurity"_s), u"1"_s);

    // A new card made over the same store shows what was saved.
    Card again(nullptr, CardServices{&desk.seam, &desk.store});
    EXPECT_EQ(again.panel().txtSmtpServer->text(), u"mail.shipper.example"_s);
    EXPECT_EQ(again.panel().txtSmtpPort->text(), u"587"_s);
    EXPECT_EQ(again.panel().cmbSmtpSecurity->currentIndex(), 1);
    EXPECT_EQ(again.panel().txtSmtpPassword->text(), u"s3cret"_s);

    const QString nds = dir.filePath(u"desk.nds"_s);
    // The definitions file is written as Windows-1255 text and must contain no Smtp key.
    desk->SetGetFileParams(WriteToFile, nds);
    EXPECT_FALSE(fromWindows1255(readBytes(nds)).contains(u"Smtp"_s));

    QStringList keys = words(u"CompanyDir ConnServer ConnUID ConnPWD ConnDataBase ConnType"_s);
    for (const SettingRow &r : SettingRows() + MailSettingRows())
        keys << r.key;
    // Case-insensitively, no key may begin another key.
    for (const QString &a : keys)
        for (const QString &b : keys)
            EXPECT_TRUE(a == b || !b.startsWith(a, Qt::CaseInsensitive)) << a.toStdString() << " begins " << b.toStdString();
}

// ---- the headless host -----------------------------------------------------

// The host's dispatch itself is run by the kill and several-desk tests.
TEST_F(Dispatch, TheHeadlessHostReachesTheBuildersAndTheManifestButton)
{
    carrier(3, u"שליחויות"_s, QVariant());
    doc(100);
    doc(101, 3, {{"Packs", 3}, {"UPSNum", 1234567890.0}});
    QTemporaryDir config;
    // The program run with the words of `line`; LOG and OUT stand for the
    // log and the output folder.
    auto run = [&](const QString &line, const QStringList &more = {}) {
        // The first two words go to hostArgs. The rest follow after LOG and OUT are replaced by
        // real paths.
        QStringList w = words(line);
        w.replaceInStrings(u"LOG"_s, log).replaceInStrings(u"OUT"_s, out);
        return runHost(hostArgs(w[0], w[1], more) + w.mid(2), hostEnvironment(config.path(), temp), 60000);
    };
    // The check digit is appended: 1234567890 becomes 12345678902.
    EXPECT_EQ(run(u"call AddCheckDigit 1234567890"_s).out, u"12345678902\n"_s);
    EXPECT_EQ(run(u"call GetNewFileNum LOG 7 3"_s).out, u"7\n"_s);
    // Both documents are counted, and the count is printed on standard output.
    EXPECT_EQ(run(u"call CreateLogCSV OUT/m.csv LOG 3 x"_s).out, u"2\n"_s);
    EXPECT_EQ(run(u"call CreateDocFile LOG OUT/t.txt 12 77 3 x"_s).out, u"2\n"_s);
    EXPECT_EQ(readBytes(outFile(u"t.txt"_s)).count('\n'), 6);
    const HostRun html = run(u"call CreateLogHTML OUT/m.htm LOG true 3 x"_s);
    EXPECT_EQ(html.code, 0) << html.said.toStdString();
    EXPECT_TRUE(QFile::exists(outFile(u"m.htm"_s)));

    // The host prints the page as a PAGE line with a forward-slash path, unlike the backslash path
    // the GUI showed.
    const HostRun shownPage = run(u"click cmdLog"_s, {u"txtDBLocation="_s + dir.path()});
    EXPECT_EQ(shownPage.code, 0);
    EXPECT_TRUE((shownPage.out + shownPage.said).contains(u"PAGE שליחויות: "_s + temp + u"/nvprlog3.htm"_s))
        << shownPage.out.toStdString();
}
