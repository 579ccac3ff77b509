#include "dispatch/Dispatch.h"

#include "common/FieldHelpers.h"
#include "platform/LocalDb.h"

namespace nv::dispatch {

FileType FileTypeOf(int listIndex)
{
    switch (listIndex) {
    case -1:
    case 0:
        return FileType::Html;
    case 1:
        return FileType::Csv;
    case 2:
        return FileType::Transfer;
    default:
        return FileType::None;
    }
}

QString CarrierQuery(std::optional<qint16> only)
{
    QString s = QStringLiteral("Select tCarrier.* From tCarrier");
    if (only)
        s += QStringLiteral(" Where TrnspCode = ") + QString::number(*only);
    return s;
}

QList<CarrierRow> ReadCarriers(const QString &logPath, std::optional<qint16> only)
{
    db::Database d = db::Database::open(logPath);
    db::Recordset r = d.openRecordset(CarrierQuery(only), db::RecordsetType::Snapshot);
    QList<CarrierRow> rows;
    for (; !r.eof(); r.moveNext()) {
        CarrierRow c;
        c.code = Field2Int(r.value(QStringLiteral("TrnspCode")));
        c.name = r.value(QStringLiteral("TrnspName"));
        c.fromFileNum = r.value(QStringLiteral("FromFileNum"));
        c.outFile = r.value(QStringLiteral("OutFile"));
        c.suppCode = r.value(QStringLiteral("SuppCode"));
        c.email = r.value(QStringLiteral("Email"));
        c.emailSubject = r.value(QStringLiteral("EmailSubject"));
        c.emailMessage = r.value(QStringLiteral("EmailMessage"));
        rows << c;
    }
    return rows;
}

QString WithSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('\\')) ? folder : folder + QLatin1Char('\\');
}

QString DispatchFileName(FileType type, qint16 trnspCode, qint32 fileNum, const QString &suppCodeForName)
{
    switch (type) {
    case FileType::Html:
        return QStringLiteral("nvprlog%1.htm").arg(trnspCode);
    case FileType::Csv:
        return QStringLiteral("nvprlog%1.csv").arg(trnspCode);
    case FileType::Transfer:
        return QStringLiteral("ups_spt.%1.%2.txt").arg(suppCodeForName).arg(fileNum);
    case FileType::None:
        break;
    }
    return QString();
}

void MarkSent(const QString &logPath, qint32 fileNum, const QList<DocKey> &docs, const QDate &day)
{
    if (docs.isEmpty())
        return;
    db::Database d = db::Database::open(logPath);
    d.beginTrans();
    try {
        // By row key, in chunks that keep each statement short.
        constexpr int chunk = 500;
        for (qsizetype i = 0; i < docs.size(); i += chunk) {
            QStringList ids;
            for (qsizetype j = i; j < std::min<qsizetype>(i + chunk, docs.size()); ++j)
                ids << QString::number(docs[j].docId);
            d.execute(QStringLiteral("UPDATE tDocs SET WasSent = True, SentDate = %1, FileNum = %2 Where DocID In (%3)")
                          .arg(localdb::JetDateLiteral(day))
                          .arg(fileNum)
                          .arg(ids.join(QLatin1Char(','))));
        }
        d.commitTrans();
    } catch (...) {
        try {
            d.rollback();
        } catch (...) {
        }
        throw;
    }
}

} // namespace nv::dispatch
