// The demo day: what a newcomer sees the desk do, end to end, on the
// embedded demo company and files of its own. It grows as the desk does.

#include "app/Host.h"

#include "common/Error.h"
#include "common/FieldHelpers.h"
#include "localdb/Schema.h"
#include "platform/ErpDb.h"
#include "platform/FileSystem.h"
#include "platform/LocalDb.h"
#include "platform/SettingsStore.h"
#include "shell/Card.h"
#include "shell/ScriptedSeam.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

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
    const QString app = QStringLiteral("NVSHIP"), sec = QStringLiteral("Params");
    s.save(app, sec, QStringLiteral("ConnServer"), erp::DemoServer);
    s.save(app, sec, QStringLiteral("ConnUID"), QStringLiteral("sa"));
    s.save(app, sec, QStringLiteral("ConnDataBase"), QStringLiteral("DEMO01"));
    s.save(app, sec, QStringLiteral("DBLocation"), logFolder);
    s.save(app, sec, QStringLiteral("ReadFromDate"), QStringLiteral("01/12/2024"));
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

// Every label run rewrites the same page; the demo keeps each document's
// page and PDF under names of their own.
void keepLabels(const QString &out, int docType, const QString &docNum)
{
    const QString stem = QStringLiteral("%1/labels-%2-%3").arg(out).arg(docType).arg(docNum);
    for (const char *ext : {".htm", ".pdf"}) {
        const QString from = out + QStringLiteral("/nvprint1") + QLatin1String(ext);
        QFile::remove(stem + QLatin1String(ext));
        QFile::copy(from, stem + QLatin1String(ext));
    }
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
    QString out;
    for (int i = 2; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            out = args[++i];
        else {
            std::fprintf(stderr, "usage: nvship demo [--out DIR]\n");
            return 2;
        }
    }
    if (out.isEmpty()) {
        QTemporaryDir tmp(fs::tempFolder() + QStringLiteral("/nvship-demo-XXXXXX"));
        tmp.setAutoRemove(false);
        out = tmp.path();
    }
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "nvship demo: cannot create %s\n", out.toLocal8Bit().constData());
        return 1;
    }
    out = QDir(out).absolutePath();

    // Label pages, pictures and PDF labels go to the temporary folder; the
    // demo's is its output folder, so a newcomer finds them there.
    qputenv("TEMP", QFile::encodeName(out));
    ScriptedSeam seam;
    seam.setEcho(true);
    MemorySettingsStore settings; // the demo never touches the user's own settings
    seedDemoConnection(settings, out);
    Card card(nullptr, CardServices{&seam, &settings});
    Panel &p = card.panel();

    say(QStringLiteral("nvship demo – output folder %1").arg(out));
    say(QStringLiteral("  ERP company      %1 on %2 (%3)").arg(card.ConnDataBase, card.ConnServer, erp::demoFolder()));
    say(QStringLiteral("  carrier list     %1 carriers from the ERP at start-up").arg(p.cmbCarrier->count()));
    try {
        card.click(QStringLiteral("cmdInitSystem"));
        if (card.PermDBFile.isEmpty())
            throw Error(1, QStringLiteral("the shipping log could not be created"));
        say(QStringLiteral("  shipping log     %1").arg(fs::nativePath(card.PermDBFile)));
        say(QStringLiteral("                   %1, %2")
                .arg(fieldSummary(card.PermDBFile, QStringLiteral("tDocs")), fieldSummary(card.PermDBFile, QStringLiteral("tCarrier"))));

        card.click(QStringLiteral("cmdReadTrnsp"));
        {
            db::Database d = db::Database::open(card.PermDBFile);
            say(QStringLiteral("  carrier scan     %1 carriers in the log").arg(d.openRecordset(QStringLiteral("tCarrier")).recordCount()));
        }
        say(QStringLiteral("  default carrier  %1").arg(makeFirstCarrierDefault(card.PermDBFile)));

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
        reportDocuments(card.PermDBFile);

        const QString defs = out + QStringLiteral("/nvship-demo.nds");
        card.SetGetFileParams(3, defs);
        say(QStringLiteral("  definitions file %1").arg(defs));
    } catch (const Error &e) {
        std::fprintf(stderr, "nvship demo: %s\n", e.description().toUtf8().constData());
        return 1;
    }
    say(QStringLiteral("done."));
    return 0;
}

} // namespace nv
