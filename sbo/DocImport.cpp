/*
 * Reads one ERP document of a given type into tDocs, the shipping log, and finds the latest
 * document number. DocumentQuery builds a single SELECT on the type's header table (from
 * GetDocTypeInfo), with left joins to customer, carrier and contact, after requireSafeInput has
 * checked the values pasted into it. ReadStockSBO finds the log row by WizFileID and Reference1,
 * fills creation values only on a new row and refresh values on every read, and saves each row
 * inside its own transaction. Both public readers catch Error, show it and return 0.
 */
#include "sbo/DocImport.h"

#include "common/ClerkText.h"
#include "common/Titles.h"
#include "common/FieldHelpers.h"
#include "common/DateText.h"
#include "platform/ErpDb.h"
#include "platform/LocalDb.h"
#include "platform/Transaction.h"
#include "sbo/ImportRow.h"
#include "sbo/DocTypes.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>

namespace nv::sbo {

namespace {

QString headerTableOf(qint16 docType) { return GetDocTypeInfo(docType).HeaderTable; }

// A text the import writes only when there is something to write.
void setIfNotEmpty(db::Recordset &r, const char *field, const QString &value, const QString &document)
{
    // An empty ERP value leaves what the log already holds, so a blank source field does not wipe
    // a clerk's entry.
    if (!value.isEmpty())
        setImportedText(r, QString::fromLatin1(field), value, document);
}

QString documentLabel(qint16 docType, const QString &number)
{
    return QStringLiteral("מסמך %1 (%2)").arg(number, GetDocTypeInfo(docType).Name);
}

// The first text wins unless it is empty, so a ship address is taken over the bill address.
QString firstNotEmpty(const QString &a, const QString &b) { return a.isEmpty() ? b : a; }

// Parcels of a new row: the ERP's number when it is one, else a single parcel.
QVariant packsOf(const QVariant &v, const QString &document)
{
    // Null and non-numeric values (a tracking text, say) fall back to one parcel rather than
    // failing.
    if (IsNull(v))
        return 1;
    const QString text = v.toString();
    if (!IsNumeric(text))
        return 1;
    // The value is rounded before the range checks: "3" gives 3, "40000" throws Overflow and "0"
    // is refused.
    const double n = RoundHalfEven(text.trimmed().toDouble());
    // A value this large is no parcel count (a tracking number, say): the
    // document is not written and the clerk is told which value it was.
    if (n < -32768 || n > 32767)
        throw Error(err::Overflow, QStringLiteral("מספר החבילות שנקרא מה%1 הוא %2, גדול מדי; יש לבחור מקור אחר למספר החבילות")
                                       .arg(document, text.trimmed()));
    // Nor is none or fewer: such a document would get no label and throw
    // the transfer file's line count off.
    if (n < 1)
        throw Error(err::InvalidPropertyValue,
                    QStringLiteral("מספר החבילות שנקרא מה%1 הוא %2, ואינו מספר חיובי; יש לתקן אותו במסמך או לבחור מקור אחר למספר החבילות")
                        .arg(document, text.trimmed()));
    return int(n);
}

// A null or negative carrier code, such as -1, becomes the desk's default carrier.
QVariant carrierOf(const QVariant &v, qint16 fallback)
{
    if (IsNull(v))
        return int(fallback);
    const qint16 code = Field2Int(v);
    return int(code < 0 ? fallback : code);
}

// Runs only for a new row, so the clerk's later weight, pay type and print or send flags survive
// every refresh; parcels too are read from the ERP only here.
void setCreationValues(db::Recordset &r, const erp::Recordset &src, qint16 docType, const QString &document)
{
    r.setValue(QStringLiteral("WizFileID"), int(docType));
    r.setValue(QStringLiteral("Reference1"), src.value(QStringLiteral("DocNum")));
    r.setValue(QStringLiteral("RefDate"), QDate::currentDate());
    r.setValue(QStringLiteral("Weight"), 1);
    r.setValue(QStringLiteral("PayType"), QStringLiteral("P/P"));
    // "?" marks a free text the clerk has not filled yet; readers show it empty.
    r.setValue(QStringLiteral("CargoDetails"), QStringLiteral("?"));
    r.setValue(QStringLiteral("Remarks"), QStringLiteral("?"));
    r.setValue(QStringLiteral("Packs"), packsOf(src.value(QStringLiteral("Packs")), document));
    r.setValue(QStringLiteral("Plates"), false);
    r.setValue(QStringLiteral("OKPrint"), true);
    r.setValue(QStringLiteral("PrintDate"), QVariant());
    r.setValue(QStringLiteral("OKToSend"), false);
    r.setValue(QStringLiteral("WasSent"), false);
    r.setValue(QStringLiteral("SentDate"), QVariant());
}

// Runs on new and existing rows alike. Dates, carrier and total are always overwritten, null
// included, while text fields go through setIfNotEmpty and keep their old value when the ERP has
// none.
void setRefreshValues(db::Recordset &r, const erp::Recordset &src, qint16 defaultTrnspCode, const ImportSettings &s,
                      const QString &custNum, const QString &custName, const QString &document)
{
    auto text = [&](const char *f) { return NullToStr(src.value(QString::fromLatin1(f))); };
    // raw goes through FieldText and text through NullToStr; Ref1 and NumAtCard use raw.
    auto raw = [&](const char *f) { return FieldText(src.value(QString::fromLatin1(f))); };
    auto setIfNotEmpty = [&](const char *f, const QString &value) { sbo::setIfNotEmpty(r, f, value, document); };

    r.setValue(QStringLiteral("DocDate"), src.value(QStringLiteral("DocDate")));
    r.setValue(QStringLiteral("DueDate"), src.value(QStringLiteral("DocDueDate")));
    setIfNotEmpty("CustNum", custNum);
    setIfNotEmpty("CustName", custName);
    setIfNotEmpty("Reference2", raw("Ref1"));
    r.setValue(QStringLiteral("TrnspCode"), carrierOf(src.value(QStringLiteral("TrnspCode")), defaultTrnspCode));
    setIfNotEmpty("NumAtCard", raw("NumAtCard"));
    r.setValue(QStringLiteral("DocTotal"), src.value(QStringLiteral("DocTotal")));
    const QString address = firstNotEmpty(text("ShipAddress"), text("BillAddress"));
    setIfNotEmpty("Address1", CRToCRLF(address));
    setIfNotEmpty("Contact", text("CntctName"));
    setIfNotEmpty("Phone", firstNotEmpty(text("CntctTel1"), text("Phone1")));
    setIfNotEmpty("Mobile", firstNotEmpty(text("CntctMobile"), text("Cellular")));
    // CODRemark is in the result only when DocumentQuery selected Comments under that name, so
    // both places must test the same setting.
    if (s.codRemarkFromComments)
        setIfNotEmpty("CODRemark", text("CODRemark"));
    setIfNotEmpty("City", firstNotEmpty(text("MailCity"), text("City")));
}

// The values that reach the ERP's query text are checked first: a document
// number of digits only, a header column that is a plain name.
void requireSafeInput(const QString &docNum, const ImportSettings &s)
{
    RequireDocumentNumber(docNum);
    // Only entry 3 puts clerk-typed text into the query; the other entries use fixed column names.
    if (s.boxesFrom == 3 && !IsPlainColumnName(s.boxesField))
        throw Error(err::InvalidProcedureCall,
                    QStringLiteral("שם השדה בכותרת למספר החבילות אינו שם עמודה תקין: %1").arg(s.boxesField));
}

} // namespace

bool IsPlainColumnName(const QString &name)
{
    // A letter or underscore, then up to 127 letters, digits or underscores: "U_Boxes" passes,
    // while "Boxes;x" and "1Box" do not.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,127}$"));
    return re.match(name).hasMatch();
}

QString ParcelExpression(const QString &headerTable, const ImportSettings &s)
{
    // With entry 1 on table OINV the result is "OINV.StampNum"; any unlisted entry gives the
    // constant 1, one parcel per document.
    switch (s.boxesFrom) {
    case 1: return headerTable + QStringLiteral(".StampNum");
    case 2: return headerTable + QStringLiteral(".TrackNo");
    case 3: return headerTable + QLatin1Char('.') + s.boxesField;
    default: return QStringLiteral("1");
    }
}

QString DocumentQuery(qint16 docType, const QString &docNum, const ImportSettings &s)
{
    const QString t = headerTableOf(docType);
    QString q = QStringLiteral("SELECT ") + t + QStringLiteral(".DocEntry");
    for (const char *col : {"DocNum", "DocDate", "DocDueDate", "CardCode", "CardName", "Ref1", "TrnspCode", "NumAtCard", "DocTotal"})
        q += QStringLiteral(", ") + t + QLatin1Char('.') + QString::fromLatin1(col);
    q += QStringLiteral(", ") + t + QStringLiteral(".Address As BillAddress");
    q += QStringLiteral(", ") + t + QStringLiteral(".Address2 As ShipAddress");
    if (s.codRemarkFromComments)
        q += QStringLiteral(", ") + t + QStringLiteral(".Comments As CODRemark");
    q += QStringLiteral(", ") + ParcelExpression(t, s) + QStringLiteral(" AS Packs");
    q += QStringLiteral(", OCRD.City");
    q += QStringLiteral(", OCRD.MailCity");
    q += QStringLiteral(", OCRD.Phone1");
    q += QStringLiteral(", OCRD.Cellular");
    q += QStringLiteral(", OCPR.Name CntctName");
    q += QStringLiteral(", OCPR.Tel1 CntctTel1");
    q += QStringLiteral(", OCPR.Cellolar CntctMobile");
    // Left joins keep the document when it has no customer, carrier or contact; those columns then
    // come back null.
    q += QStringLiteral(" FROM ((") + t + QStringLiteral(" LEFT JOIN OCRD");
    q += QStringLiteral(" ON OCRD.CardCode = ") + t + QStringLiteral(".CardCode)");
    q += QStringLiteral(" LEFT JOIN OSHP ON OSHP.TrnspCode = ") + t + QStringLiteral(".TrnspCode)");
    q += QStringLiteral(" LEFT JOIN OCPR ON OCPR.CntctCode = ") + t + QStringLiteral(".CntctCode");
    // The number is pasted in unquoted; requireSafeInput has checked it before this query is
    // built.
    q += QStringLiteral(" WHERE ") + t + QStringLiteral(".DocNum = ") + docNum;
    // Only documents dated on or after the read-from date are read, the same bound that
    // LastNumberQuery uses.
    q += QStringLiteral(" AND ") + t + QStringLiteral(".DocDate >= ") + DateText2SQLText(s.readFromDate);
    return q;
}

// MAX over non-negative numbers dated from the read-from date; with no such document MAX gives
// null, which GetStockSBONum turns into 0.
QString LastNumberQuery(qint16 docType, const ImportSettings &s)
{
    const QString t = headerTableOf(docType);
    return QStringLiteral("SELECT MAX(") + t + QStringLiteral(".DocNum) AS MaxNum") + QStringLiteral(" FROM ") + t +
           QStringLiteral(" WHERE ") + t + QStringLiteral(".DocNum >= 0") + QStringLiteral(" AND ") + t +
           QStringLiteral(".DocDate >= ") + DateText2SQLText(s.readFromDate);
}

qint32 ReadStockSBO(const QString &compPath, const QString &logPath, qint16 docType, const QString &docNum,
                    qint16 defaultTrnspCode, const ImportSettings &s, UiSeam &ui,
                    const std::function<void(double)> &progress, bool *failed)
{
    // Cleared first, so a caller sees false both after success and when no document matched.
    if (failed)
        *failed = false;
    // The start at 0 is the only progress this function reports.
    if (progress)
        progress(0);
    qint32 lastKey = 0;
    try {
        // Runs inside the try, so a bad number or column is shown like any other failure and sets
        // `failed`.
        requireSafeInput(docNum, s);
        const QString number = docNum.trimmed();
        const QString sql = DocumentQuery(docType, number, s);
        db::Database local = db::Database::open(logPath);
        erp::Recordset src = erp::openQuery(sql, compPath);
        // With no rows it returns 0 and `failed` stays false, which is how callers tell not-found
        // from a failure.
        if (src.eof() && src.bof())
            return 0;
        const QString key = QStringLiteral("WizFileID = ") + QString::number(docType) + QStringLiteral(" And Reference1 = ") + number;
        const QString document = documentLabel(docType, number);
        for (; !src.eof(); src.moveNext()) {
            const QString custNum = NullToStr(src.value(QStringLiteral("CardCode")));
            const QString custName = NullToStr(src.value(QStringLiteral("CardName")));
            // The look-up and the insert are one write transaction: desks
            // reading the same document at the same moment store it once.
            // The ERP has answered already, so the lock is held only for
            // the log's own work.
            db::Transaction tx(local);
            db::Recordset docs = local.openRecordset(QStringLiteral("Select * From tDocs Where ") + key, db::RecordsetType::Dynaset);
            // eof means the log has no row for this type and number yet.
            if (docs.eof()) {
                docs.addNew();
                setCreationValues(docs, src, docType, document);
            } else {
                docs.edit();
            }
            setRefreshValues(docs, src, defaultTrnspCode, s, custNum, custName, document);
            // A duplicate-key failure is swallowed there and leaves the row unsaved; the
            // transaction is still committed.
            saveImportedRow(docs);
            docs.close();
            tx.commit();
            // Each pass overwrites lastKey, so the result is the DocEntry of the last row read.
            const double entry = RoundHalfEven(Field2Num(src.value(QStringLiteral("DocEntry"))));
            lastKey = static_cast<qint32>(entry);
        }
        return lastKey;
    } catch (const Error &e) {
        if (failed)
            *failed = true;
        ui.msgBox(clerkText(failure::ErpDocument, e), mb::OKOnly | mb::Critical, title::Error);
        return 0;
    }
}

qint32 GetStockSBONum(const QString &compPath, qint16 docType, const ImportSettings &s, UiSeam &ui)
{
    try {
        erp::Recordset r = erp::openQuery(LastNumberQuery(docType, s), compPath);
        if (r.eof())
            return 0;
        // No document dated from the read-from date: there is no last number,
        // which is an answer, not a failure.
        const QVariant max = r.value(QStringLiteral("MaxNum"));
        if (IsNull(max))
            return 0;
        const double n = RoundHalfEven(Field2Num(max));
        // Outside qint32's range the value throws Overflow, which is caught below and shown like
        // any other read failure.
        if (n < -2147483648.0 || n > 2147483647.0)
            throw Error(err::Overflow, QStringLiteral("Overflow"));
        return static_cast<qint32>(n);
    } catch (const Error &e) {
        ui.msgBox(clerkText(failure::ErpRead, e), mb::OKOnly | mb::Critical, title::Error);
        return 0;
    }
}

} // namespace nv::sbo
