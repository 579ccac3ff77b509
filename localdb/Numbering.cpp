#include "localdb/Numbering.h"

#include "common/FieldHelpers.h"
#include "common/Titles.h"
#include "localdb/LogFile.h"
#include "platform/LocalDb.h"
#include "platform/Transaction.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace nv::localdb {

namespace {

using db::Database;
using db::Recordset;
using db::RecordsetType;

QString documentCondition(const QString &ref1, qint16 docType)
{
    return QStringLiteral("tDocs.WizFileID = ") + QString::number(docType) + QStringLiteral(" And tDocs.Reference1 = ") +
           ref1.trimmed();
}

// The highest number issued to the documents `carrier` selects ("= 3",
// "Is Null"), start or end of span: two look-ups in the indexes the upgrade
// adds, where one query of both maxima would read every such document.
double highestWhere(Database &d, const QString &carrier)
{
    auto highestOf = [&](const char *field) {
        Recordset r = d.openRecordset(QStringLiteral("Select Max(%1) As MaxNum From tDocs Where TrnspCode %2")
                                          .arg(QLatin1String(field), carrier),
                                      RecordsetType::Snapshot);
        return r.eof() ? 0.0 : Field2Num(r.value(QStringLiteral("MaxNum")));
    };
    return std::max(highestOf("UPSNum"), highestOf("ToUPSNum"));
}

double highestOfCarrier(Database &d, const QString &carrier) { return highestWhere(d, QStringLiteral("= ") + carrier); }

// The next carrier code above `after` (the lowest with none) among the
// documents, one index look-up; Null after the last.
QVariant nextCarrier(Database &d, const QVariant &after)
{
    const QString above = IsNull(after) ? QString() : QStringLiteral(" Where TrnspCode > ") + NumText(after.toDouble());
    Recordset r = d.openRecordset(QStringLiteral("Select Min(TrnspCode) As Code From tDocs") + above, RecordsetType::Snapshot);
    return r.eof() ? QVariant() : r.value(QStringLiteral("Code"));
}

double highestOfAll(Database &d)
{
    Recordset r = d.openRecordset(QStringLiteral("Select Max(UPSNum) As MaxNum, Max(ToUPSNum) As ToMaxNum From tDocs"),
                                  RecordsetType::Snapshot);
    if (r.eof())
        return 0;
    return std::max(Field2Num(r.value(QStringLiteral("MaxNum"))), Field2Num(r.value(QStringLiteral("ToMaxNum"))));
}

// The highest number over all carriers: the highest of each carrier's own,
// walked carrier by carrier through the same indexes, so a log kept for
// years is not read whole.
double highestIssued(Database &d)
{
    double highest = highestWhere(d, QStringLiteral("Is Null"));
    for (QVariant code = nextCarrier(d, {}); !IsNull(code); code = nextCarrier(d, code)) {
        // A code that is no number (written into the file by hand) cannot
        // be walked past; the one query over the whole table still answers.
        if (code.typeId() != QMetaType::Int && code.typeId() != QMetaType::LongLong)
            return highestOfAll(d);
        highest = std::max(highest, highestOfCarrier(d, NumText(code.toDouble())));
    }
    return highest;
}

// The span a document's labels and transfer records use: one number per
// parcel, so the next document starts above the last parcel's number. A
// pallet carries its parcels' numbers too.
double parcelSpan(const QVariant &packs)
{
    const double n = RoundHalfEven(Field2Num(packs));
    return n < 1 ? 1 : n;
}

// A range that starts nowhere (empty, 0, below 0, a fraction) would hand
// out "0-01" or negative codes that a carrier's depot cannot scan, and mark
// the document ready with them.
void requireRangeStart(double first, qint16 carrier, const QString &name, const QString &ref1)
{
    if (first >= 1 && first == std::floor(first))
        return;
    throw Error(err::InvalidPropertyValue,
                QStringLiteral("למשלח %1 (קוד %2) לא הוגדר טווח מספרי שטרות מטען: המספר ההתחלתי \"%3\" אינו מספר שלם חיובי. "
                               "יש להגדיר אותו בעמודה \"ממספר משלוח\" ב\"הגדרות משלחים\". למסמך %4 לא ניתן מספר שטר מטען.")
                    .arg(name.isEmpty() ? QString::number(carrier) : name)
                    .arg(carrier)
                    .arg(NumText(first), ref1.trimmed()));
}

} // namespace

qint16 GetDefaultCarrier(const QString &logPath, UiSeam &ui)
{
    if (!LogExists(logPath))
        return 0;
    Database d = Database::open(logPath);
    Recordset r = d.openRecordset(QStringLiteral("Select TrnspCode From tCarrier Where IsDefault"), RecordsetType::Snapshot);
    if (r.eof()) {
        ui.msgBox(QStringLiteral("לא הוגדר משלח ברירת מחדל"), mb::OKOnly | mb::Critical, title::Fault);
        return -1;
    }
    return Field2Int(r.value(QStringLiteral("TrnspCode")));
}

bool HasDocument(const QString &logPath, const QString &ref1, qint16 docType)
{
    if (!LogExists(logPath))
        return false;
    RequireDocumentNumber(ref1);
    Database d = Database::open(logPath);
    return !d.openRecordset(QStringLiteral("Select DocID From tDocs Where ") + documentCondition(ref1, docType),
                            RecordsetType::Snapshot)
                .eof();
}

void UpdateShipNum(const QString &logPath, const QString &ref1, qint16 docType, UiSeam &ui)
{
    if (!LogExists(logPath))
        return;
    RequireDocumentNumber(ref1);
    const QString w = documentCondition(ref1, docType);
    Database d = Database::open(logPath);

    qint16 carrier = 0;
    {
        Recordset doc = d.openRecordset(QStringLiteral("Select TrnspCode From tDocs Where ") + w, RecordsetType::Snapshot);
        if (doc.eof())
            return; // not in the log
        carrier = Field2Int(doc.value(QStringLiteral("TrnspCode")));
    }
    const bool fromDefault = carrier < 1;
    if (fromDefault) {
        carrier = GetDefaultCarrier(logPath, ui); // asks before the write lock is taken
        if (carrier < 0)
            return;
    }

    // Reading the highest number and writing the new one happen under one
    // write lock, so two desks on one log never issue the same number.
    db::Transaction tx(d);
    const QString c = QString::number(carrier);
    double first = 0;
    QString carrierName;
    {
        Recordset range = d.openRecordset(QStringLiteral("Select FromShipNum, TrnspName From tCarrier Where TrnspCode = ") + c,
                                          RecordsetType::Snapshot);
        if (range.eof())
            return; // unknown carrier
        first = Field2Num(range.value(QStringLiteral("FromShipNum")));
        carrierName = NullToStr(range.value(QStringLiteral("TrnspName")));
    }
    const double highest = highestOfCarrier(d, c);
    const double next = highest == 0 ? first : highest + 1;

    Recordset row = d.openRecordset(QStringLiteral("Select * From tDocs Where ") + w, RecordsetType::Dynaset);
    if (row.eof())
        return;
    if (Field2Num(row.value(QStringLiteral("UPSNum"))) != 0)
        return; // printing again never renumbers
    requireRangeStart(first, carrier, carrierName, ref1);
    row.edit();
    row.setValue(QStringLiteral("UPSNum"), next);
    row.setValue(QStringLiteral("UPSCode"), NumText(next) + QStringLiteral("-01"));
    row.setValue(QStringLiteral("ToUPSNum"), next + parcelSpan(row.value(QStringLiteral("Packs"))) - 1);
    row.setValue(QStringLiteral("PrintDate"), QDateTime::currentDateTime());
    row.setValue(QStringLiteral("OKToSend"), true);
    // A number from the default carrier's range belongs to that carrier;
    // left on carrier 0 it would be invisible to the range's next maximum
    // and issued again.
    if (fromDefault)
        row.setValue(QStringLiteral("TrnspCode"), carrier);
    row.update();
    row.close();
    tx.commit();
}

double GetNewShipNum(const QString &logPath, double fromUPSNum)
{
    if (!LogExists(logPath))
        return 0;
    Database d = Database::open(logPath);
    const double highest = highestIssued(d);
    return highest != 0 ? highest + 1 : fromUPSNum;
}

QString BuildInvFileName(const QString &invNum)
{
    const double n = RoundHalfEven(Val(invNum));
    QString digits = NumText(std::fabs(n));
    if (digits.size() < 7)
        digits = QString(7 - digits.size(), QLatin1Char('0')) + digits;
    return (n < 0 ? QStringLiteral("-") : QString()) + digits + QStringLiteral(".txt");
}

qint32 GetNewFileNum(const QString &logPath, const QString &fromFileNum, qint16 trnspCode)
{
    if (!LogExists(logPath))
        return 0;
    double start = 1;
    if (IsNumeric(fromFileNum)) {
        start = RoundHalfEven(fromFileNum.trimmed().toDouble());
        if (start < std::numeric_limits<qint32>::min() || start > std::numeric_limits<qint32>::max())
            throw Error(err::Overflow, QStringLiteral("Overflow"));
    }
    Database d = Database::open(logPath);
    Recordset r = d.openRecordset(QStringLiteral("Select Max(FileNum) As MaxNum From tDocs Where TrnspCode = ") +
                                      QString::number(trnspCode),
                                  RecordsetType::Snapshot);
    double result = start;
    if (!r.eof()) {
        const double highest = Field2Num(r.value(QStringLiteral("MaxNum")));
        if (highest != 0)
            result = highest + 1;
    }
    if (result > std::numeric_limits<qint32>::max())
        throw Error(err::Overflow, QStringLiteral("Overflow"));
    return static_cast<qint32>(result);
}

void MarkDocumentsSent(const QString &logPath, qint32 fileNum, qint16 trnspCode, const FileFilter &filter)
{
    if (!LogExists(logPath))
        return;
    const QDate today = QDate::currentDate();
    Database d = Database::open(logPath);
    // All of the file's documents are marked, or none.
    db::Transaction tx(d);
    Recordset r = d.openRecordset(QStringLiteral("SELECT tDocs.WasSent, tDocs.SentDate, tDocs.FileNum") +
                                      QStringLiteral(" FROM tDocs") + BuildSQLWHEREForFile(true, trnspCode, filter),
                                  RecordsetType::Dynaset);
    for (; !r.eof(); r.moveNext()) {
        r.edit();
        r.setValue(QStringLiteral("WasSent"), true);
        r.setValue(QStringLiteral("SentDate"), today);
        r.setValue(QStringLiteral("FileNum"), fileNum);
        r.update();
    }
    r.close();
    tx.commit();
}

} // namespace nv::localdb
