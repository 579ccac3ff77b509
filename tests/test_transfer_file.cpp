// The carrier's fixed-width transfer file on real log files: every record at
// its exact byte width and field positions, the parcel numbers with their
// check digits, and a stopped or failed build that leaves nothing behind.

#include "DispatchSupport.h"
#include "common/FieldHelpers.h"
#include "dispatch/TransferFile.h"
#include "localdb/LogFile.h"
#include "platform/FileSystem.h"
#include "platform/TextFile.h"

#include <QDir>
#include <sqlite3.h>

using namespace nv;
using namespace nv::dispatch;
using nv::test::why;

namespace {

using test::Fields;

// Each test gets a fresh fixture. The log and dir it uses come from the ScratchLog base. options
// starts at its defaults apart from the run date set in SetUp.
struct Transfer : ::testing::Test, test::ScratchLog<ScriptedSeam> {
    TransferOptions options;

    void SetUp() override
    {
        // An empty path means there is no log to build from, so the test stops here before any
        // build.
        ASSERT_FALSE(log.isEmpty());
        // A fixed run date keeps the date slot predictable: 4 March 2006 is written day first, as
        // "04/03/2006".
        options.runDate = QDate(2006, 3, 4);
    }

    // One parcel unless the fields say otherwise.
    void doc(const Fields &fields) { test::addDoc(log, Fields{{"Packs", 1}} + fields); }
    // Adds n one-parcel documents with Reference1 running from 1 to n. The stop test uses twelve
    // of them.
    void docs(int n)
    {
        test::addDocs(log, n, [](int i) { return Fields{{"Packs", 1}, {"Reference1", i + 1}}; });
    }

    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    BuildResult build(const QString &out, const QString &supp = QStringLiteral("77"))
    {
        // The 12 here comes back as the file number in the header and trailer records.
        return WriteTransferFile(log, out, 12, supp, 3, options);
    }
    // QStringList::filter matches a substring, so this lists any file whose name contains ".part".
    // A stopped or failed build must leave none.
    QStringList leftovers() const { return QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".part")); }

    static QList<QByteArray> records(const QString &path)
    {
        QByteArray bytes = test::readBytes(path);
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        QList<QByteArray> l = bytes.split('\n');
        l.removeLast();
        for (QByteArray &r : l) {
            EXPECT_TRUE(r.endsWith('\r'));
            r.chop(1);
        }
        return l;
    }
};

// pos is 1-based and width counts bytes. text is the expected value before it is padded with
// spaces.
struct Slot {
    int pos, width;
    QString text;
};

// Checks a record field by field against the layout and that the slots
// cover it without a gap or overlap, byte for byte.
void expectRecord(const QByteArray &record, const QList<Slot> &layout)
{
    // next is where the following slot must start. A mismatch is a flaw in the test's own table,
    // so it asserts rather than expects.
    int next = 1;
    for (const Slot &s : layout) {
        ASSERT_EQ(s.pos, next) << "layout of the test itself";
        // Takes width bytes from pos-1, decodes them from Windows-1255 and compares them with text
        // padded on the right. One byte per character makes the byte width equal to the character
        // count.
        EXPECT_EQ(fromWindows1255(record.mid(s.pos - 1, s.width)), s.text.leftJustified(s.width)) << "field at " << s.pos;
        next += s.width;
    }
    // The record must end where the last slot ends. For documents that is 379+47-1 = 425 bytes,
    // the size the later tests assert.
    EXPECT_EQ(record.size(), next - 1);
}

// Twenty-three slots. addr2 comes before addr1 because its slot (79) precedes addr1's (109). Every
// other slot is fixed for every document in these tests.
QList<Slot> documentLayout(const QString &name, const QString &addr2, const QString &addr1, const QString &phone,
                           const QString &cargo, const QString &ref, const QString &custNum, const QString &packs,
                           const QString &payType, const QString &cod, const QString &upsCode, const QString &codRemark)
{
    return {{1, 1, "1"},       {2, 10, "04/03/2006"}, {12, 7, ""},     {19, 60, name},       {79, 30, addr2},
            {109, 30, addr1},  {139, 4, "0"},         {143, 10, phone}, {153, 10, "0"},     {163, 50, cargo},
            {213, 35, ref},    {248, 35, custNum},    {283, 4, packs},  {287, 3, "N"},      {290, 3, payType},
            {293, 4, "1.0"},   {297, 6, cod},         {303, 6, "0"},    {309, 1, "ל"},      {310, 18, upsCode},
            {328, 50, codRemark}, {378, 1, ""},       {379, 47, "ל"}};
}

// The header (type "0") and trailer (type "4") share this 31-byte layout: type, supplier, file
// number and record count.
QList<Slot> frameLayout(const char *type, const QString &supp, const QString &fileNum, const QString &lines)
{
    return {{1, 1, type}, {2, 10, supp}, {12, 10, fileNum}, {22, 10, lines}};
}

QList<Slot> parcelLayout(const QString &upsCode, const QString &number)
{
    return {{1, 1, "2"}, {2, 18, upsCode}, {20, 18, number}, {38, 4, "1.0"}};
}

// Expected where a name, address or phone is missing or "?", as documents 101 and 102 show.
const QString Unknown = QStringLiteral("לא ידוע");

} // namespace

// ---- records ---------------------------------------------------------------

TEST_F(Transfer, EveryRecordAtItsWidthAndPositions)
{
    doc({{"Reference1", 100}, {"CustNum", "C-17"}, {"CustName", "כהן בניו"}, {"Address1", "הרצל 1"},
         {"Address2", "קומה 2"}, {"Phone", "03-1234567"}, {"CargoDetails", "שביר"}, {"Packs", 3},
         {"PayType", "C/C"}, {"CODValue", 150.5}, {"UPSNum", 1234567890.0}, {"UPSCode", "1234567890-01"},
         {"CODRemark", "מזומן בלבד"}});
    doc({{"Reference1", 101}, {"CustName", "?"}, {"Address2", "?"}, {"CargoDetails", "?"}, {"CODRemark", "?"}});
    // 5000 has fewer than ten digits, so its parcel numbers get no check digit.
    doc({{"Reference1", 102}, {"Packs", 2}, {"UPSNum", 5000.0}, {"UPSCode", "5000-01"}, {"CODValue", 0.0}});
    doc({{"Reference1", 103}, {"TrnspCode", 4}, {"Packs", 9}}); // another carrier, not counted

    const QString out = file("ups_spt.77.12.txt");
    // The twelve-character supplier is cut to its first ten, "ABCDEFGHIJ", by the 10-byte slot.
    const BuildResult r = build(out, QStringLiteral("ABCDEFGHIJKL"));
    ASSERT_TRUE(r.complete()) << why(r);
    EXPECT_EQ(r.count, 3);

    const QList<QByteArray> recs = records(out);
    // Header, three documents, two parcel records for document 100, one for document 102, and the
    // trailer. Document 101's single parcel adds none. The header's count of 8 includes itself and
    // the trailer.
    ASSERT_EQ(recs.size(), 1 + 3 + 2 + 1 + 1);
    expectRecord(recs[0], frameLayout("0", "ABCDEFGHIJ", "12", "8"));
    expectRecord(recs[1], documentLayout("כהן בניו", "קומה 2", "הרצל 1", "03-1234567", "שביר", "100", "C-17", "3",
                                         "C/C", "150.5", "1234567890-01", "מזומן בלבד"));
    // Parcel k carries number UPSNum + k - 1 with its check digit.
    expectRecord(recs[2], parcelLayout("1234567890-01", "12345678911"));
    // k=3: 1234567890+2 = 1234567892, whose check digit gives 12345678920. Parcel records start at
    // k=2.
    expectRecord(recs[3], parcelLayout("1234567890-01", "12345678920"));
    // A missing PayType is written as "P/P" and a missing COD value as "0".
    expectRecord(recs[4], documentLayout(Unknown, Unknown, Unknown, Unknown, "", "101", "", "1", "P/P", "0", "", ""));
    expectRecord(recs[5], documentLayout(Unknown, Unknown, Unknown, Unknown, "", "102", "", "2", "P/P", "0", "5000-01", ""));
    {
        SCOPED_TRACE("a number below ten digits has no check digit");
        expectRecord(recs[6], parcelLayout("5000-01", ""));
    }
    expectRecord(recs[7], frameLayout("4", "ABCDEFGHIJ", "12", "8"));
}

TEST_F(Transfer, ControlCharactersBecomeOneQuestionMarkEachAndNoRecordIsSplit)
{
    doc({{"Reference1", 300}, {"CustName", QStringLiteral("כהן") + QChar(0) + QStringLiteral("\tבע\x1bמ")},
         {"CustNum", QStringLiteral("C\r\n17")}, {"PayType", QStringLiteral("P\x7f")}});
    const QString out = file("t.txt");
    // build runs a second time only inside why(), when the assertion fails.
    ASSERT_TRUE(build(out).complete()) << why(build(out));
    const QList<QByteArray> recs = records(out);
    ASSERT_EQ(recs.size(), 3);
    // The CR LF inside CustNum is replaced, so the record stays one line of the full 425 bytes.
    ASSERT_EQ(recs[1].size(), 425);
    const QString rec = fromWindows1255(recs[1]);
    EXPECT_EQ(rec.mid(18, 10), QStringLiteral("כהן??בע?מ "));
    EXPECT_EQ(rec.mid(247, 6), QStringLiteral("C??17 "));
    EXPECT_EQ(rec.mid(289, 3), QStringLiteral("P? "));
    for (QChar c : rec)
        EXPECT_GE(c.unicode(), 0x20) << "no control character is left";
}

TEST_F(Transfer, StoredBytesThatAreNoCleanUtf8AreWrittenAsTheirValueReads)
{
    doc({{"Reference1", 310}});
    // Hebrew, a stray byte, a byte-order mark, a line break.
    const QByteArray stored("\xd7\xa9\xff" "A\xef\xbb\xbf" "B\r\nC");
    sqlite3 *raw = nullptr;
    // Opens the log file with sqlite directly and binds the bytes as TEXT, so they reach both
    // columns exactly as given, without passing through the program's own layer.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(fs::nativePath(log)).constData(), &raw), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw, "UPDATE tDocs SET CustName = ?1, CustNum = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, stored.constData(), int(stored.size()), SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(raw);

    const QString out = file("t.txt");
    ASSERT_TRUE(build(out).complete()) << why(build(out));
    const QList<QByteArray> recs = records(out);
    ASSERT_EQ(recs.size(), 3);
    ASSERT_EQ(recs[1].size(), 425);
    // Decodes the same bytes as UTF-8 and sends the result through Field2CSV for the name and
    // FixLen for CustNum. Each is then round-tripped through Windows-1255, which gives the text
    // the writer is expected to produce.
    const QString value = QString::fromUtf8(stored);
    const QString rec = fromWindows1255(recs[1]);
    EXPECT_EQ(rec.mid(18, 60), fromWindows1255(toWindows1255(Field2CSV(value, false))).leftJustified(60));
    EXPECT_EQ(rec.mid(247, 35), fromWindows1255(toWindows1255(FixLen(value, 35))).replace(u'\r', u'?').replace(u'\n', u'?'));
}

TEST_F(Transfer, ADocumentOfNoOrFewerParcelsFailsTheBuildByName)
{
    doc({{"Reference1", 400}});
    // Both zero and a negative count fail. Each pass reuses the same output path, so a file left
    // by the first pass would also fail the second pass's check.
    for (int packs : {0, -2}) {
        SCOPED_TRACE(packs);
        db::Database(db::Database::open(log)).execute(QStringLiteral("UPDATE tDocs SET Packs = %1").arg(packs));
        const QString out = file("t.txt");
        const BuildResult r = build(out);
        EXPECT_EQ(r.outcome, Outcome::Failed);
        ASSERT_TRUE(r.error);
        // The error names the document by its Reference1, 400.
        EXPECT_TRUE(r.error->description().contains(QStringLiteral("400"))) << why(r);
        EXPECT_FALSE(QFile::exists(out)) << "a header that counts lines the file lacks is never written";
    }
}

TEST(CheckDigit, TenDigitsGetTheirWeightedCheckDigit)
{
    // Only exactly ten ASCII digits get a check digit appended. Nine or eleven digits, a sign, a
    // space, a dot or a letter all give an empty string.
    EXPECT_EQ(AddCheckDigit(QStringLiteral("1234567890")), QStringLiteral("12345678902"));
    EXPECT_EQ(AddCheckDigit(QStringLiteral("0000000001")), QStringLiteral("00000000019"));
    EXPECT_EQ(AddCheckDigit(QStringLiteral("9999999999")), QStringLiteral("99999999993"));
    // With only the first digit non-zero, the check digit is 0, so that digit adds nothing to the
    // weighted sum.
    EXPECT_EQ(AddCheckDigit(QStringLiteral("1000000000")), QStringLiteral("10000000000")) << "the first digit takes no part";
    EXPECT_EQ(AddCheckDigit(QStringLiteral("123456789")), QString());
    EXPECT_EQ(AddCheckDigit(QStringLiteral("12345678901")), QString());
    for (const char *bad : {"-123456789", " 123456789", "1.23456789", "12345 7890", "123456789a"})
        EXPECT_EQ(AddCheckDigit(QString::fromLatin1(bad)), QString()) << bad;
}

TEST(FixedWidth, CutOrFilledToTheWidth)
{
    // A null value gives all spaces. The value is cut or right-padded to the width by characters.
    EXPECT_EQ(FixLen(QVariant(), 4), QStringLiteral("    "));
    EXPECT_EQ(FixLen(QStringLiteral("abcdef"), 4), QStringLiteral("abcd"));
    EXPECT_EQ(FixLen(QStringLiteral("ab"), 4), QStringLiteral("ab  "));
    // A whole-valued double is written without ".0", so 150.0 becomes "150".
    EXPECT_EQ(FixLen(150.0, 6), QStringLiteral("150   "));
    EXPECT_EQ(FixLen(150.5, 6), QStringLiteral("150.5 "));
    EXPECT_EQ(FixLen(3, 4), QStringLiteral("3   "));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xA6");
    EXPECT_EQ(toWindows1255(FixLen(emoji + emoji + QStringLiteral("abc"), 3)).size(), 3);
    // The emoji is a surrogate pair. With width 2 it is kept whole, and Windows-1255 has no byte
    // for it, so it encodes as a single '?'.
    EXPECT_EQ(toWindows1255(FixLen(QStringLiteral("x") + emoji, 2)), QByteArray("x?")) << "a pair is never split";
}

// ---- stop, failure, size ---------------------------------------------------

TEST_F(Transfer, AStopRequestIsSeenEveryFifthDocumentAndLeavesNoFile)
{
    // With twelve documents the stop flag is read after the 5th and the 10th. Progress reports 0,
    // then 5/12 and 10/12, and finally 0 once the build is done.
    docs(12);
    int checks = 0, eventRuns = 0;
    QList<double> fills;
    options.progress = [&](double f) { fills << f; };
    options.letEventsRun = [&] { ++eventRuns; };
    // The comma operator counts the call and then answers false.
    options.stopRequested = [&] { return ++checks, false; };
    const BuildResult whole = build(file("whole.txt"));
    EXPECT_TRUE(whole.complete());
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(eventRuns, 2);
    EXPECT_EQ(fills, (QList<double>{0, 5.0 / 12, 10.0 / 12, 0}));

    const QString out = file("ups_spt.77.12.txt");
    checks = eventRuns = 0;
    fills.clear();
    // Now the first check, after document 5, stops the build, so progress stops at 5/12 before its
    // final 0.
    options.stopRequested = [&] { return ++checks, true; };
    const BuildResult stopped = build(out);
    EXPECT_EQ(stopped.outcome, Outcome::Stopped);
    EXPECT_EQ(checks, 1) << "events run before the stop flag is read";
    EXPECT_EQ(eventRuns, 1);
    EXPECT_EQ(fills, (QList<double>{0, 5.0 / 12, 0}));
    EXPECT_TRUE(stopped.docs.isEmpty()) << "nothing was handed over, nothing to mark";
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(Transfer, AnEmptySelectionKeepsTheOldFileAFailedBuildLeavesNoneAndAWholeOneReplacesIt)
{
    const QString out = file("ups_spt.77.12.txt");
    test::writeBytes(out, "old");
    // With no documents selected the build is Empty and the old file's "old" content stays.
    EXPECT_EQ(build(out).outcome, Outcome::Empty);
    EXPECT_EQ(test::readBytes(out), "old") << "a build that never began touches no file";

    doc({{"Reference1", 1}});
    ASSERT_TRUE(build(out).complete());
    EXPECT_EQ(records(out).size(), 3);

    // A null Packs fails the build with InvalidUseOfNull, naming document 2.
    doc({{"Reference1", 2}, {"Packs", QVariant()}});
    const BuildResult noPacks = build(out);
    EXPECT_EQ(noPacks.outcome, Outcome::Failed);
    ASSERT_TRUE(noPacks.error);
    EXPECT_EQ(noPacks.error->number(), err::InvalidUseOfNull);
    EXPECT_TRUE(noPacks.error->description().contains(QStringLiteral("2")));
    // The previous complete file at this path is removed too, not kept.
    EXPECT_FALSE(QFile::exists(out)) << "the last file must not pass for this build's";
    EXPECT_TRUE(leftovers().isEmpty());
}
