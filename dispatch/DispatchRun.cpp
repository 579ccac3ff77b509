#include "dispatch/DispatchRun.h"

#include "common/BidiText.h"
#include "common/ClerkText.h"
#include "common/FieldHelpers.h"
#include "common/Titles.h"
#include "dispatch/DispatchLock.h"
#include "dispatch/MailJournal.h"
#include "dispatch/Manifest.h"
#include "dispatch/TransferFile.h"
#include "localdb/LogFile.h"
#include "localdb/Numbering.h"
#include "platform/FileSystem.h"

#include <optional>

namespace nv::dispatch {

QString CarrierLabel(const CarrierRow &c)
{
    const QString name = NullToStr(c.name);
    return name.isEmpty() ? QString::number(c.code) : name;
}

BuildResult BuildCarrierFile(FileType type, const DispatchSettings &s, const DispatchHooks &h, const QString &path,
                             const QString &logPath, qint16 trnspCode, const QString &trnspName, qint32 fileNum,
                             const QString &suppCode)
{
    switch (type) {
    case FileType::Html: {
        HtmlManifestOptions o;
        o.fontSize = s.fontSize;
        o.withDriverTitle = s.withDriverTitle;
        o.filter = s.filter;
        return CreateLogHTML(path, logPath, o, trnspCode, trnspName);
    }
    case FileType::Csv:
        return CreateLogCSV(path, logPath, trnspCode, s.filter, h.progress);
    case FileType::Transfer: {
        TransferOptions o;
        o.filter = s.filter;
        o.progress = h.progress;
        o.letEventsRun = h.letEventsRun;
        o.stopRequested = h.stopRequested;
        return WriteTransferFile(logPath, path, fileNum, suppCode, trnspCode, o);
    }
    case FileType::None:
        break;
    }
    return {};
}

DispatchRun::DispatchRun(DispatchSettings settings, UiSeam &ui, DispatchHooks hooks)
    : s_(std::move(settings)), ui_(ui), hooks_(std::move(hooks))
{
}

void DispatchRun::say(const QString &text) const
{
    if (hooks_.status)
        hooks_.status(text);
}

void DispatchRun::fault(const QString &text, const QString &title) { ui_.msgBox(text, mb::OKOnly | mb::Critical, title); }

// A log whose server has gone fails every carrier after this one the same
// way: the clerk is told once and the run stops, with the lock let go.
DispatchRun::Step DispatchRun::afterFault(const Error &e) const
{
    return e.number() == err::ServerUnreachable ? Step::EndRun : Step::NotDispatched;
}

void DispatchRun::run()
{
    // An empty folder would put the log at the root of the disk.
    if (s_.logFolder.isEmpty())
        throw Error(err::PathNotFound, QStringLiteral("לא הוגדרה מחיצת הגדרות"));
    log_ = localdb::CheckCreateDB(s_.logFolder, ui_);
    if (log_.isEmpty())
        return;
    const QList<CarrierRow> carriers = ReadCarriers(log_, s_.onlyCarrier);
    if (carriers.isEmpty())
        return;
    DispatchLock lock(log_);
    settleLeftOverMail();
    say(QStringLiteral("מכין קבצים. נא להמתין"));
    for (qsizetype i = 0; i < carriers.size(); ++i) {
        if (hooks_.stopRequested && hooks_.stopRequested()) {
            for (qsizetype j = i; j < carriers.size(); ++j)
                undispatched_ << CarrierLabel(carriers[j]);
            break;
        }
        lock.beat();
        const Step s = carrier(carriers[i]);
        if (s == Step::EndRun)
            return;
        if (s == Step::NotDispatched)
            undispatched_ << CarrierLabel(carriers[i]);
    }
    closing();
}

// A desk killed (or a machine that lost power) between a mail and its marks
// left an entry: the file may have reached the carrier. The clerk decides,
// and is asked only when the marks really are missing.
void DispatchRun::settleLeftOverMail()
{
    for (const MailEntry &e : LeftOverMailEntries(log_)) {
        if (!AllMarkedUnder(log_, e.fileNum, e.docIds)) {
            const QString question =
                QStringLiteral("ייתכן שהקובץ %1 (קובץ מספר %2 של המשלח %3) כבר נשלח בדואר ב-%4, אך בניית הקבצים נקטעה לפני "
                               "שמסמכיו סומנו כנשלחים.\r\nלסמן את %5 המסמכים שבקובץ כנשלחים תחת קובץ מספר %2?\r\n"
                               "כן: הם לא יישלחו שוב. לא: הם יישלחו שוב בקובץ הבא.")
                    .arg(fs::nativePath(e.file))
                    .arg(e.fileNum)
                    .arg(e.carrierName, e.handedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))
                    .arg(e.docIds.size());
            if (ui_.msgBox(question, mb::YesNo | mb::Question, QStringLiteral("שימו לב")) == mb::Yes) {
                PendingMarks marks(log_, e.fileNum, e.docIds, e.handedAt.date());
                marks.commit();
            }
        }
        RemoveMailEntry(e);
    }
}

QString DispatchRun::folderOf(const CarrierRow &c) const
{
    if (c.outFile.isNull() && c.fromFileNum.isNull())
        throw Error(err::InvalidUseOfNull, QStringLiteral("למשלח %1 לא הוגדרו מחיצת פלט ומספר קובץ התחלתי").arg(CarrierLabel(c)));
    if (c.outFile.isNull())
        throw Error(err::InvalidUseOfNull, QStringLiteral("למשלח %1 לא הוגדרה מחיצת פלט").arg(CarrierLabel(c)));
    if (c.fromFileNum.isNull())
        throw Error(err::InvalidUseOfNull, QStringLiteral("למשלח %1 לא הוגדר מספר קובץ התחלתי").arg(CarrierLabel(c)));
    // An empty folder would put the file at the root of the disk; the
    // manifest button's fallback serves better.
    const QString folder = NullToStr(c.outFile);
    return WithSeparator(folder.isEmpty() ? fs::tempFolder() : folder);
}

DispatchRun::Step DispatchRun::carrier(const CarrierRow &c)
{
    const QString folder = folderOf(c);
    // Taken under the run's lock, so no other desk can take it meanwhile.
    const qint32 fileNum = localdb::GetNewFileNum(log_, FieldText(c.fromFileNum), c.code);
    if (fileNum == 0) {
        say(QStringLiteral("תקלה בזיהוי בסיס הנתונים"));
        return Step::EndRun;
    }
    if (s_.fileType == FileType::None)
        return Step::Done;
    const QString suppForName = c.suppCode.isNull() ? s_.suppCode : FieldText(c.suppCode);
    const QString path = folder + DispatchFileName(s_.fileType, c.code, fileNum, suppForName);
    // Carriers' systems rely on the names, so two carriers that come out
    // with the same file cannot both be served; the second one is left out
    // before its build could replace what the first one was sent.
    const QString place = fs::samePlaceKey(path);
    if (const auto it = written_.constFind(place); it != written_.constEnd()) {
        clashes_ << QStringLiteral("המשלח %1 לא טופל: הקובץ שלו %2 הוא הקובץ שנכתב בריצה זו עבור המשלח %3. "
                                   "יש להגדיר לאחד מהם קוד ספק משלו או מחיצת פלט משלו.")
                        .arg(CarrierLabel(c), fs::nativePath(path), it.value());
        return Step::Done;
    }
    try {
        fs::deleteFile(path);
    } catch (const Error &e) {
        // An older file that cannot go would pass for this one: this carrier
        // is left out, as a failed build is, and the run goes on.
        fault(clerkText(failure::CarrierFile, e), title::Error);
        return Step::NotDispatched;
    }
    const BuildResult r = build(c, path, fileNum);
    if (r.outcome == Outcome::Empty)
        return Step::Done;
    if (!r.complete()) {
        if (!r.error)
            return Step::NotDispatched;
        fault(clerkText(failure::CarrierFile, *r.error), title::Error);
        return afterFault(*r.error);
    }
    // A file that holds no document (its rows had no reference) tells the
    // carrier nothing and would go out again on every run.
    if (r.docs.isEmpty()) {
        leaveOut(path);
        return Step::NotDispatched;
    }
    written_.insert(place, CarrierLabel(c));
    if (hooks_.letEventsRun)
        hooks_.letEventsRun();
    return handOver(c, path, fileNum, r.docs);
}

BuildResult DispatchRun::build(const CarrierRow &c, const QString &path, qint32 fileNum)
{
    const QString suppForContent = c.suppCode.isNull() ? QStringLiteral("S") : FieldText(c.suppCode);
    return BuildCarrierFile(s_.fileType, s_, hooks_, path, log_, c.code, Field2HTML(c.name), fileNum, suppForContent);
}

// A file that was built but will not be handed over (its marks could not be
// written) goes, so that a pick-up folder never offers it unmarked.
void DispatchRun::leaveOut(const QString &file)
{
    written_.remove(fs::samePlaceKey(file));
    try {
        fs::deleteFile(file);
    } catch (const Error &) {
    }
}

DispatchRun::Step DispatchRun::handOver(const CarrierRow &c, const QString &path, qint32 fileNum, const QList<DocKey> &docs)
{
    if (s_.emailOK) {
        say(QStringLiteral("שולח קובץ בדואר אלקטרוני"));
        return mailAndMark(c, path, fileNum, DocIds(docs));
    }
    say(path);
    if (hooks_.letEventsRun)
        hooks_.letEventsRun();
    say(QStringLiteral("רושם ביומן. נא להמתין"));
    try {
        MarkSent(log_, fileNum, docs, QDate::currentDate());
    } catch (const Error &e) {
        leaveOut(path);
        fault(clerkText(failure::LogWrite, e), title::Fault);
        return afterFault(e);
    }
    return Step::Done;
}

DispatchRun::Step DispatchRun::mailAndMark(const CarrierRow &c, const QString &path, qint32 fileNum,
                                           const QList<qint32> &docIds)
{
    // The marks are tried first and rolled back: a log that cannot take
    // them stops this carrier here, before any mail leaves. They are not
    // held open over the mail, which may take as long as the carriers'
    // server likes: every other desk's writes to the log would wait on it
    // and fail. The journal entry, written before the mail, covers the
    // moment between the mail and its marks.
    const QDate day = QDate::currentDate();
    MailEntry entry{c.code, CarrierLabel(c), fileNum, path, docIds, QDateTime::currentDateTime(), QString(), QString()};
    try {
        PendingMarks(log_, fileNum, docIds, day);
        WriteMailEntry(log_, entry);
    } catch (const Error &e) {
        leaveOut(path);
        fault(clerkText(failure::LogWrite, e), title::Fault);
        return afterFault(e);
    }
    if (!mailed(c, path)) {
        try {
            RemoveMailEntry(entry);
        } catch (const Error &) {
            // Found again by the next run, which sees the documents unmarked
            // and asks.
        }
        return Step::NotDispatched;
    }
    say(QStringLiteral("משלוח הקובץ הסתיים. יש לודא יציאת הקובץ ") + mailPlace() + u'.');
    say(QStringLiteral("רושם ביומן. נא להמתין"));
    try {
        PendingMarks(log_, fileNum, docIds, day).commit();
    } catch (const Error &e) {
        // The mail has gone; the entry stays, so the next run asks before
        // the documents could go out a second time.
        fault(QStringLiteral("הקובץ %1 נשלח בדואר, אך סימון מסמכיו כנשלחים לא נרשם: %2\r\n"
                             "בבניית הקבצים הבאה תופיע שאלה אם לסמן אותם.")
                  .arg(fs::nativePath(path), e.description()),
              title::Fault);
        return afterFault(e);
    }
    try {
        RemoveMailEntry(entry);
    } catch (const Error &) {
        // The next run finds the documents marked and only removes it.
    }
    if (hooks_.letEventsRun)
        hooks_.letEventsRun();
    return Step::Done;
}

// A mail that did not go out leaves its carrier's documents unmarked; the
// clerk has been told why.
bool DispatchRun::mailed(const CarrierRow &c, const QString &path)
{
    try {
        mail::send(s_.transport, FileMessage(path, NullToStr(c.emailMessage), NullToStr(c.emailSubject), NullToStr(c.email)));
        return true;
    } catch (const Error &e) {
        if (e.number() == err::MailUnresolvedAddress)
            ui_.msgBox(clerkText(failure::Mail, e), mb::OKOnly | mb::Exclamation, QString());
        else
            fault(clerkText(failure::Mail, e), title::Fault);
        return false;
    }
}

QString DispatchRun::mailPlace() const
{
    if (!s_.transport.outbox.isEmpty())
        return QStringLiteral("בתיקיית הדואר היוצא ") + leftToRight(fs::nativePath(s_.transport.outbox));
    return QStringLiteral("בשרת הדואר ") + leftToRight(s_.transport.server);
}

void DispatchRun::closing()
{
    // Where the mail went: the server it was handed to or the outbox folder
    // it waits in. Without mail the files are only in their folders.
    QString text = s_.emailOK ? QStringLiteral("משלוח הקבצים הסתיים. יש לודא יציאת הקבצים ") + mailPlace() + u'.'
                              : QStringLiteral("משלוח הקבצים הסתיים. הקבצים לא נשלחו בדואר: הם נשמרו בתיקיות המשלחים.");
    if (!undispatched_.isEmpty())
        text += QStringLiteral("\r\nמשלחים שלא נשלח להם קובץ: ") + undispatched_.join(QStringLiteral(", "));
    for (const QString &clash : std::as_const(clashes_))
        text += QStringLiteral("\r\n") + clash;
    ui_.msgBox(text, mb::OKOnly | mb::Information, QStringLiteral("הודעה חשובה"));
    say(QStringLiteral("הכנת הקבצים הסתיימה"));
}

} // namespace nv::dispatch
