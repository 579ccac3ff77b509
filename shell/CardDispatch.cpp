// The end-of-day members of the desk: manifests, transfer files and their
// dispatch by mail.

#include "shell/CardDispatch.h"

#include "common/ClerkText.h"
#include "common/FieldHelpers.h"
#include "common/Titles.h"
#include "dispatch/DispatchRun.h"
#include "localdb/LogFile.h"
#include "platform/FileSystem.h"
#include "platform/Mail.h"
#include "shell/CardPrivate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace nv {

namespace {

using dispatch::BuildResult;
using dispatch::CarrierRow;
using dispatch::FileType;

// Sets Message1 directly, without the immediate repaint that Card::showStatus gives.
void status(Card &card, const QString &text) { card.panel().Message1->setText(text); }

std::optional<qint16> chosenCarrier(const Panel &p)
{
    // There is no carrier filter unless the box is ticked and the list has a selection.
    if (p.chkUseCarrier->checkState() != Qt::Checked || p.cmbCarrier->currentIndex() < 0)
        return std::nullopt;
    return static_cast<qint16>(p.cmbCarrier->currentData().toInt());
}

mail::Transport transportOf(const Panel &p)
{
    mail::Transport t;
    t.server = p.txtSmtpServer->text().trimmed();
    const QString port = p.txtSmtpPort->text().trimmed();
    // For example, an empty port gives 25 and "587" gives 587, while "abc" or "123456" (six
    // characters) gives 0.
    t.port = port.isEmpty() ? 25 : (IsWholeNumber(port) && port.size() < 6 ? port.toInt() : 0);
    // The security index is clamped to 0..2, so no selection (-1) maps to 0.
    t.tls = static_cast<mail::Transport::Tls>(qBound(0, p.cmbSmtpSecurity->currentIndex(), 2));
    t.user = p.txtSmtpUser->text();
    t.password = p.txtSmtpPassword->text();
    t.from = p.txtSmtpSender->text();
    t.outbox = fs::nativePath(p.txtMailOutbox->text().trimmed());
    return t;
}

dispatch::DispatchSettings settingsOf(Card &card)
{
    const Panel &p = card.panel();
    dispatch::DispatchSettings s;
    s.logFolder = p.txtDBLocation->text();
    s.fileType = dispatch::FileTypeOf(p.cmbFileType->currentIndex());
    s.onlyCarrier = chosenCarrier(p);
    s.withDriverTitle = p.chkDriverTitle->checkState() == Qt::Checked;
    s.emailOK = p.chkEmailOK->checkState() == Qt::Checked;
    s.suppCode = p.txtSuppCode->text();
    s.fontSize = p.txtFontSize->text();
    s.filter = fileFilterOf(p);
    s.transport = transportOf(p);
    return s;
}

dispatch::DispatchHooks hooksOf(Card &card)
{
    dispatch::DispatchHooks h;
    h.status = [&card](const QString &text) { status(card, text); };
    // Each hook captures the card by reference, so the hooks must not outlive the card.
    h.progress = [&card](double f) { card.panel().setProgress(f); };
    h.letEventsRun = [&card] { card.ui().doEvents(); };
    h.stopRequested = [&card] { return card.StopRequested(); };
    return h;
}

// What the builders hand back becomes what the members promise: the HTML
// page's failure travels up, the other two report theirs and answer 0.
qint32 reported(Card &card, const BuildResult &r)
{
    // An error is shown whenever one is present. The count is answered only for a complete build,
    // so a build that failed partway shows its error and answers 0.
    if (r.error)
        card.ui().msgBox(clerkText(failure::CarrierFile, *r.error), mb::OKOnly | mb::Critical, title::Error);
    return r.complete() ? r.count : 0;
}

BuildResult build(Card &card, FileType type, const QString &file, const QString &log, qint16 code,
                  const QString &name, std::optional<bool> withDriver = {}, qint32 fileNum = 0,
                  const QString &suppCode = QString())
{
    dispatch::DispatchSettings s = settingsOf(card);
    // Only CreateLogHTML passes withDriver. Every other build keeps the panel's driver-title box.
    if (withDriver)
        s.withDriverTitle = *withDriver;
    return dispatch::BuildCarrierFile(type, s, hooksOf(card), file, log, code, name, fileNum, suppCode);
}

void showManifest(Card &card, const CarrierRow &c, const QString &log, const QString &temp)
{
    // The old file is deleted first, so the existence check below reflects only this build.
    const QString file = temp + QStringLiteral("\\") + dispatch::DispatchFileName(FileType::Html, c.code, 0, QString());
    fs::deleteFile(file);
    // CreateLogHTML throws on failure. Under cmdLog_Click this ends the carrier loop, and
    // runCommand shows the error.
    card.CreateLogHTML(file, log, card.panel().chkDriverTitle->checkState() == Qt::Checked, c.code, Field2HTML(c.name));
    if (fs::fileExists(file))
        card.ui().showPage(file, dispatch::CarrierLabel(c));
}

// The carrier's folder may be its pick-up folder and hold the file the
// dispatch mailed a minute ago: a carrier with nothing selected keeps it.
void writeCsvManifest(Card &card, const CarrierRow &c, const QString &log, const QString &temp)
{
    // An empty or null outFile falls back to the temp folder.
    const QString folder = NullToStr(c.outFile);
    const QString file = dispatch::WithSeparator(folder.isEmpty() ? temp : folder)
                         + dispatch::DispatchFileName(FileType::Csv, c.code, 0, QString());
    reported(card, build(card, FileType::Csv, file, log, c.code, Field2HTML(c.name)));
}

} // namespace

// ---------------------------------------------------------------- members

void Card::CreateLogHTML(const QString &pFileName, const QString &pDBFile, bool pWithDriverTitle, qint16 pTrnspCode,
                         const QString &pTrnspName)
{
    const BuildResult r = build(*this, FileType::Html, pFileName, pDBFile, pTrnspCode, pTrnspName, pWithDriverTitle);
    // The error is thrown rather than shown, so the caller decides how to report it.
    if (r.error)
        throw *r.error;
}

qint32 Card::CreateLogCSV(const QString &pCSVFile, const QString &pDBFile, qint16 pTrnspCode, const QString &pTrnspName)
{
    try {
        // The old file is removed first. If removal fails, that is reported and the result is 0,
        // with nothing built.
        fs::deleteFile(pCSVFile);
    } catch (const Error &e) {
        d_->ui->msgBox(clerkText(failure::CarrierFile, e), mb::OKOnly | mb::Critical, title::Error);
        return 0;
    }
    return reported(*this, build(*this, FileType::Csv, pCSVFile, pDBFile, pTrnspCode, pTrnspName));
}

qint32 Card::CreateDocFile(const QString &pDBFile, const QString &pCSVFile, qint32 pFileNum, const QString &pSuppCode,
                           qint16 pTrnspCode, const QString &pTrnspName)
{
    // An old stop press is cleared so that this file is built in full.
    d_->StopRequested = false;
    return reported(*this, build(*this, FileType::Transfer, pCSVFile, pDBFile, pTrnspCode, pTrnspName, {}, pFileNum, pSuppCode));
}

void Card::SendFileByEmail(const QString &pFileName, const QString &pEmailMessage, const QString &pEmailSubject,
                           const QString &pEmailTo)
{
    try {
        mail::send(transportOf(d_->panel), dispatch::FileMessage(pFileName, pEmailMessage, pEmailSubject, pEmailTo));
    } catch (const Error &e) {
        // Only an unresolved address is softened into a warning box with no title. Every other
        // mail error propagates to the caller.
        if (e.number() != err::MailUnresolvedAddress)
            throw;
        d_->ui->msgBox(clerkText(failure::Mail, e), mb::OKOnly | mb::Exclamation, QString());
    }
}

void Card::SendLogFiles()
{
    // An old press of the stop button must not cut today's files short.
    d_->StopRequested = false;
    dispatch::DispatchRun run(settingsOf(*this), *d_->ui, hooksOf(*this));
    try {
        run.run();
    } catch (const Error &e) {
        d_->ui->msgBox(clerkText(failure::Dispatch, e), mb::OKOnly | mb::Critical, title::Fault);
    }
    // The run's log path is taken even when the run threw, so PermDBFile always reflects the run.
    d_->PermDBFile = run.logPath();
}

// ---------------------------------------------------------------- commands

namespace desk {

void cmdLog_Click(Card &card)
{
    const QString folder = card.panel().txtDBLocation->text();
    // Thrown, so runCommand shows the message under title::Fault.
    if (folder.isEmpty())
        throw Error(err::PathNotFound, QStringLiteral("לא הוגדרה מחיצת הגדרות"));
    const QString log = localdb::CheckCreateDB(folder, card.ui());
    // PermDBFile is set even when it is empty, which records a failed check for later commands.
    card.setPermDBFile(log);
    if (log.isEmpty())
        return;
    const QList<CarrierRow> carriers = dispatch::ReadCarriers(log, chosenCarrier(card.panel()));
    if (carriers.isEmpty())
        return;
    const QString temp = fs::tempFolder();
    const FileType type = dispatch::FileTypeOf(card.panel().cmbFileType->currentIndex());
    for (const CarrierRow &c : carriers) {
        // Html and Transfer both show the HTML manifest. Csv writes a file, and any other type
        // does nothing for the carrier.
        if (type == FileType::Html || type == FileType::Transfer)
            showManifest(card, c, log, temp);
        else if (type == FileType::Csv)
            writeCsvManifest(card, c, log, temp);
    }
    // This status appears once the loop ends, even if some carriers produced no page.
    status(card, QStringLiteral("הקבצים מוכנים"));
}

void ExcelButt_Click(Card &card)
{
    status(card, QStringLiteral("בודק מחיצות והגדרות"));
    // InitSystem(true) checks and creates the log without upgrading it.
    if (!card.InitSystem(true)) {
        status(card, QStringLiteral("שגיאה בבדיקת מחיצות והגדרות"));
        return;
    }
    if (card.PermDBFile().isEmpty()) {
        card.ui().msgBox(QStringLiteral("לא נאספו נתונים"), mb::OKOnly | mb::Critical, title::Error);
        return;
    }
    card.SendLogFiles();
}

} // namespace desk

} // namespace nv
