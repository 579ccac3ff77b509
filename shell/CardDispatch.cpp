// The end-of-day members of the desk: manifests, transfer files and their
// dispatch by mail.

#include "shell/CardDispatch.h"

#include "common/FieldHelpers.h"
#include "dispatch/Dispatch.h"
#include "dispatch/Manifest.h"
#include "dispatch/TransferFile.h"
#include "localdb/Numbering.h"
#include "localdb/Schema.h"
#include "platform/FileSystem.h"
#include "platform/Mail.h"
#include "shell/Card.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace nv {

namespace {

using dispatch::BuildResult;
using dispatch::CarrierRow;
using dispatch::FileType;
using dispatch::Outcome;

const QString Fault = QStringLiteral("תקלה");
const QString ErrorTitle = QStringLiteral("שגיאה");

void status(Card &card, const QString &text) { card.panel().Message1->setText(text); }

std::optional<qint16> chosenCarrier(Card &card)
{
    const Panel &p = card.panel();
    if (p.chkUseCarrier->checkState() != Qt::Checked || p.cmbCarrier->currentIndex() < 0)
        return std::nullopt;
    return static_cast<qint16>(p.cmbCarrier->currentData().toInt());
}

bool driverTitle(Card &card) { return card.panel().chkDriverTitle->checkState() == Qt::Checked; }

QString carrierLabel(const CarrierRow &c)
{
    const QString name = NullToStr(c.name);
    return name.isEmpty() ? QString::number(c.code) : name;
}

dispatch::Progress progressOf(Card &card)
{
    return [&card](double f) { card.panel().setProgress(f); };
}

// What the builders hand back becomes what the members promise: the HTML
// page's failure travels up, the other two report theirs and answer 0.
qint32 reported(Card &card, const BuildResult &r)
{
    if (r.error)
        card.ui().msgBox(r.error->description(), mb::OKOnly | mb::Critical, ErrorTitle);
    return r.complete() ? r.count : 0;
}

BuildResult buildHtml(Card &card, const QString &file, const QString &log, bool withDriver, qint16 code,
                      const QString &name)
{
    dispatch::HtmlManifestOptions o;
    o.fontSize = card.panel().txtFontSize->text();
    o.withDriverTitle = withDriver;
    o.filter = card.fileFilter();
    return dispatch::CreateLogHTML(file, log, o, code, name);
}

BuildResult buildCsv(Card &card, const QString &file, const QString &log, qint16 code)
{
    return dispatch::CreateLogCSV(file, log, code, card.fileFilter(), progressOf(card));
}

BuildResult buildTransfer(Card &card, const QString &log, const QString &file, qint32 fileNum, const QString &supp,
                          qint16 code)
{
    dispatch::TransferOptions o;
    o.filter = card.fileFilter();
    o.progress = progressOf(card);
    o.letEventsRun = [&card] { card.ui().doEvents(); };
    o.stopRequested = [&card] { return card.StopRequested; };
    return dispatch::CreateDocFile(log, file, fileNum, supp, code, o);
}

mail::Transport transportOf(const Panel &p)
{
    mail::Transport t;
    t.server = p.txtSmtpServer->text().trimmed();
    const QString port = p.txtSmtpPort->text().trimmed();
    t.port = port.isEmpty() ? 25 : (IsWholeNumber(port) && port.size() < 6 ? port.toInt() : 0);
    t.tls = static_cast<mail::Transport::Tls>(qBound(0, p.cmbSmtpSecurity->currentIndex(), 2));
    t.user = p.txtSmtpUser->text();
    t.password = p.txtSmtpPassword->text();
    t.from = p.txtSmtpSender->text();
    t.outbox = fs::nativePath(p.txtMailOutbox->text().trimmed());
    return t;
}

mail::Message fileMessage(const QString &file, const QString &body, const QString &subject, const QString &to)
{
    mail::Message m;
    m.to = {{to, QString()}};
    m.cc = {{QString(), QString()}};
    m.bcc = {{QString(), QString()}};
    m.subject = subject;
    m.body = body;
    m.attachments = {{file, file}, {QString(), QString()}, {QString(), QString()}};
    m.importance = 1;
    return m;
}

// One carrier's part of the dispatch run.
class DispatchRun {
public:
    explicit DispatchRun(Card &card) : card_(card) {}
    void run();

private:
    enum class Step { Done, NotDispatched, EndRun };
    Step carrier(const CarrierRow &c);
    BuildResult build(const CarrierRow &c, FileType type, const QString &path, qint32 fileNum);
    bool mailed(const CarrierRow &c, const QString &path);
    QString folderOf(const CarrierRow &c) const;
    void closing();

    Card &card_;
    QString log_;
    QStringList undispatched_;
};

void DispatchRun::run()
{
    // An old press of the stop button must not cut today's files short.
    card_.StopRequested = false;
    log_ = localdb::logPathFor(card_.panel().txtDBLocation->text());
    card_.PermDBFile = log_;
    const QList<CarrierRow> carriers = dispatch::ReadCarriers(log_, chosenCarrier(card_));
    if (carriers.isEmpty())
        return;
    status(card_, QStringLiteral("מכין קבצים. נא להמתין"));
    for (qsizetype i = 0; i < carriers.size(); ++i) {
        if (card_.StopRequested) {
            for (qsizetype j = i; j < carriers.size(); ++j)
                undispatched_ << carrierLabel(carriers[j]);
            break;
        }
        const Step s = carrier(carriers[i]);
        if (s == Step::EndRun)
            return;
        if (s == Step::NotDispatched)
            undispatched_ << carrierLabel(carriers[i]);
    }
    closing();
}

QString DispatchRun::folderOf(const CarrierRow &c) const
{
    if (c.outFile.isNull() || c.fromFileNum.isNull())
        throw Error(94, QStringLiteral("למשלח %1 לא הוגדרו מחיצת פלט ומספר קובץ התחלתי").arg(carrierLabel(c)));
    // An empty folder would put the file at the root of the disk; the
    // manifest button's fallback serves better.
    const QString folder = NullToStr(c.outFile);
    return dispatch::WithSeparator(folder.isEmpty() ? fs::tempFolder() : folder);
}

DispatchRun::Step DispatchRun::carrier(const CarrierRow &c)
{
    const QString folder = folderOf(c);
    const qint32 fileNum = card_.GetNewFileNum(log_, FieldText(c.fromFileNum), c.code);
    if (fileNum == 0) {
        status(card_, QStringLiteral("תקלה בזיהוי בסיס הנתונים"));
        return Step::EndRun;
    }
    const FileType type = dispatch::FileTypeOf(card_.panel().cmbFileType->currentIndex());
    if (type == FileType::None)
        return Step::Done;
    const QString suppForName = c.suppCode.isNull() ? card_.panel().txtSuppCode->text() : FieldText(c.suppCode);
    const QString path = folder + dispatch::DispatchFileName(type, c.code, fileNum, suppForName);
    try {
        fs::deleteFile(path);
    } catch (const Error &e) {
        // An older file that cannot go would pass for this one: this carrier
        // is left out, as a failed build is, and the run goes on.
        card_.ui().msgBox(e.description(), mb::OKOnly | mb::Critical, ErrorTitle);
        return Step::NotDispatched;
    }
    const BuildResult r = build(c, type, path, fileNum);
    if (r.outcome == Outcome::Empty)
        return Step::Done;
    if (!r.complete()) {
        if (r.error)
            card_.ui().msgBox(r.error->description(), mb::OKOnly | mb::Critical, ErrorTitle);
        return Step::NotDispatched;
    }
    card_.ui().doEvents();
    if (card_.panel().chkEmailOK->checkState() == Qt::Checked) {
        status(card_, QStringLiteral("שולח קובץ בדואר אלקטרוני"));
        if (!mailed(c, path))
            return Step::NotDispatched;
        status(card_, QStringLiteral("משלוח הקובץ הסתיים. יש לודא יציאת הקובץ באאוטלוק."));
    } else {
        status(card_, path);
    }
    card_.ui().doEvents();
    status(card_, QStringLiteral("רושם ביומן. נא להמתין"));
    dispatch::MarkSent(log_, fileNum, r.docs, QDate::currentDate());
    return Step::Done;
}

BuildResult DispatchRun::build(const CarrierRow &c, FileType type, const QString &path, qint32 fileNum)
{
    switch (type) {
    case FileType::Html:
        return buildHtml(card_, path, log_, driverTitle(card_), c.code, Field2HTML(c.name));
    case FileType::Csv:
        return buildCsv(card_, path, log_, c.code);
    case FileType::Transfer:
        return buildTransfer(card_, log_, path, fileNum, c.suppCode.isNull() ? QStringLiteral("S") : FieldText(c.suppCode),
                             c.code);
    case FileType::None:
        break;
    }
    return {};
}

// A mail that did not go out leaves its carrier's documents unmarked; the
// clerk has been told why.
bool DispatchRun::mailed(const CarrierRow &c, const QString &path)
{
    try {
        mail::send(transportOf(card_.panel()),
                   fileMessage(path, NullToStr(c.emailMessage), NullToStr(c.emailSubject), NullToStr(c.email)));
        return true;
    } catch (const Error &e) {
        if (e.number() == mail::UnresolvedAddress)
            card_.ui().msgBox(e.description(), mb::OKOnly | mb::Exclamation, QString());
        else
            card_.ui().msgBox(e.description(), mb::OKOnly | mb::Critical, Fault);
        return false;
    }
}

void DispatchRun::closing()
{
    QString text = QStringLiteral("משלוח הקבצים הסתיים. יש לודא יציאת הקבצים באאוטלוק.");
    if (!undispatched_.isEmpty())
        text += QStringLiteral("\r\nמשלחים שלא נשלח להם קובץ: ") + undispatched_.join(QStringLiteral(", "));
    card_.ui().msgBox(text, mb::OKOnly | mb::Information, QStringLiteral("הודעה חשובה"));
    status(card_, QStringLiteral("הכנת הקבצים הסתיימה"));
}

void showManifest(Card &card, const CarrierRow &c, const QString &log, const QString &temp)
{
    const QString file = temp + QStringLiteral("\\") + dispatch::DispatchFileName(FileType::Html, c.code, 0, QString());
    fs::deleteFile(file);
    card.CreateLogHTML(file, log, driverTitle(card), c.code, Field2HTML(c.name));
    if (fs::fileExists(file))
        card.ui().showPage(file, carrierLabel(c));
}

void writeCsvManifest(Card &card, const CarrierRow &c, const QString &log, const QString &temp)
{
    const QString folder = NullToStr(c.outFile);
    const QString file = dispatch::WithSeparator(folder.isEmpty() ? temp : folder)
                         + dispatch::DispatchFileName(FileType::Csv, c.code, 0, QString());
    fs::deleteFile(file);
    card.CreateLogCSV(file, log, c.code, Field2HTML(c.name));
}

} // namespace

// ---------------------------------------------------------------- members

void Card::CreateLogHTML(const QString &pFileName, const QString &pDBFile, bool pWithDriverTitle, qint16 pTrnspCode,
                         const QString &pTrnspName)
{
    const BuildResult r = buildHtml(*this, pFileName, pDBFile, pWithDriverTitle, pTrnspCode, pTrnspName);
    if (r.error)
        throw *r.error;
}

qint32 Card::CreateLogCSV(const QString &pCSVFile, const QString &pDBFile, qint16 pTrnspCode, const QString &)
{
    return reported(*this, buildCsv(*this, pCSVFile, pDBFile, pTrnspCode));
}

qint32 Card::CreateDocFile(const QString &pDBFile, const QString &pCSVFile, qint32 pFileNum, const QString &pSuppCode,
                           qint16 pTrnspCode, const QString &)
{
    StopRequested = false;
    return reported(*this, buildTransfer(*this, pDBFile, pCSVFile, pFileNum, pSuppCode, pTrnspCode));
}

void Card::SendFileByEmail(const QString &pFileName, const QString &pEmailMessage, const QString &pEmailSubject,
                           const QString &pEmailTo)
{
    try {
        mail::send(transportOf(panel_), fileMessage(pFileName, pEmailMessage, pEmailSubject, pEmailTo));
    } catch (const Error &e) {
        if (e.number() != mail::UnresolvedAddress)
            throw;
        ui_->msgBox(e.description(), mb::OKOnly | mb::Exclamation, QString());
    }
}

void Card::SendLogFiles()
{
    try {
        DispatchRun(*this).run();
    } catch (const Error &e) {
        ui_->msgBox(e.description(), mb::OKOnly | mb::Critical, Fault);
    }
}

// ---------------------------------------------------------------- commands

namespace desk {

void cmdLog_Click(Card &card)
{
    const QString log = localdb::logPathFor(card.panel().txtDBLocation->text());
    card.PermDBFile = log;
    const QList<CarrierRow> carriers = dispatch::ReadCarriers(log, chosenCarrier(card));
    if (carriers.isEmpty())
        return;
    const QString temp = fs::tempFolder();
    const FileType type = dispatch::FileTypeOf(card.panel().cmbFileType->currentIndex());
    for (const CarrierRow &c : carriers) {
        if (type == FileType::Html || type == FileType::Transfer)
            showManifest(card, c, log, temp);
        else if (type == FileType::Csv)
            writeCsvManifest(card, c, log, temp);
    }
    status(card, QStringLiteral("הקבצים מוכנים"));
}

void ExcelButt_Click(Card &card)
{
    status(card, QStringLiteral("בודק מחיצות והגדרות"));
    if (!card.InitSystem(true)) {
        status(card, QStringLiteral("שגיאה בבדיקת מחיצות והגדרות"));
        return;
    }
    if (card.PermDBFile.isEmpty()) {
        card.ui().msgBox(QStringLiteral("לא נאספו נתונים"), mb::OKOnly | mb::Critical, ErrorTitle);
        return;
    }
    card.SendLogFiles();
}

} // namespace desk

} // namespace nv
