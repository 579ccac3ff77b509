#include "dispatch/MailJournal.h"

#include "common/Error.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/TextFile.h"

#include <algorithm>

namespace nv::dispatch {

namespace {

const QString Prefix = QStringLiteral("nvship-mail-");
const QString Suffix = QStringLiteral(".jnl");

QString entryName(const MailEntry &e) { return Prefix + QStringLiteral("%1-%2").arg(e.carrier).arg(e.fileNum) + Suffix; }

QString entryText(const MailEntry &e)
{
    QStringList ids;
    for (qint32 id : e.docIds)
        ids << QString::number(id);
    QString t;
    t += QStringLiteral("Carrier=%1\r\n").arg(e.carrier);
    t += QStringLiteral("CarrierName=%1\r\n").arg(e.carrierName);
    t += QStringLiteral("FileNum=%1\r\n").arg(e.fileNum);
    t += QStringLiteral("File=%1\r\n").arg(e.file);
    t += QStringLiteral("HandedToMail=%1\r\n").arg(e.handedAt.toString(Qt::ISODate));
    t += QStringLiteral("Documents=%1\r\n").arg(ids.join(QLatin1Char(',')));
    return t;
}

MailEntry readEntry(const QString &path)
{
    MailEntry e;
    e.entryPath = path;
    bool haveFile = false, haveDocs = false;
    for (const QString &line : readTextLines(path)) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const QString value = line.section(QLatin1Char('='), 1);
        if (key == QLatin1String("Carrier"))
            e.carrier = static_cast<qint16>(value.toInt());
        else if (key == QLatin1String("CarrierName"))
            e.carrierName = value;
        else if (key == QLatin1String("FileNum"))
            e.fileNum = value.toInt();
        else if (key == QLatin1String("File"))
            e.file = value, haveFile = true;
        else if (key == QLatin1String("HandedToMail"))
            e.handedAt = QDateTime::fromString(value, Qt::ISODate);
        else if (key == QLatin1String("Documents")) {
            haveDocs = true;
            for (const QString &id : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                e.docIds << id.toInt();
        }
    }
    if (!haveFile || !haveDocs || e.fileNum <= 0 || !e.handedAt.isValid())
        throw Error(err::FileNotFound, QStringLiteral("רישום הדואר %1 אינו שלם; יש לבדוק אותו ולמחוק אותו ידנית").arg(fs::nativePath(path)));
    return e;
}

} // namespace

void WriteMailEntry(const QString &logPath, MailEntry &entry)
{
    entry.entryPath = fs::folderOf(logPath) + QLatin1Char('\\') + entryName(entry);
    fs::writeFileDurably(entry.entryPath, toWindows1255(entryText(entry)));
}

void RemoveMailEntry(const MailEntry &entry)
{
    fs::deleteFile(entry.entryPath);
    fs::syncFolderOf(entry.entryPath);
}

QList<MailEntry> LeftOverMailEntries(const QString &logPath)
{
    const QString folder = fs::folderOf(logPath);
    const QStringList names = fs::filesMatching(fs::nativePath(folder), {Prefix + QStringLiteral("*") + Suffix});
    QList<MailEntry> entries;
    for (const QString &name : names)
        entries << readEntry(folder + QLatin1Char('\\') + name);
    std::sort(entries.begin(), entries.end(), [](const MailEntry &a, const MailEntry &b) { return a.handedAt < b.handedAt; });
    return entries;
}

} // namespace nv::dispatch
