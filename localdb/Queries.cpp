/*
 * Builds the query texts for the label print and the dispatch file. Both selections open with the
 * same document columns, then add their own. BuildSQLForFile takes its conditions from
 * BuildSQLWHEREForFile, with ready-to-send forced on. The reference bounds are pasted into the
 * text as typed, and RefRangeProblem is the check on them.
 */
#include "localdb/Queries.h"

#include "common/DateText.h"
#include "common/Dates.h"
#include "common/FieldHelpers.h"

#include <QRegularExpression>

namespace nv::localdb {

namespace {

// A null date, an invalid one, or one not after DayZero() adds no date bound.
bool afterDayZero(const QDate &d)
{
    return d.isValid() && d > DayZero();
}

// The label and the file selections open with the same document columns.
QString documentColumnsHead()
{
    QString s = QStringLiteral("SELECT tDocs.Reference1, tDocs.RefDate, tDocs.Reference2, tDocs.CustNum");
    s += QStringLiteral(", tDocs.CustName, tDocs.Phone, tDocs.Mobile, tDocs.Contact");
    s += QStringLiteral(", tDocs.Address1, tDocs.Address2, tDocs.Zip, tDocs.UPSNum, tDocs.UPSCode");
    return s;
}

} // namespace

// A docType of 0 or below selects every type, and an empty reference1 selects every number. The
// LEFT JOIN keeps documents whose carrier code has no tCarrier row; their TrnspName then comes
// back Null.
QString BuildSQL(const QString &reference1, qint16 docType)
{
    QString s = documentColumnsHead();
    s += QStringLiteral(", tDocs.ToUPSNum, tDocs.Weight, tDocs.PayType, tDocs.CargoDetails");
    s += QStringLiteral(", tDocs.Remarks, tDocs.Packs, tDocs.Plates");
    s += QStringLiteral(", tDocs.OKPrint, tDocs.PrintDate, tDocs.NumAtCard");
    s += QStringLiteral(", tDocs.CODType, tDocs.CODDate");
    s += QStringLiteral(", tDocs.CODValue, tDocs.CODRemark");
    s += QStringLiteral(", tCarrier.TrnspName");
    s += QStringLiteral(" FROM tDocs LEFT JOIN tCarrier");
    s += QStringLiteral(" ON tCarrier.TrnspCode = tDocs.TrnspCode");
    // The fixed condition lets each optional filter start with " And".
    s += QStringLiteral(" WHERE tDocs.WizFileID >= 0");
    if (docType > 0)
        s += QStringLiteral(" And tDocs.WizFileID = ") + QString::number(docType);
    if (!reference1.isEmpty())
        s += QStringLiteral(" And tDocs.Reference1 = ") + reference1;
    return s;
}

QString BuildSQLForFile(qint16 trnspCode, const FileFilter &filter)
{
    QString s = documentColumnsHead();
    s += QStringLiteral(", tDocs.ToUPSNum, tDocs.Weight, tDocs.PayType, tDocs.CargoDetails, tDocs.City");
    s += QStringLiteral(", tDocs.Remarks, tDocs.Packs, tDocs.OKPrint, tDocs.PrintDate, tDocs.SentDate");
    s += QStringLiteral(", tDocs.CODValue, tDocs.CODRemark, tDocs.CODDate, tDocs.Plates");
    s += QStringLiteral(" FROM tDocs");
    s += BuildSQLWHEREForFile(true, trnspCode, filter);
    s += QStringLiteral(" ORDER BY tDocs.Reference1");
    return s;
}

// The always-true "(1 > 0)" lets each filter start with " And"; with no filters set, every row is
// selected. A trnspCode of 0 or below leaves all carriers in.
QString BuildSQLWHEREForFile(bool okToSend, qint16 trnspCode, const FileFilter &filter)
{
    QString s = QStringLiteral(" WHERE (1 > 0)");
    if (trnspCode > 0)
        s += QStringLiteral(" And tDocs.TrnspCode = ") + QString::number(trnspCode);
    if (okToSend)
        s += QStringLiteral(" And tDocs.OKToSend");
    // WasSent Is Null is listed because a Null field matches neither WasSent nor Not WasSent.
    if (filter.onlyNotSent)
        s += QStringLiteral(" And (tDocs.WasSent Is Null Or Not tDocs.WasSent)");
    // Reference1 is a Long column, so a bare bound compares as a number: fromRef "100" gives " And
    // tDocs.Reference1 >= 100".
    if (!filter.fromRef.isEmpty())
        s += QStringLiteral(" And tDocs.Reference1 >= ") + filter.fromRef;
    if (!filter.toRef.isEmpty())
        s += QStringLiteral(" And tDocs.Reference1 <= ") + filter.toRef;
    if (afterDayZero(filter.fromDate))
        s += QStringLiteral(" And tDocs.RefDate >= ") + JetDateLiteral(filter.fromDate);
    if (afterDayZero(filter.toDate))
        s += QStringLiteral(" And tDocs.RefDate <= ") + JetDateLiteral(filter.toDate);
    return s;
}

QString RefRangeProblem(const FileFilter &filter)
{
    // The bound goes into the query as typed, so it may hold a whole number
    // with a sign and blanks around it, and nothing else.
    static const QRegularExpression whole(QStringLiteral("^[ \\t]*[+-]?[0-9]{1,18}[ \\t]*$"));
    // An empty bound passes (no limit). " -12 " passes; "12a", "1.5" and a 19-digit number fail.
    const auto bad = [](const QString &b) { return !b.isEmpty() && !whole.match(b).hasMatch(); };
    const bool fromBad = bad(filter.fromRef);
    const bool toBad = bad(filter.toRef);
    if (fromBad || toBad)
        return QStringLiteral("טווח האסמכתאות חייב להכיל מספרים שלמים בלבד");
    return QString();
}

} // namespace nv::localdb
