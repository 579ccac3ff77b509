// The demo day: what a newcomer sees the desk do, end to end, on the
// embedded demo company and files of its own. It grows as the desk does.

#include "app/Host.h"

#include "common/Error.h"
#include "common/FieldHelpers.h"
#include "localdb/Schema.h"
#include "platform/ErpDb.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/LocalDb.h"
#include "platform/SettingsStore.h"
#include "shell/Card.h"
#include "shell/Panel.h"
#include "shell/ParamStore.h"
#include "shell/ScriptedSeam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <cstdio>

namespace nv {

namespace {

void say(const QString &text)
{
    const QByteArray b = text.toUtf8();
    std::printf("%s\n", b.constData());
    std::fflush(stdout);
}

QString fieldSummary(const QString &path, const QString &table)
{
    db::Database d = db::Database::open(path);
    return QStringLiteral("%1 (%2 fields)").arg(table).arg(d.fields(table).size());
}

// The demo company as the desk's connection values name it.
void seedDemoConnection(SettingsStore &s, const QString &logFolder)
{
    s.save(RegApp, RegSection, QStringLiteral("ConnServer"), erp::DemoServer);
    s.save(RegApp, RegSection, QStringLiteral("ConnUID"), QStringLiteral("sa"));
    s.save(RegApp, RegSection, QStringLiteral("ConnDataBase"), QStringLiteral("DEMO01"));
    s.save(RegApp, RegSection, QStringLiteral("DBLocation"), logFolder);
    s.save(RegApp, RegSection, QStringLiteral("ReadFromDate"), QStringLiteral("01/12/2024"));
}

// The first carrier becomes the default, as a clerk would set it in the
// carrier settings.
QString makeFirstCarrierDefault(const QString &log)
{
    db::Database d = db::Database::open(log);
    db::Recordset r = d.openRecordset(QStringLiteral("Select * From tCarrier Order By TrnspCode"));
    if (r.eof())
        return QString();
    r.edit();
    r.setValue(QStringLiteral("IsDefault"), true);
    r.update();
    return r.value(QStringLiteral("TrnspName")).toString();
}

// Every label run rewrites the same page and pictures; the demo keeps each
// document's page, pictures and PDF under names of their own, the kept page
// pointing at the kept pictures.
void keepLabels(const QString &out, int docType, const QString &docNum)
{
    const QString stem = QStringLiteral("labels-%1-%2").arg(docType).arg(docNum);
    const QString folder = out + QLatin1Char('/');
    QByteArray text = fs::readWholeFile(folder + QStringLiteral("nvprint1.htm"));
    for (const QString &picture : fs::filesMatching(out, {QStringLiteral("nvbar*.bmp")})) {
        const QByteArray reference = "\\" + picture.toLatin1();
        if (!text.contains(reference))
            continue; // a picture of an earlier, longer document
        const QString kept = stem + QLatin1Char('-') + picture;
        fs::copyReplacing(folder + picture, folder + kept);
        text.replace(reference, "/" + kept.toLatin1());
    }
    fs::writeWholeFile(folder + stem + QStringLiteral(".htm"), text);
    fs::copyReplacing(folder + QStringLiteral("nvprint1.pdf"), folder + stem + QStringLiteral(".pdf"));
}

// The scanned carriers send to a Windows folder and a placeholder address;
// the demo's carriers send into folders of their own under the output
// folder, each to an address of its own, as a clerk sets them in the
// carrier settings. Transfer files are named by supplier code and file
// number only, so carriers sharing a folder would share names.
void pointCarriersAt(const QString &log, const QString &filesFolder)
{
    db::Database d = db::Database::open(log);
    db::Recordset r = d.openRecordset(QStringLiteral("Select * From tCarrier Order By TrnspCode"));
    for (; !r.eof(); r.moveNext()) {
        const QString code = FieldText(r.value(QStringLiteral("TrnspCode")));
        const QString folder = QStringLiteral("%1/carrier%2").arg(filesFolder, code);
        fs::makeFolders(folder);
        r.edit();
        r.setValue(QStringLiteral("OutFile"), folder);
        r.setValue(QStringLiteral("Email"), QStringLiteral("carrier%1@carriers.demo.example").arg(code));
        r.update();
    }
}

// The files of `folder` and of its carrier folders.
QStringList filesIn(const QString &folder, const QStringList &patterns)
{
    QStringList paths;
    for (const QString &name : fs::filesMatching(folder, patterns))
        paths << folder + QLatin1Char('/') + name;
    for (const QString &sub : fs::foldersMatching(folder, {QStringLiteral("carrier*")}))
        paths << filesIn(folder + QLatin1Char('/') + sub, patterns);
    return paths;
}

void sayFiles(const QString &what, const QStringList &paths)
{
    say(QStringLiteral("  %1 (%2):").arg(what).arg(paths.size()));
    for (const QString &path : paths)
        say(QStringLiteral("    ") + path);
}

// The manifests as the manifest button makes them: every carrier's HTML
// page, then its CSV file.
void buildManifests(Card &card, const QString &out, const QString &files)
{
    Panel &p = card.panel();
    p.cmbCarrier->setCurrentIndex(-1);
    p.cmbFileType->setCurrentIndex(0);
    card.click(QStringLiteral("cmdLog"));
    p.cmbFileType->setCurrentIndex(1);
    card.click(QStringLiteral("cmdLog"));
    sayFiles(QStringLiteral("manifests, HTML"), filesIn(out, {QStringLiteral("nvprlog*.htm")}));
    sayFiles(QStringLiteral("manifests, CSV"), filesIn(files, {QStringLiteral("nvprlog*.csv")}));
}

// The end of the day: transfer files, mailed, the documents marked.
void dispatchDay(Card &card, const QString &files, const QString &outbox)
{
    Panel &p = card.panel();
    p.cmbFileType->setCurrentIndex(2);
    p.chkEmailOK->setCheckState(Qt::Checked);
    card.click(QStringLiteral("ExcelButt"));
    sayFiles(QStringLiteral("transfer files"), filesIn(files, {QStringLiteral("ups_spt.*.txt")}));
    if (!outbox.isEmpty())
        sayFiles(QStringLiteral("mail outbox"), filesIn(outbox, {QStringLiteral("*.eml")}));
    else
        say(QStringLiteral("  mail             sent through %1:%2").arg(p.txtSmtpServer->text(), p.txtSmtpPort->text()));
}

void reportMarked(const QString &log)
{
    db::Database d = db::Database::open(log);
    db::Recordset r = d.openRecordset(QStringLiteral("SELECT Reference1, TrnspCode, FileNum, SentDate FROM tDocs"
                                                     " WHERE WasSent ORDER BY TrnspCode, Reference1"),
                                      db::RecordsetType::Snapshot);
    say(QStringLiteral("  documents marked as sent:"));
    for (; !r.eof(); r.moveNext())
        say(QStringLiteral("    doc %1  carrier %2  file number %3  sent %4")
                .arg(FieldText(r.value(QStringLiteral("Reference1"))), FieldText(r.value(QStringLiteral("TrnspCode"))),
                     FieldText(r.value(QStringLiteral("FileNum"))), FieldText(r.value(QStringLiteral("SentDate")))));
}

void reportDocuments(const QString &log)
{
    db::Database d = db::Database::open(log);
    db::Recordset r = d.openRecordset(QStringLiteral("SELECT tDocs.WizFileID, tDocs.Reference1, tDocs.CustName, tDocs.Packs,"
                                                     " tDocs.UPSCode, tDocs.ToUPSNum, tCarrier.TrnspName"
                                                     " FROM tDocs LEFT JOIN tCarrier ON tCarrier.TrnspCode = tDocs.TrnspCode"
                                                     " ORDER BY tDocs.WizFileID, tDocs.Reference1"),
                                      db::RecordsetType::Snapshot);
    for (; !r.eof(); r.moveNext())
        say(QStringLiteral("    type %1  doc %2  %3  parcels %4  consignment %5..%6  carrier %7")
                .arg(FieldText(r.value(QStringLiteral("WizFileID"))), FieldText(r.value(QStringLiteral("Reference1"))),
                     NullToStr(r.value(QStringLiteral("CustName"))), FieldText(r.value(QStringLiteral("Packs"))),
                     NullToStr(r.value(QStringLiteral("UPSCode"))), FieldText(r.value(QStringLiteral("ToUPSNum"))),
                     NullToStr(r.value(QStringLiteral("TrnspName")))));
}

} // namespace

int runDemo(const QStringList &args)
{
    QString out, smtp;
    for (int i = 2; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == QLatin1String("--smtp") && i + 1 < args.size())
            smtp = args[++i];
        else {
            std::fprintf(stderr, "usage: nvship demo [--out DIR] [--smtp HOST[:PORT]]\n");
            return 2;
        }
    }
    if (out.isEmpty())
        out = fs::makeKeptFolder(fs::tempFolder() + QStringLiteral("/nvship-demo-XXXXXX"));
    if (out.isEmpty() || !fs::makeFolders(out)) {
        std::fprintf(stderr, "nvship demo: cannot create %s\n", out.toLocal8Bit().constData());
        return 1;
    }
    out = fs::absolutePath(out);

    // Label pages, pictures and PDF labels go to the temporary folder; the
    // demo's is its output folder, so a newcomer finds them there.
    fs::useTempFolder(out);
    ScriptedSeam seam;
    seam.setEcho(true);
    MemorySettingsStore settings; // the demo never touches the user's own settings
    seedDemoConnection(settings, out);
    Card card(nullptr, CardServices{&seam, &settings});
    Panel &p = card.panel();
    const QString files = out + QStringLiteral("/files"), outbox = smtp.isEmpty() ? out + QStringLiteral("/outbox") : QString();
    fs::makeFolders(files);
    p.txtSmtpSender->setText(QStringLiteral("משלוחים <shipping@demo.example>"));
    p.txtSuppCode->setText(QStringLiteral("7100"));
    if (smtp.isEmpty()) {
        fs::makeFolders(outbox);
        p.txtMailOutbox->setText(outbox);
    } else {
        p.txtSmtpServer->setText(smtp.section(QLatin1Char(':'), 0, 0));
        p.txtSmtpPort->setText(smtp.contains(QLatin1Char(':')) ? smtp.section(QLatin1Char(':'), 1) : QStringLiteral("25"));
    }

    say(QStringLiteral("nvship demo – output folder %1").arg(out));
    say(QStringLiteral("  ERP company      %1 on %2 (%3)").arg(card.ConnDataBase(), card.ConnServer(), erp::demoFolder()));
    say(QStringLiteral("  carrier list     %1 carriers from the ERP at start-up").arg(p.cmbCarrier->count()));
    try {
        card.click(QStringLiteral("cmdInitSystem"));
        if (card.PermDBFile().isEmpty())
            throw Error(err::Generic, QStringLiteral("the shipping log could not be created"));
        say(QStringLiteral("  shipping log     %1").arg(fs::nativePath(card.PermDBFile())));
        say(QStringLiteral("                   %1, %2")
                .arg(fieldSummary(card.PermDBFile(), QStringLiteral("tDocs")), fieldSummary(card.PermDBFile(), QStringLiteral("tCarrier"))));

        card.click(QStringLiteral("cmdReadTrnsp"));
        {
            db::Database d = db::Database::open(card.PermDBFile());
            say(QStringLiteral("  carrier scan     %1 carriers in the log").arg(d.openRecordset(QStringLiteral("tCarrier")).recordCount()));
        }
        say(QStringLiteral("  default carrier  %1").arg(makeFirstCarrierDefault(card.PermDBFile())));
        pointCarriersAt(card.PermDBFile(), files);

        // The last document of every type, read and numbered; parcels from
        // the stamp count, as many companies keep them.
        p.cmbBoxesFrom->setCurrentIndex(1);
        for (int i = 0; i < p.cmbDocType->count(); ++i) {
            p.cmbDocType->setCurrentIndex(i);
            card.click(QStringLiteral("ImgLast"));
            if (p.txtInvNum->text() == QLatin1String("0"))
                continue;
            card.click(QStringLiteral("ShowTransButt"));
            card.click(QStringLiteral("PrintButt"));
            keepLabels(out, p.cmbDocType->currentData().toInt(), p.txtInvNum->text());
        }
        say(QStringLiteral("  documents read, numbered and labelled (label pages and PDF labels in %1):").arg(out));
        reportDocuments(card.PermDBFile());

        // Every document of the log, whatever its date, not yet sent.
        p.dtFromDate1->setDate(QDate(2000, 1, 1));
        p.dtToDate1->setDate(QDate::currentDate().addYears(1));
        p.OptAllDocs[1]->setChecked(true);
        buildManifests(card, out, files);
        dispatchDay(card, files, outbox);
        reportMarked(card.PermDBFile());

        const QString defs = out + QStringLiteral("/nvship-demo.nds");
        card.SetGetFileParams(WriteToFile, defs);
        say(QStringLiteral("  definitions file %1").arg(defs));
    } catch (const Error &e) {
        std::fprintf(stderr, "nvship demo: %s\n", e.description().toUtf8().constData());
        return 1;
    }
    say(QStringLiteral("done."));
    return 0;
}

} // namespace nv
