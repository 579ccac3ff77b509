// The day's manifest, HTML and CSV, on real log files: every line as the
// driver and the spreadsheet see it, the documents it lists, and what is left
// on disk when a build does not finish.

#include "DispatchSupport.h"
#include "common/FieldHelpers.h"
#include "dispatch/Manifest.h"
#include "dispatch/TransferFile.h"
#include "localdb/LogFile.h"
#include "platform/TextFile.h"

#include <QDir>

using namespace nv;
using namespace nv::dispatch;
using nv::test::why;

namespace {

using test::Fields;

// ScratchLog supplies the scratch directory and a fresh log path. The fixed day stands in for
// today in the HTML options, which keeps pages repeatable.
struct Manifest : ::testing::Test, test::ScratchLog<ScriptedSeam> {
    const QDate day{2006, 3, 4};

    // An empty log path means the scratch log could not be made, so no test should run.
    void SetUp() override { ASSERT_FALSE(log.isEmpty()); }

    void doc(const Fields &fields) { test::addDoc(log, fields); }

    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Font size is passed as typed text, so the builders have to handle invalid input. The driver
    // title block is on unless a test turns it off.
    HtmlManifestOptions html(const QString &fontSize = QStringLiteral("12"), bool driver = true) const
    {
        HtmlManifestOptions o;
        o.fontSize = fontSize;
        o.withDriverTitle = driver;
        o.today = day;
        return o;
    }

    static QStringList lines(const QString &path)
    {
        const QByteArray bytes = test::readBytes(path);
        // Each builder's file must end with CR LF.
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        // Decoded as windows-1255 and split on CR LF. removeLast drops the empty piece after the
        // final CR LF, so "a\r\nb\r\n" gives {"a", "b"}.
        QStringList l = fromWindows1255(bytes).split(QStringLiteral("\r\n"));
        l.removeLast();
        return l;
    }

    // Files whose names contain ".part". A build that stops part-way must leave none of these
    // behind.
    QStringList leftovers() const { return QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".part")); }
};

// The four style lines of the page head for body size `f` and title size `f1`.
QStringList styleLines(const QString &f, const QString &f1)
{
    return {
        QStringLiteral("<style>.MyClass1{font-size : %1pt; color: blue; font-family : Arial}").arg(f),
        QStringLiteral("       .Title1 {font-size : %1pt; color: blue; font-weight : bold; font-family : Arial}").arg(f1),
        QStringLiteral("       TD {font-size : %1pt; color: black; font-family : Arial}").arg(f),
        QStringLiteral("       .Caption {font-size : %1pt; color: black; font-family : Arial; font-weight : bold}").arg(f),
    };
}

// The last three lines of every page, following the closing table tag.
const QStringList PageEnd = {
    QStringLiteral("<p align='center'>נורבק מערכות מידע</p>"),
    QStringLiteral("</BODY>"),
    QStringLiteral("</HTML>"),
};

} // namespace

// ---- HTML page -------------------------------------------------------------

TEST_F(Manifest, HtmlFontSizesAndTheDriverBlockFollowThePanel)
{
    doc({{"Reference1", 1}, {"Packs", 1}});
    // A document without Packs still counts as a shipment, but the parcel total stays 1.
    doc({{"Reference1", 2}}); // no parcel count: adds nothing to the total
    struct Case {
        QString typed, body, title;
    } cases[] = {{"12", "12", "13"}, {"abc", "9", "10"}, {"", "9", "10"}, {"9.5", "9.5", "10.5"}};
    for (const Case &c : cases) {
        const QString page = file("f.htm");
        ASSERT_TRUE(CreateLogHTML(page, log, html(c.typed, false), 3, QStringLiteral("x")).complete());
        const QStringList l = lines(page);
        EXPECT_EQ(l.mid(4, 4), styleLines(c.body, c.title)) << c.typed.toStdString();
        EXPECT_TRUE(l.contains(QStringLiteral("    <td colspan=10>סך הכל חבילות בדוח : 1</td>")));
        // With withDriverTitle false, the table closes straight into the page end.
        EXPECT_EQ(l.mid(l.size() - 4), QStringList{QStringLiteral("</table>")} + PageEnd) << "no driver block";
    }
}

// Counts of documents, lines and parcels past 16 bits, in every file.
TEST_F(Manifest, FilesCountPastSixteenBits)
{
    // 40000 documents, more than a signed 16-bit count holds. Packs cycle through 2, 3, 1 as (i +
    // 1) % 3 runs 1, 2, 0. Over 1 to 40000 those residues occur 13334, 13333 and 13333 times, so
    // the parcels total 26668 + 39999 + 13333 = 80000.
    test::addDocs(log, 40000, [](int i) { return Fields{{"Reference1", i + 1}, {"Packs", 1 + (i + 1) % 3}}; });
    const BuildResult h = CreateLogHTML(file("big.htm"), log, html(), 3, QStringLiteral("x"));
    ASSERT_TRUE(h.complete()) << why(h);
    EXPECT_EQ(h.count, 40000);
    EXPECT_EQ(h.docs.size(), 40000);
    const QStringList l = lines(file("big.htm"));
    EXPECT_TRUE(l.contains(QStringLiteral("    <td colspan=10>מספר המשלוחים בדוח : 40000</td>")));
    EXPECT_TRUE(l.contains(QStringLiteral("    <td colspan=10>סך הכל חבילות בדוח : 80000</td>")));

    const BuildResult c = CreateLogCSV(file("big.csv"), log, 3, {});
    EXPECT_EQ(c.count, 40000);
    // One more line than documents.
    EXPECT_EQ(lines(file("big.csv")).size(), 40001);

    const BuildResult t = WriteTransferFile(log, file("big.txt"), 12, QStringLiteral("77"), 3, {});
    EXPECT_EQ(t.count, 40000);
    ASSERT_EQ(t.docs.size(), 40000);
    EXPECT_EQ(t.docs.last().reference1, 40000);
    // The same framing line opens the transfer file after "0" and closes it after "4". It holds
    // 77, the file number 12 and the line total 80002, each in a ten-character column. 80002 is
    // two lines for each of the 40000 documents plus the two framing lines.
    const QByteArray frame = "77        12        80002     \r\n";
    const QByteArray bytes = test::readBytes(file("big.txt"));
    EXPECT_EQ(bytes.count("\r\n"), 80002);
    EXPECT_TRUE(bytes.startsWith("0" + frame));
    EXPECT_TRUE(bytes.endsWith("4" + frame));
}

// ---- CSV -------------------------------------------------------------------

TEST_F(Manifest, CsvProgressFollowsTheLinesWrittenOverAllRecords)
{
    // A Null reference sorts first and writes no line. It still counts among the 12 records the
    // progress divides by.
    doc({{"Reference1", QVariant()}}); // sorts first and writes no line
    for (int i = 1; i <= 11; ++i)
        doc({{"Reference1", i}});
    QList<double> fills;
    const BuildResult r = CreateLogCSV(file("p.csv"), log, 3, {}, [&](double f) { fills << f; });
    EXPECT_EQ(r.count, 11);
    // Progress is lines written over 12 records and moves in steps of five lines: 5/12, then
    // 10/12. The list begins with two zeros and ends with one after the last step.
    EXPECT_EQ(fills, (QList<double>{0, 0, 5.0 / 12, 10.0 / 12, 0}));
}

// ---- what stays on disk ----------------------------------------------------

TEST_F(Manifest, AnEmptySelectionTouchesNoFileAndAFailedBuildLeavesNoneAndSaysWhy)
{
    // The only document belongs to carrier 4, so the carrier-3 builds below find nothing.
    doc({{"Reference1", 1}, {"TrnspCode", 4}});
    const QString page = file("nvprlog3.htm");
    const QString csv = file("nvprlog3.csv");
    test::writeBytes(page, "yesterday");
    test::writeBytes(csv, "yesterday");
    // An empty selection reports Empty and leaves the existing files as they were.
    EXPECT_EQ(CreateLogHTML(page, log, html(), 3, QStringLiteral("x")).outcome, Outcome::Empty);
    EXPECT_EQ(CreateLogCSV(csv, log, 3, {}).outcome, Outcome::Empty);
    // The callers that must not show an older file delete it themselves;
    // the builders never touch one they did not begin to replace.
    EXPECT_EQ(test::readBytes(page), "yesterday");
    EXPECT_EQ(test::readBytes(csv), "yesterday");

    // The directory does not exist, so the build fails with PathNotFound before it reports any
    // document.
    const BuildResult r = CreateLogCSV(file("gone") + QStringLiteral("/nvprlog4.csv"), log, 4, {});
    EXPECT_EQ(r.outcome, Outcome::Failed);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->number(), err::PathNotFound);
    EXPECT_TRUE(r.docs.isEmpty());
    // The log file is missing. This build had begun to replace the page, so the old page is gone
    // too. No ".part" file is left either.
    EXPECT_EQ(CreateLogHTML(page, file("none.ndb"), html(), 3, QStringLiteral("x")).outcome, Outcome::Failed);
    EXPECT_FALSE(QFile::exists(page));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(Manifest, AReferenceBoundThatIsNoWholeNumberIsRefusedBeforeAnyQuery)
{
    doc({{"Reference1", 1}});
    localdb::FileFilter f;
    // A reference bound that is not a whole number is refused with the same text RefRangeProblem
    // gives for the filter. No file is created.
    f.fromRef = QStringLiteral("1 Or 1=1");
    const BuildResult r = CreateLogCSV(file("r.csv"), log, 3, f);
    EXPECT_EQ(r.outcome, Outcome::Failed);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->description(), localdb::RefRangeProblem(f));
    HtmlManifestOptions o = html();
    // A fractional upper bound is refused as well, in the HTML builder.
    o.filter.toRef = QStringLiteral("5.5");
    EXPECT_EQ(CreateLogHTML(file("r.htm"), log, o, 3, QStringLiteral("x")).outcome, Outcome::Failed);
    EXPECT_FALSE(QFile::exists(file("r.csv")));
    EXPECT_FALSE(QFile::exists(file("r.htm")));
}

TEST_F(Manifest, TheFiltersNarrowTheDocumentsAndTheirKeysComeBack)
{
    for (int i = 1; i <= 6; ++i)
        doc({{"Reference1", i}, {"WasSent", i % 2 == 0}});
    // Type 13 with reference 3 is unsent and in range, so it comes back as its own key.
    doc({{"Reference1", 3}, {"WizFileID", 13}}); // same number, another document type
    localdb::FileFilter f;
    f.onlyNotSent = true;
    f.fromRef = QStringLiteral("2");
    f.toRef = QStringLiteral("5");
    const BuildResult r = CreateLogCSV(file("k.csv"), log, 3, f);
    ASSERT_TRUE(r.complete());
    QList<std::pair<int, qint16>> keys;
    for (const DocKey &k : r.docs)
        keys << std::pair{k.reference1.value_or(-1), k.wizFileId};
    // Keys come back ordered by reference and then by document type.
    EXPECT_EQ(keys, (QList<std::pair<int, qint16>>{{3, 8}, {3, 13}, {5, 8}}));
    // Two documents share reference 3 but have distinct DocIDs, so each key names one row.
    EXPECT_NE(r.docs[0].docId, r.docs[1].docId);

    db::Database d = db::Database::open(log);
    db::Recordset byId = d.openRecordset(QStringLiteral("Select Reference1 From tDocs Where DocID = %1").arg(r.docs[2].docId),
                                         db::RecordsetType::Snapshot);
    EXPECT_EQ(byId.value(QStringLiteral("Reference1")).toInt(), 5) << "the key names the row written";
}

// ---- the same bytes as before ----------------------------------------------

namespace {

// Texts that have tripped a builder once: Hebrew with points, quotes, every
// kind of line end, the import's "?", formulas and signs, commas, HTML
// markup, control characters, and characters windows-1255 cannot hold.
const QStringList Awkward = {
    QStringLiteral("דני כהן"), QStringLiteral("רחוב \"הרצל\" 1"), QStringLiteral("שורה\r\nשנייה"),
    QStringLiteral("cr\ronly"), QStringLiteral("lf\nonly"), QStringLiteral("?"), QString(),
    QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("+972-3-5551234"), QStringLiteral("-12.50"),
    QStringLiteral("@SUM(1)"), QStringLiteral("a,b"), QStringLiteral("emoji \U0001F600 ok"), QStringLiteral("中文"),
    QStringLiteral("zwj\u200d|"), QStringLiteral("tab\there\x01"), QStringLiteral("<b>&amp;</b>"),
    QStringLiteral("שָׁלוֹם"), QStringLiteral("\t=1"), QStringLiteral("-2+3"), QStringLiteral("+5\n"),
    QStringLiteral("\r\nlead"), QStringLiteral("+A1"), QStringLiteral("ארוך מאוד ארוך מאוד ארוך מאוד ארוך מאוד ארוך מאוד ארוך מאוד ארוך מאוד"),
};

// Document i of carrier 3: every free-text field takes its turn at each
// awkward text and at Null.
Fields variedDocument(int i)
{
    // Each free-text field paired with the length it is cut to, so no value is longer than the
    // column allows.
    const std::pair<const char *, int> texts[] = {{"CustName", 100}, {"Address1", 254}, {"Address2", 254},
                                                  {"Phone", 50},     {"Mobile", 50},    {"CargoDetails", 200},
                                                  {"City", 100},     {"CustNum", 15},   {"PayType", 20},
                                                  {"CODRemark", 200}};
    // Document 3 has no reference, which is the one missing from the CSV. References repeat every
    // 17 documents, and every fifth document is type 13. UPSNum is nine digits when i % 5 is 1 and
    // ten digits otherwise, and it is Null every eleventh document.
    Fields f{{"Reference1", i == 3 ? QVariant() : QVariant(1000 + i % 17)},
             {"WizFileID", i % 5 == 0 ? 13 : 8},
             {"Packs", 1 + i % 4},
             {"Plates", i % 3 == 0 ? QVariant() : QVariant(i % 3 == 1)},
             {"UPSNum", i % 11 == 0 ? QVariant() : QVariant(i % 5 == 1 ? 123456789.0 : 1234567890.0 + 7 * i)},
             {"UPSCode", i % 9 == 0 ? QVariant() : QVariant(QStringLiteral("%1-01").arg(1234567890 + 7 * i))},
             {"CODValue", QList<QVariant>{QVariant(), 0.0, 12.5, 1234.56, 150.0, -3.25, 99999.999}[i % 7]},
             {"CODDate", i % 4 == 0 ? QVariant() : QVariant(QDateTime(QDate(2006, 3, 1).addDays(i), QTime(13, 5)))}};
    int k = 0;
    for (const auto &[name, size] : texts) {
        // Field k starts 3k places further along, so the fields of one document get different
        // texts. For i = 0, CustName gets entry 0, Address1 gets entry 3 ("?"), and CODRemark gets
        // (0 + 27) % 25 = 2. A pick of 24 means Null.
        const int pick = (i + 3 * k++) % (Awkward.size() + 1);
        f << QPair<QString, QVariant>(QString::fromLatin1(name),
                                      pick == Awkward.size() ? QVariant() : QVariant(Awkward[pick].left(size)));
    }
    return f;
}

} // namespace

// What each builder wrote before it was made one-pass, byte for byte: on
// many varied documents, and on one document of carrier 4 that is Null
// wherever it may be.
TEST_F(Manifest, BuildersWriteTheSameBytesAsBefore)
{
    test::addDocs(log, 60, variedDocument);
    // The single carrier-4 document sets only reference, carrier and packs, so every other field
    // is Null.
    doc({{"Reference1", 5}, {"TrnspCode", 4}, {"Packs", 2}});
    const QString golden = QStringLiteral(NVSHIP_SOURCE_DIR "/tests/fixtures/builders/");
    // With this variable set, the current output is written over the expected files before the
    // comparison, so the comparison passes by construction.
    const bool rewrite = qEnvironmentVariableIsSet("NVSHIP_WRITE_GOLDENS");
    TransferOptions t;
    t.runDate = day;
    for (const qint16 carrier : {3, 4}) {
        const QString stem = carrier == 3 ? QStringLiteral("many") : QStringLiteral("one");
        const QString htm = file("m.htm"), csv = file("m.csv"), txt = file("m.txt");
        // A carrier name with double quotes and the fractional font size go into the page's bytes.
        ASSERT_TRUE(CreateLogHTML(htm, log, html(QStringLiteral("9.5")), carrier, QStringLiteral("שליח \"מהיר\"")).complete());
        const BuildResult lines = CreateLogCSV(csv, log, carrier, {});
        ASSERT_TRUE(lines.complete());
        EXPECT_EQ(lines.docs.size(), carrier == 3 ? 59 : 1) << "the document without a reference has no line";
        const BuildResult r = WriteTransferFile(log, txt, 12, QStringLiteral("77"), carrier, t);
        ASSERT_TRUE(r.complete()) << why(r);
        for (const auto &[made, ext] : {std::pair{htm, ".htm"}, {csv, ".csv"}, {txt, ".txt"}}) {
            const QString want = golden + stem + QString::fromLatin1(ext);
            // Each expected file is named by stem and extension: "many" for carrier 3, "one" for
            // carrier 4.
            if (rewrite)
                test::writeBytes(want, test::readBytes(made));
            EXPECT_EQ(test::readBytes(made), test::readBytes(want)) << want.toStdString();
        }
    }
}

// ---- field helpers ---------------------------------------------------------

TEST(CsvField, LineBreaksBecomeCommasAndQuotesApostrophes)
{
    // Trace: a CR LF pair after "a" gives one comma, a lone CR one, a lone LF one, and LF followed
    // by CR gives two. The result is a,b,c,d,,e.
    EXPECT_EQ(Field2CSV(QStringLiteral("a\r\nb\rc\nd\n\re"), false), QStringLiteral("a,b,c,d,,e"))
        << "a CR LF pair is one comma, LF CR two";
    // Quoting wraps the value in double quotes and turns the inner double quotes into apostrophes.
    EXPECT_EQ(Field2CSV(QStringLiteral("say \"hi\""), true), QStringLiteral("\"say 'hi'\""));
    EXPECT_EQ(Field2CSV(QStringLiteral("?"), true), QString());
    EXPECT_EQ(Field2CSV(QStringLiteral("??"), false), QStringLiteral("??"));
    EXPECT_EQ(Field2CSV(QVariant(), true), QString()) << "never an empty pair of quotes";
    EXPECT_EQ(Field2CSV(QString(), true), QString());
    EXPECT_EQ(Field2CSV(150.5, false), QStringLiteral("150.5"));
}

TEST(HtmlField, ValuesAreEscapedAndOnlyTheHelpersMarkupRemains)
{
    // Null becomes a non-breaking space, but an empty string stays empty.
    EXPECT_EQ(Field2HTML(QVariant()), QStringLiteral("&nbsp;"));
    EXPECT_EQ(Field2HTML(QString()), QString());
    EXPECT_EQ(Field2HTML(QStringLiteral("<b>A&B</b>")), QStringLiteral("&lt;b&gt;A&amp;B&lt;/b&gt;"));
    // Text that already looks like an entity is escaped again, so only markup the helpers add is
    // live.
    EXPECT_EQ(Field2HTML(QStringLiteral("&nbsp;")), QStringLiteral("&amp;nbsp;"));
    // CR2Tag runs after escaping. It turns CR LF into "<br>\n" and a lone CR into "<br>".
    EXPECT_EQ(CR2Tag(Field2HTML(QStringLiteral("a<\r\nb\rc"))), QStringLiteral("a&lt;<br>\nb<br>c"));
    EXPECT_EQ(Field2HTML(3), QStringLiteral("3"));
}
