/*
 * Copies the ERP's shipping types (OSHP) into the local tCarrier table and lists them for a
 * picker. ReadTrnspSBO walks every ERP row and finds the local row by TrnspCode. It adds the row
 * with starting values when it is missing, or edits it otherwise, and then writes only the name,
 * so the ranges and mail details the clerk set stay. Failures are caught and shown there, while
 * CarrierListEntries lets them reach its caller.
 */
#include "sbo/CarrierImport.h"

#include "common/ClerkText.h"
#include "common/Titles.h"
#include "common/FieldHelpers.h"
#include "platform/ErpDb.h"
#include "platform/LocalDb.h"
#include "sbo/ImportRow.h"

namespace nv::sbo {

namespace {

// The trimmed name, or the code's text when the name is null or blank, so every carrier row gets
// some TrnspName.
QString carrierName(const erp::Recordset &src)
{
    const QString name = NullToTrimStr(src.value(QStringLiteral("TrnspName")));
    return name.isEmpty() ? FieldText(src.value(QStringLiteral("TrnspCode"))) : name;
}

// Used only for rows the scan adds; an existing carrier keeps its own ranges (10000 to 20000 when
// added here), file number and mail values.
void setStartingValues(db::Recordset &r, const QVariant &code)
{
    r.setValue(QStringLiteral("TrnspCode"), code);
    r.setValue(QStringLiteral("FromShipNum"), 10000);
    r.setValue(QStringLiteral("ToShipNum"), 20000);
    r.setValue(QStringLiteral("Email"), PlaceholderEmail);
    r.setValue(QStringLiteral("EmailSubject"), QStringLiteral("קובץ משלוחים"));
    r.setValue(QStringLiteral("EmailMessage"), QStringLiteral("רצב קובץ משלוחים מחברתנו"));
    r.setValue(QStringLiteral("OutFile"), QStringLiteral("c:\\"));
    r.setValue(QStringLiteral("FromFileNum"), 1);
}

} // namespace

qint16 ReadTrnspSBO(const QString &compPath, const QString &logPath, UiSeam &ui)
{
    try {
        db::Database local = db::Database::open(logPath);
        db::Recordset carriers = local.openRecordset(QStringLiteral("tCarrier"), db::RecordsetType::Dynaset);
        erp::Connection erpDb = erp::Connection::open(compPath, erp::Timeouts{60, 30});
        erp::Recordset src = erpDb.query(QStringLiteral("SELECT TrnspCode, TrnspName FROM OSHP"));
        src.moveFirst(); // an empty carrier table is a failure, as it always was
        if (!carriers.eof())
            carriers.moveFirst();
        for (; !src.eof(); src.moveNext()) {
            const QVariant code = src.value(QStringLiteral("TrnspCode"));
            // The criterion holds the code's text unquoted; a miss sets noMatch, which chooses
            // adding over editing.
            carriers.findFirst(QStringLiteral("TrnspCode = ") + FieldText(code));
            if (carriers.noMatch()) {
                carriers.addNew();
                setStartingValues(carriers, code);
            } else {
                carriers.edit();
            }
            // The second text names the carrier in the error raised when the name is longer than
            // the log's field allows.
            setImportedText(carriers, QStringLiteral("TrnspName"), carrierName(src),
                            QStringLiteral("משלח %1").arg(FieldText(code)));
            saveImportedRow(carriers);
        }
        src.close();
        erpDb.close();
        carriers.close();
        local.close();
        return -1;
    } catch (const Error &e) {
        ui.msgBox(clerkText(failure::ErpCarriers, e), mb::OKOnly | mb::Critical, title::Error);
        return 0;
    }
}

// There is no try here, so any ERP failure throws to the caller. Unnamed carriers are skipped, and
// each code goes through Field2Num and is narrowed to qint32.
QList<QPair<QString, qint32>> CarrierListEntries(const QString &compPath)
{
    erp::Recordset r = erp::openQuery(QStringLiteral("SELECT TrnspCode, TrnspName FROM OSHP") + QStringLiteral(" Order By TrnspCode"),
                                      compPath);
    QList<QPair<QString, qint32>> out;
    for (; !r.eof(); r.moveNext()) {
        const QString name = NullToTrimStr(r.value(QStringLiteral("TrnspName")));
        if (!name.isEmpty())
            out.append({name, static_cast<qint32>(Field2Num(r.value(QStringLiteral("TrnspCode"))))});
    }
    return out;
}

} // namespace nv::sbo
