// Desks killed (SIGKILL) at random moments, again and again, on one shipping
// log. Numbering: after every kill the log is whole, no consignment number
// is held by two documents, no parcel span overlaps another, and a last run
// to the end leaves every document numbered without a gap. The end-of-day
// dispatch: see below.

#include "HostRun.h"
#include "DispatchSupport.h"
#include "LogServer.h"
#include "SmtpSink.h"
#include "ToolRun.h"
#include "common/Error.h"
#include "dispatch/Dispatch.h"
#include "dispatch/MailJournal.h"
#include "platform/FileSystem.h"
#include "platform/LogLocation.h"
#include "platform/TextFile.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <csignal>
#include <vector>

using namespace nv;
using namespace nv::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int Documents = 300;
constexpr int Kills = 50;
constexpr int FirstNumber = 70000;

// Read-write, as the next desk opens it: a killed writer's journal is
// rolled back on the way in. A server log is the server's to keep whole.
QString integrity(const QString &path)
{
    if (db::isServerLocation(path))
        return u"ok"_s;
    return runTool(u"sqlite3"_s, {u"-cmd"_s, u".timeout 10000"_s, fs::nativePath(path), u"PRAGMA integrity_check"_s}).trimmed();
}

struct Span {
    qint64 from, to;
    QString code;
};

// The numbered documents' spans, in number order.
std::vector<Span> spans(const QString &log)
{
    std::vector<Span> out;
    eachRow(log, u"Select UPSNum, ToUPSNum, UPSCode From tDocs Where UPSNum > 0"_s, [&](const db::Recordset &r) {
        out.push_back({qint64(r.value(u"UPSNum"_s).toDouble()), qint64(r.value(u"ToUPSNum"_s).toDouble()), r.value(u"UPSCode"_s).toString()});
    });
    std::sort(out.begin(), out.end(), [](const Span &a, const Span &b) { return a.from < b.from; });
    return out;
}

// Empty when every span is its document's own and the code matches it.
QString spanProblem(const std::vector<Span> &s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i].to < s[i].from || s[i].code != u"%1-01"_s.arg(s[i].from))
            return u"document numbered %1 has span to %2 and code %3"_s.arg(s[i].from).arg(s[i].to).arg(s[i].code);
        if (i > 0 && s[i].from <= s[i - 1].to)
            return u"numbers %1 and %2 overlap"_s.arg(s[i - 1].from).arg(s[i].from);
    }
    return QString();
}

struct Killed : LabelDesk {
    void SetUp() override
    {
        LabelDesk::SetUp();
        carrier(8, FirstNumber);
        addRows(log, u"tDocs"_s, Documents, [](int i) {
            return QVariantMap{{"WizFileID", 8}, {"Reference1", i + 1}, {"TrnspCode", 8}, {"Packs", 1 + (i + 1) % 3}};
        });
    }
};

TEST_F(Killed, NumberingKilledAtRandomNeverIssuesANumberTwice)
{
    QRandomGenerator random(20261207);
    int killedMidRun = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        QProcess p;
        p.start(numberingWorker(), {log, u"1"_s, QString::number(Documents)});
        ASSERT_TRUE(p.waitForStarted());
        QThread::msleep(random.bounded(5, 120));
        if (p.state() == QProcess::Running) {
            ::kill(pid_t(p.processId()), SIGKILL);
            ++killedMidRun;
        }
        p.waitForFinished();
        ASSERT_EQ(integrity(log), u"ok"_s) << "after kill " << kill;
        const QString problem = spanProblem(spans(log));
        ASSERT_TRUE(problem.isEmpty()) << "after kill " << kill << ": " << problem.toStdString();
    }
    EXPECT_GT(killedMidRun, Kills / 2) << "most kills must land while numbering runs";

    QProcess last;
    last.start(numberingWorker(), {log, u"1"_s, QString::number(Documents)});
    ASSERT_TRUE(last.waitForFinished(120000));
    ASSERT_EQ(last.exitCode(), 0) << last.readAllStandardError().toStdString();
    const std::vector<Span> all = spans(log);
    ASSERT_EQ(int(all.size()), Documents);
    EXPECT_TRUE(spanProblem(all).isEmpty());
    EXPECT_EQ(all.front().from, FirstNumber);
    for (size_t i = 1; i < all.size(); ++i)
        ASSERT_EQ(all[i].from, all[i - 1].to + 1) << "a gap after " << all[i - 1].to;
}

// ---- the end-of-day dispatch killed at random --------------------------------
//
// The real host program runs the dispatch over a log of a few thousand ready
// documents of three carriers, into carrier folders and mailed to a carriers'
// SMTP server, and is killed (SIGKILL) at a random moment, again and again.
// After every kill: the log is whole, no consignment number is held twice,
// no file under a real name is half written; every mail the server received
// has its documents marked as sent or named by a mail entry beside the log;
// every document marked as sent names a file of its carrier that exists
// whole, holds it and was mailed as it stands, or was marked on the clerk's
// word for a mail entry that named it; and no document reaches the server
// twice. The next run settles what a kill left (its questions are answered
// Yes). On a file log (false) and on a server log (true), whose mail
// entries are rows of the server. Between kills some documents are handed
// back (un-marked) and new ones come in, so every run has work; a last run
// to the end marks everything.

constexpr int DispatchDocuments = 5000;
constexpr int DispatchKills = 50;
const int DispatchCarriers[] = {3, 4, 5};
const QString ClosingText = test::closingMessage(u"127.0.0.1"_s);

// The file types in cmbFileType's order, so a type is its list index too.
using Kind = dispatch::FileType;

const char *kindName(Kind k) { return k == Kind::Html ? "HTML" : k == Kind::Csv ? "CSV" : "transfer file"; }

QByteArray digest(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1); }

// The references of a whole transfer file, or a problem: the frame records
// at both ends agree and count every line, and each record has its length.
QString transferProblem(const QByteArray &bytes, QSet<int> *refs)
{
    if (!bytes.endsWith("\r\n"))
        return u"does not end with a line end"_s;
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast();
    for (QByteArray &l : lines) {
        if (!l.endsWith('\r'))
            return u"a line without CR"_s;
        l.chop(1);
    }
    if (lines.size() < 3 || !lines.first().startsWith('0') || lines.first().size() != 31 || !lines.last().startsWith('4')
        || lines.last().mid(1) != lines.first().mid(1))
        return u"no matching frame records"_s;
    if (lines.first().mid(21).trimmed().toInt() != lines.size())
        return u"the frame counts %1 lines, the file has %2"_s.arg(QString::fromLatin1(lines.first().mid(21).trimmed())).arg(lines.size());
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QByteArray &l = lines[i];
        if (l.startsWith('1') && l.size() == 425)
            refs->insert(l.mid(212, 35).trimmed().toInt());
        else if (!(l.startsWith('2') && l.size() == 41))
            return u"line %1 is no whole record (%2 bytes)"_s.arg(i + 1).arg(l.size());
    }
    return QString();
}

// A heading line, then rows of twelve fields (quoted ones read the standard
// way) whose first is the reference.
QString csvProblem(const QByteArray &bytes, QSet<int> *refs)
{
    if (!bytes.endsWith("\r\n"))
        return u"does not end with a line end"_s;
    static const QRegularExpression row(uR"(^("(?:[^"]|"")*"|[^,"]*)(?:,(?:"(?:[^"]|"")*"|[^,"]*)){11}$)"_s);
    QStringList lines = fromWindows1255(bytes).split(u"\r\n"_s);
    lines.removeLast();
    if (lines.isEmpty() || !lines.first().startsWith(u"אסמכתא,"_s))
        return u"no heading line"_s;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        bool ok = false;
        const int ref = row.match(lines[i]).captured(1).toInt(&ok);
        if (!ok)
            return u"row %1 is not whole"_s.arg(i + 1);
        refs->insert(ref);
    }
    return QString();
}

QString htmlProblem(const QByteArray &bytes, QSet<int> *refs)
{
    const QString text = fromWindows1255(bytes);
    if (!text.endsWith(u"</BODY>\r\n</HTML>\r\n"_s))
        return u"the page is not closed"_s;
    static const QRegularExpression row(u"<tr bgcolor='#FFFFFF' align='right'>\r\n    <td>(\\d+)</td>"_s);
    for (auto it = row.globalMatch(text); it.hasNext();)
        refs->insert(it.next().captured(1).toInt());
    static const QRegularExpression total(u"מספר המשלוחים בדוח : (\\d+)<"_s);
    const QRegularExpressionMatch m = total.match(text);
    if (!m.hasMatch() || m.captured(1).toInt() != refs->size())
        return u"the page's total does not count its rows"_s;
    return QString();
}

QString fileProblem(Kind kind, const QByteArray &bytes, QSet<int> *refs)
{
    return kind == Kind::Html       ? htmlProblem(bytes, refs)
           : kind == Kind::Csv      ? csvProblem(bytes, refs)
           : kind == Kind::Transfer ? transferProblem(bytes, refs)
                                    : u"no file type"_s;
}

// What a carrier's file held when its documents were first seen marked.
struct SentFile {
    Kind kind;
    QSet<int> refs;
    qint64 size = 0;
};

// The carrier (and, for a transfer file, the file number) a file's name
// tells: nvprlog<code>.htm / .csv, ups_spt.S<code>.<number>.txt.
struct FileName {
    Kind kind = Kind::None;
    int carrier = 0;
    int fileNum = 0;
};

FileName parseName(const QString &name)
{
    static const QRegularExpression manifest(u"^nvprlog(\\d+)\\.(htm|csv)$"_s);
    static const QRegularExpression transfer(u"^ups_spt\\.S(\\d+)\\.(\\d+)\\.txt$"_s);
    if (const auto m = manifest.match(name); m.hasMatch())
        return {m.captured(2) == QLatin1String("htm") ? Kind::Html : Kind::Csv, m.captured(1).toInt(), 0};
    if (const auto m = transfer.match(name); m.hasMatch())
        return {Kind::Transfer, m.captured(1).toInt(), m.captured(2).toInt()};
    return {};
}

struct KilledDispatch : DispatchDesk, ::testing::WithParamInterface<bool> {
    std::unique_ptr<LogServer> server;
    SmtpSink sink;
    QString config;
    int nextRef = 1;
    QRandomGenerator random{20261208};
    QMap<QPair<int, int>, SentFile> sent;          // (carrier, file number) -> the file when first seen marked
    QMap<QString, QSet<QByteArray>> mailed;        // attachment name -> digests of what was attached
    QMap<QPair<int, int>, QSet<int>> journalled;   // (carrier, file number) -> references a mail entry named
    QSet<int> delivered;                           // references the carriers have, since last handed back
    qsizetype mailsRead = 0;
    QMap<int, double> consignment;                 // reference -> its consignment number

    void SetUp() override
    {
        ASSERT_NE(sink.port(), 0);
        if (GetParam())
            server = std::make_unique<LogServer>();
        DispatchDesk::SetUp();
        config = dir.filePath(u"config"_s);
        ASSERT_TRUE(QDir().mkpath(config));
        for (int code : DispatchCarriers) {
            ASSERT_TRUE(QDir().mkpath(folder(code)));
            dispatching(code, u"משלח %1"_s.arg(code), folder(code), u"carrier%1@carriers.example"_s.arg(code),
                        {{"FromShipNum", 100000}, {"ToShipNum", 900000}});
        }
        addDocuments(DispatchDocuments);
    }

    QString logLocation() override { return server ? server->location() : dir.path(); }
    QString folder(int code) const { return dir.filePath(u"out/c%1"_s.arg(code)); }
    QString fileName(Kind kind, int code, int fileNum) const
    {
        return dispatch::DispatchFileName(kind, qint16(code), fileNum, u"S%1"_s.arg(code));
    }

    // Numbered, ready documents, as the label runs leave them.
    void addDocuments(int count)
    {
        addRows(log, u"tDocs"_s, count, [&](int) {
            const int ref = nextRef++, packs = 1 + ref % 3;
            const double number = consignment[ref] = 100000 + 4.0 * ref;
            return QVariantMap{{"WizFileID", 8}, {"Reference1", ref}, {"TrnspCode", DispatchCarriers[ref % 3]},
                               {"RefDate", QDate::currentDate()}, {"CustName", u"לקוח מספר %1, בע\"מ"_s.arg(ref)},
                               {"Address1", u"רחוב הרצל %1"_s.arg(ref % 200)}, {"Packs", packs}, {"UPSNum", number},
                               {"ToUPSNum", number + packs - 1}, {"UPSCode", u"%1-01"_s.arg(qint64(number))}, {"OKToSend", true}};
        });
    }

    // A share of the sent documents is handed back to be sent again.
    void handBack(int from, int to)
    {
        db::Database d = db::Database::open(log);
        d.execute(u"UPDATE tDocs SET WasSent = False Where Reference1 >= %1 And Reference1 <= %2"_s.arg(from).arg(to));
        for (int ref = from; ref <= to; ++ref)
            delivered.remove(ref);
    }

    void start(QProcess &p, Kind kind) const
    {
        startHost(p,
                  hostArgs(u"click"_s, u"ExcelButt"_s,
                           {u"txtDBLocation="_s + (server ? log : dir.path()), u"cmbFileType=%1"_s.arg(int(kind)), u"chkEmailOK=1"_s,
                            u"txtSmtpServer=127.0.0.1"_s, u"txtSmtpPort=%1"_s.arg(sink.port()), u"txtSmtpSender=desk@shipper.example"_s}),
                  hostEnvironment(config, temp));
    }

    // The mail entries the run left (beside the log, or in the server): a
    // mail may be out whose documents are not marked yet. Remembered, since
    // the next run settles them.
    QString readJournal()
    {
        QMap<int, int> refOf; // DocID -> reference
        eachRow(log, u"Select DocID, Reference1 From tDocs"_s,
                [&](const db::Recordset &r) { refOf[r.value(u"DocID"_s).toInt()] = r.value(u"Reference1"_s).toInt(); });
        try {
            for (const dispatch::MailEntry &e : dispatch::LeftOverMailEntries(log)) {
                QSet<int> refs;
                for (qint32 id : e.docIds)
                    refs.insert(refOf.value(id));
                if (e.carrier == 0 || refs.isEmpty() || refs.contains(0))
                    return u"the mail entry %1 is not whole"_s.arg(e.entryPath);
                journalled[{e.carrier, e.fileNum}] += refs;
            }
        } catch (const Error &e) {
            return e.description();
        }
        return QString();
    }

    // Every message the carriers' server accepted since the last look: it
    // carries a whole file, and no document in it had reached a carrier
    // before (unless it was handed back since). Its documents must be
    // marked, or named by a mail entry, once the run is gone.
    QString readMail(const QSet<int> &marked)
    {
        const QList<SmtpSink::Received> all = sink.received();
        for (; mailsRead < all.size(); ++mailsRead) {
            const MailFile a = all[mailsRead].attachment();
            if (a.name.isEmpty())
                return u"message %1 carries no file"_s.arg(mailsRead);
            const FileName n = parseName(a.name);
            QSet<int> refs;
            if (QString p = fileProblem(n.kind, a.bytes, &refs); !p.isEmpty())
                return a.name + u" as mailed: "_s + p;
            mailed[a.name].insert(digest(a.bytes));
            for (int ref : refs) {
                if (delivered.contains(ref))
                    return u"document %1 reached the carrier twice (%2)"_s.arg(ref).arg(a.name);
                delivered.insert(ref);
                bool named = marked.contains(ref);
                for (auto it = journalled.begin(); !named && it != journalled.end(); ++it)
                    named = it.key().first == n.carrier && it.value().contains(ref);
                if (!named)
                    return u"document %1 went out in %2 but is neither marked nor named by a mail entry"_s.arg(ref).arg(a.name);
            }
        }
        return QString();
    }

    // Every file under a real name in the carriers' folders is whole.
    QString noPartialFile() const
    {
        for (int code : DispatchCarriers) {
            for (const QString &name : QDir(folder(code)).entryList(QDir::Files)) {
                if (name.contains(u".part"_s))
                    continue; // a build's passing name, left by the kill
                QSet<int> refs;
                const QString problem = fileProblem(parseName(name).kind, readBytes(folder(code) + u'/' + name), &refs);
                if (!problem.isEmpty())
                    return name + u": "_s + problem;
            }
        }
        return QString();
    }

    // Empty when the log, the files, the mail entries and what the carriers
    // received agree after a run of `kind` that may have been killed
    // anywhere.
    QString problem(Kind kind)
    {
        const QString whole = integrity(log);
        if (whole != u"ok"_s)
            return u"integrity check: "_s + whole;
        if (QString p = noPartialFile(); !p.isEmpty())
            return p;
        if (QString p = readJournal(); !p.isEmpty())
            return p;

        QMap<QPair<int, int>, QSet<int>> marked;
        QSet<int> markedRefs;
        QSet<double> numbers;
        {
            db::Database d = db::Database::open(log);
            db::Recordset r = d.openRecordset(u"Select Reference1, TrnspCode, UPSNum, WasSent, FileNum From tDocs"_s,
                                              db::RecordsetType::Snapshot);
            for (; !r.eof(); r.moveNext()) {
                const int ref = r.value(u"Reference1"_s).toInt();
                const double number = r.value(u"UPSNum"_s).toDouble();
                if (number != consignment.value(ref) || numbers.contains(number))
                    return u"document %1 holds consignment number %2"_s.arg(ref).arg(number);
                numbers.insert(number);
                if (!r.value(u"WasSent"_s).toBool())
                    continue;
                const int fileNum = r.value(u"FileNum"_s).toInt();
                if (fileNum <= 0)
                    return u"document %1 is marked sent without a file number"_s.arg(ref);
                marked[{r.value(u"TrnspCode"_s).toInt(), fileNum}].insert(ref);
                markedRefs.insert(ref);
            }
        }
        if (QString p = readMail(markedRefs); !p.isEmpty())
            return p;
        for (auto it = marked.begin(); it != marked.end(); ++it) {
            const auto [code, fileNum] = it.key();
            const QString where = u"carrier %1, file %2: "_s.arg(code).arg(fileNum);
            // Marked on the clerk's word after a kill between a mail and
            // its marks: exactly the documents the mail entry named.
            if (journalled.value(it.key()).contains(it.value()))
                continue;
            if (sent.contains(it.key())) {
                // Marked in an earlier run: the file as it went out holds
                // them, and a file named by its number is still there.
                const SentFile &f = sent[it.key()];
                if (!f.refs.contains(it.value()))
                    return where + u"documents marked that its file never held"_s;
                if (f.kind == Kind::Transfer && QFileInfo(folder(code) + u'/' + fileName(f.kind, code, fileNum)).size() != f.size)
                    return where + u"the sent file is gone or changed"_s;
                continue;
            }
            // Marked in this run: the file of this run's kind holds exactly
            // them, whole, and went to the carrier as it stands.
            const QString name = fileName(kind, code, fileNum);
            const QByteArray bytes = readBytes(folder(code) + u'/' + name);
            if (bytes.isEmpty())
                return where + u"documents marked under a %1 that does not exist: "_s.arg(QString::fromLatin1(kindName(kind))) + name;
            SentFile f{kind, {}, bytes.size()};
            if (QString p = fileProblem(kind, bytes, &f.refs); !p.isEmpty())
                return where + name + u": "_s + p;
            if (f.refs != it.value())
                return where + u"%1 documents marked, the file holds %2"_s.arg(it.value().size()).arg(f.refs.size());
            if (!mailed.value(name).contains(digest(bytes)))
                return where + u"documents marked under a file that was not mailed"_s;
            sent[it.key()] = f;
        }
        return QString();
    }
};

INSTANTIATE_TEST_SUITE_P(FileOrServer, KilledDispatch, ::testing::Bool());

TEST_P(KilledDispatch, KilledAtRandomNoDocumentIsMarkedUnderAFileThatIsNotWhole)
{
    // Runs to the end first: the first one (which may make the log's own
    // tables) gives each carrier its file, the second shows how long a run
    // takes here. The kills then fall anywhere in such a run, start-up
    // included; every run that ends on its own tells more about that length
    // on a machine whose load changes.
    const auto wholeRun = [&] {
        QElapsedTimer clock;
        clock.start();
        QProcess p;
        start(p, Kind::Transfer);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_EQ(problem(Kind::Transfer), QString());
        handBack(1, nextRef);
        return int(clock.elapsed());
    };
    wholeRun();
    ASSERT_EQ(sent.size(), 3) << "one file for each carrier";
    std::vector<int> runTimes{wholeRun()};
    ASSERT_FALSE(HasFailure());
    const auto runTime = [&] {
        std::nth_element(runTimes.begin(), runTimes.begin() + runTimes.size() / 2, runTimes.end());
        return runTimes[runTimes.size() / 2];
    };

    int killedMidRun = 0, killedAfterAMark = 0;
    // A run on a server log takes several times as long; fewer kills keep
    // the case within its time.
    const int kills = GetParam() ? DispatchKills * 3 / 5 : DispatchKills;
    for (int kill = 0; kill < kills; ++kill) {
        const int roll = random.bounded(5);
        const Kind kind = roll == 0 ? Kind::Html : roll == 1 ? Kind::Csv : Kind::Transfer;
        QProcess p;
        QElapsedTimer clock;
        clock.start();
        start(p, kind);
        ASSERT_TRUE(p.waitForStarted());
        // Every fourth kill falls the moment a mail is in, before its marks
        // can be: a moment too short for a kill at random to find often.
        if (kill % 4 == 3) {
            const int mails = sink.accepted();
            while (p.state() == QProcess::Running && sink.accepted() == mails)
                p.waitForFinished(1);
        } else {
            p.waitForFinished(random.bounded(runTime() + 1));
        }
        const bool killed = p.state() == QProcess::Running;
        if (!killed)
            runTimes.push_back(int(clock.elapsed()));
        if (killed) {
            ::kill(pid_t(p.processId()), SIGKILL);
            ++killedMidRun;
        }
        p.waitForFinished();
        const qsizetype filesBefore = sent.size();
        const QString found = problem(kind);
        ASSERT_TRUE(found.isEmpty()) << "after kill " << kill << " (" << kindName(kind) << "): " << found.toStdString();
        if (killed && sent.size() > filesBefore)
            ++killedAfterAMark;

        // More work for the next run: a stretch of documents handed back
        // and a few new ones.
        const int from = 1 + random.bounded(nextRef);
        handBack(from, from + 1000 + random.bounded(3000));
        addDocuments(10 + random.bounded(30));
    }
    EXPECT_GT(killedMidRun, kills / 2) << "most kills must land while the run works";
    EXPECT_GT(killedAfterAMark, 0) << "some kills must land after a carrier's file was marked, before the run ended";
    EXPECT_GT(journalled.size(), 0) << "some kills must land between a mail and its marks";

    QProcess last;
    start(last, Kind::Transfer);
    ASSERT_TRUE(last.waitForFinished(60000));
    const QString said = QString::fromUtf8(last.readAllStandardError());
    ASSERT_EQ(last.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(u"MSGBOX הודעה חשובה: "_s + ClosingText + u'\n')) << said.toStdString();
    ASSERT_EQ(problem(Kind::Transfer), QString());
    db::Database d = db::Database::open(log);
    db::Recordset left = d.openRecordset(u"Select Reference1 From tDocs Where Not WasSent Or WasSent Is Null"_s,
                                         db::RecordsetType::Snapshot);
    EXPECT_TRUE(left.eof()) << "document " << left.value(u"Reference1"_s).toInt() << " left unsent";
}

} // namespace
