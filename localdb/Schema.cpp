/*
 * Describes the two tables of a new log file, the fields and indexes an upgrade adds, and where
 * the log lives for a folder. The creating code starts from the tables as first created. The
 * upgrade then adds IsDefault, City and the number indexes.
 */
#include "localdb/Schema.h"

#include "platform/LogLocation.h"

namespace nv::localdb {

using db::FieldDef;
using db::FieldType;

// "C:\ship" gives "C:\ship\nvship.ndb"; a server location is only trimmed of blanks.
QString logPathFor(const QString &folder)
{
    // A server holds the log itself; the location is the log.
    if (db::isServerLocation(folder))
        return folder.trimmed();
    return folder + QLatin1Char('\\') + LogFileName;
}

namespace {
// The size defaults to 0 for the types that have no length.
FieldDef f(const char *name, FieldType type, int size = 0)
{
    return FieldDef{QString::fromLatin1(name), type, size, false};
}
} // namespace

db::TableDef docsTableAsCreated()
{
    db::TableDef t;
    t.name = QStringLiteral("tDocs");
    FieldDef id = f("DocID", FieldType::Long);
    // DocID is the only field numbered by the database itself.
    id.autoIncrement = true;
    // Reference1 is a Long and TrnspCode an Integer. The query builders compare them with bare
    // numbers, and the carrier walk in Numbering expects integer codes.
    t.fields = {
        id,
        f("WizFileID", FieldType::Integer),
        f("Reference1", FieldType::Long),
        f("DocDate", FieldType::Date),
        f("DueDate", FieldType::Date),
        f("RefDate", FieldType::Date),
        f("Reference2", FieldType::Text, 20),
        f("CustNum", FieldType::Text, 15),
        f("CustName", FieldType::Text, 100),
        f("Address1", FieldType::Text, 254),
        f("Address2", FieldType::Text, 254),
        f("Zip", FieldType::Text, 10),
        f("Phone", FieldType::Text, 50),
        f("Mobile", FieldType::Text, 50),
        f("Contact", FieldType::Text, 50),
        f("TrnspCode", FieldType::Integer),
        f("NumAtCard", FieldType::Text, 20),
        f("DocTotal", FieldType::Double),
        f("UPSNum", FieldType::Double),
        f("UPSCode", FieldType::Text, 20),
        f("ToUPSNum", FieldType::Double),
        f("Weight", FieldType::Double),
        f("PayType", FieldType::Text, 20),
        f("CargoDetails", FieldType::Text, 200),
        f("Remarks", FieldType::Text, 200),
        f("Packs", FieldType::Integer),
        f("Plates", FieldType::Boolean),
        f("OKPrint", FieldType::Boolean),
        f("PrintDate", FieldType::Date),
        f("OKToSend", FieldType::Boolean),
        f("WasSent", FieldType::Boolean),
        f("SentDate", FieldType::Date),
        f("FileNum", FieldType::Long),
        f("CODType", FieldType::Boolean),
        f("CODDate", FieldType::Date),
        f("CODValue", FieldType::Double),
        f("CODRemark", FieldType::Text, 200),
    };
    return t;
}

db::TableDef carrierTableAsCreated()
{
    db::TableDef t;
    t.name = QStringLiteral("tCarrier");
    // FromShipNum is the first consignment number UpdateShipNum hands out while the carrier has
    // none. FromFileNum plays the same part for the file series.
    t.fields = {
        f("TrnspCode", FieldType::Integer),
        f("TrnspName", FieldType::Text, 50),
        f("FromShipNum", FieldType::Double),
        f("ToShipNum", FieldType::Double),
        f("Email", FieldType::Text, 50),
        f("EmailSubject", FieldType::Text, 50),
        f("EmailMessage", FieldType::Text, 50),
        f("OutFile", FieldType::Text, 150),
        f("FromFileNum", FieldType::Long),
        f("SuppCode", FieldType::Text, 20),
    };
    return t;
}

db::FieldDef carrierIsDefaultField() { return f("IsDefault", FieldType::Boolean); }
db::FieldDef docsCityField() { return f("City", FieldType::Text, 100); }

// One index pairs the carrier code with the first number of each span, the other with the last.
// These back the per-carrier Max(UPSNum) and Max(ToUPSNum) look-ups.
QList<db::IndexDef> docsNumberIndexes()
{
    return {
        {QStringLiteral("CarrierNumbers"), {QStringLiteral("TrnspCode"), QStringLiteral("UPSNum")}, false, false},
        {QStringLiteral("CarrierSpans"), {QStringLiteral("TrnspCode"), QStringLiteral("ToUPSNum")}, false, false},
    };
}

} // namespace nv::localdb
