#include "localdb/LogCopy.h"

#include "common/Error.h"
#include "common/FieldHelpers.h"
#include "common/UiSeam.h"
#include "localdb/LogFile.h"
#include "localdb/Schema.h"
#include "platform/FileSystem.h"
#include "platform/LocalDb.h"
#include "platform/LogLocation.h"
#include "platform/Transaction.h"

#include <QDateTime>
#include <QHash>

namespace nv::localdb {

namespace {

// A file named as such is the log; anything else names its folder or server.
QString logLocation(const QString &given)
{
    const QString t = given.trimmed();
    if (!db::isServerLocation(t) && (t.endsWith(QStringLiteral(".ndb"), Qt::CaseInsensitive) || fs::fileExists(t)))
        return t;
    return logPathFor(t);
}

// Initialisation reports on a seam; the copy reports by throwing, so the
// last message is kept and raised.
struct KeepMessage : UiSeam {
    QString text;
    int msgBox(const QString &t, int, const QString &) override
    {
        text = t;
        return mb::OK;
    }
    std::optional<QString> fileDialog(const FileDialogRequest &) override { return std::nullopt; }
    void doEvents() override {}
    void showModal(QDialog &) override {}
    void showPage(const QString &, const QString &) override {}
    bool confirmPrint(const QString &, const QString &) override { return false; }
};

// The target is a server or a folder; its log file, named, stands for the
// folder.
QString readyTarget(const QString &given)
{
    QString to = given.trimmed();
    if (!db::isServerLocation(to) && fs::nativePath(to).endsWith(u'/' + LogFileName, Qt::CaseInsensitive))
        to.chop(LogFileName.size() + 1);
    if (!db::isServerLocation(to) && !fs::folderExists(to))
        throw Error(err::PathNotFound, QStringLiteral("התיקייה %1 לא נמצאה; יש ליצור אותה קודם").arg(fs::nativePath(to)));
    KeepMessage ui;
    const QString made = CheckCreateDB(to, ui);
    if (made.isEmpty() || UpgradeDB(made, ui).isEmpty())
        throw Error(err::CannotFindFile, ui.text);
    return made;
}

int rowCount(db::Database &d, const QString &table)
{
    db::Recordset r = d.openRecordset(QStringLiteral("Select Count(*) As N From ") + table, db::RecordsetType::Snapshot);
    return static_cast<int>(Field2Int(r.value(0)));
}

// The fields both logs define: an older source lacks what the upgrade adds.
QStringList sharedFields(db::Database &from, db::Database &to, const QString &table)
{
    QStringList target;
    for (const db::FieldDef &f : to.fields(table))
        target << f.name.toLower();
    QStringList names;
    for (const db::FieldDef &f : from.fields(table))
        if (target.contains(f.name.toLower()))
            names << f.name;
    return names;
}

// A value as a literal of the log's query dialect. The copy writes its rows
// by statement because a record set, like the original engine's, will not
// set a counter field, and the documents must keep their keys.
QString literal(const QVariant &v)
{
    if (IsNull(v))
        return QStringLiteral("Null");
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("'#'M/d/yyyy H:mm:ss'#'"));
    default:
        return u'\'' + v.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
    }
}

int copyTable(db::Database &from, db::Database &to, const QString &table, const QString &key)
{
    const QStringList names = sharedFields(from, to, table);
    db::RowReader in = from.openReader(QStringLiteral("Select * From ") + table + QStringLiteral(" Order By ") + key);
    QList<int> at;
    for (const QString &n : names)
        at << in.fieldIndex(n);
    const QString head = QStringLiteral("Insert Into %1 (%2) Values (").arg(table, names.join(QStringLiteral(", ")));
    int rows = 0;
    while (in.next()) {
        QStringList values;
        for (int i : std::as_const(at))
            values << literal(in.value(i));
        to.execute(head + values.join(QStringLiteral(", ")) + u')');
        ++rows;
    }
    return rows;
}

// What a document is known by on the road: its keys, carrier and numbers.
const QStringList DocNumbers = {QStringLiteral("DocID"),    QStringLiteral("WizFileID"), QStringLiteral("Reference1"),
                                QStringLiteral("TrnspCode"), QStringLiteral("UPSNum"),   QStringLiteral("ToUPSNum"),
                                QStringLiteral("Packs"),    QStringLiteral("FileNum"),   QStringLiteral("DocTotal")};

QHash<qint64, QString> documentNumbers(db::Database &d)
{
    db::RowReader r = d.openReader(QStringLiteral("Select ") + DocNumbers.join(QStringLiteral(", ")) + QStringLiteral(" From tDocs"));
    QHash<qint64, QString> byId;
    while (r.next()) {
        QStringList values;
        for (int i = 0; i < DocNumbers.size(); ++i)
            values << (IsNull(r.value(i)) ? QStringLiteral("Null") : QString::number(r.value(i).toDouble(), 'g', 17));
        byId.insert(r.value(0).toLongLong(), values.join(u' '));
    }
    return byId;
}

void checkCopy(db::Database &from, db::Database &to, const CopyCount &n, const QString &target)
{
    auto refuse = [&](const QString &why) {
        return Error(err::EngineFailure, QStringLiteral("העתקת היומן אל %1 לא אומתה: %2. היומן לא שונה").arg(LogName(target), why));
    };
    if (rowCount(to, QStringLiteral("tCarrier")) != n.carriers || rowCount(to, QStringLiteral("tDocs")) != n.documents)
        throw refuse(QStringLiteral("מספר השורות שונה"));
    const QHash<qint64, QString> source = documentNumbers(from);
    const QHash<qint64, QString> copy = documentNumbers(to);
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        if (copy.value(it.key()) != it.value())
            throw refuse(QStringLiteral("מספרי המסמך %1 שונים").arg(it.key()));
}

} // namespace

CopyCount CopyLog(const QString &fromGiven, const QString &toGiven)
{
    const QString from = logLocation(fromGiven);
    if (!LogExists(from))
        throw Error(err::CannotFindFile, QStringLiteral("יומן המשלוחים %1 לא נמצא").arg(LogName(from)));
    RequireLog(from);
    const QString target = readyTarget(toGiven);
    db::Database source = db::Database::open(from);
    db::Database dest = db::Database::open(target);
    db::Transaction tx(dest);
    if (rowCount(dest, QStringLiteral("tDocs")) > 0)
        throw Error(err::DatabaseExists, QStringLiteral("יומן המשלוחים %1 כבר מכיל מסמכים; ההעתקה בוטלה והיומן לא שונה")
                                             .arg(LogName(target)));
    // Carriers a fresh log already read from the ERP give way to the
    // source's, which carry the ranges its documents were numbered from.
    dest.execute(QStringLiteral("Delete From tCarrier"));
    CopyCount n;
    n.carriers = copyTable(source, dest, QStringLiteral("tCarrier"), QStringLiteral("TrnspCode"));
    n.documents = copyTable(source, dest, QStringLiteral("tDocs"), QStringLiteral("DocID"));
    checkCopy(source, dest, n, target);
    tx.commit();
    return n;
}

} // namespace nv::localdb
