// The demo day: what a newcomer sees the desk do, end to end, on files of
// its own. It grows as the desk does.

#include "app/Host.h"

#include "common/Error.h"
#include "localdb/Schema.h"
#include "platform/FileSystem.h"
#include "platform/LocalDb.h"
#include "platform/SettingsStore.h"
#include "shell/Card.h"
#include "shell/ScriptedSeam.h"

#include <QDateTime>
#include <QDir>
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

    ScriptedSeam seam;
    seam.setEcho(true);
    MemorySettingsStore settings; // the demo never touches the user's own settings
    Card card(nullptr, CardServices{&seam, &settings});

    say(QStringLiteral("nvship demo – output folder %1").arg(out));
    card.panel().txtDBLocation->setText(out);
    if (!card.InitSystem(false) || card.PermDBFile.isEmpty()) {
        std::fprintf(stderr, "nvship demo: the shipping log could not be created\n");
        return 1;
    }
    say(QStringLiteral("  shipping log     %1").arg(fs::nativePath(card.PermDBFile)));
    try {
        say(QStringLiteral("                   %1, %2")
                .arg(fieldSummary(card.PermDBFile, QStringLiteral("tDocs")),
                     fieldSummary(card.PermDBFile, QStringLiteral("tCarrier"))));
        const QString defs = out + QStringLiteral("/nvship-demo.nds");
        card.SetGetFileParams(3, defs);
        say(QStringLiteral("  definitions file %1").arg(defs));
        card.panel().txtDBLocation->setText(QString());
        card.SetGetFileParams(4, defs);
        say(QStringLiteral("                   read back: DBLocation = %1").arg(card.panel().txtDBLocation->text()));
        say(QStringLiteral("  next-transfer selection:%1").arg(card.BuildSQLWHEREForFile(true, 0)));
    } catch (const Error &e) {
        std::fprintf(stderr, "nvship demo: %s\n", e.description().toUtf8().constData());
        return 1;
    }
    say(QStringLiteral("done."));
    return 0;
}

} // namespace nv
