#pragma once
// The desk's query texts as carriers' stored selections and older logs have
// them: checked byte for byte against the builders, and run on a log with
// the real schema.

#include <QString>

namespace nv::test {

// The label query of any document (BuildSQL with no type and no reference).
inline const QString LabelQuery = QStringLiteral(
    "SELECT tDocs.Reference1, tDocs.RefDate, tDocs.Reference2, tDocs.CustNum"
    ", tDocs.CustName, tDocs.Phone, tDocs.Mobile, tDocs.Contact"
    ", tDocs.Address1, tDocs.Address2, tDocs.Zip, tDocs.UPSNum, tDocs.UPSCode"
    ", tDocs.ToUPSNum, tDocs.Weight, tDocs.PayType, tDocs.CargoDetails"
    ", tDocs.Remarks, tDocs.Packs, tDocs.Plates"
    ", tDocs.OKPrint, tDocs.PrintDate, tDocs.NumAtCard"
    ", tDocs.CODType, tDocs.CODDate"
    ", tDocs.CODValue, tDocs.CODRemark"
    ", tCarrier.TrnspName"
    " FROM tDocs LEFT JOIN tCarrier"
    " ON tCarrier.TrnspCode = tDocs.TrnspCode"
    " WHERE tDocs.WizFileID >= 0");

// The transfer file's columns, before its WHERE clause.
inline const QString FileQueryHead = QStringLiteral(
    "SELECT tDocs.Reference1, tDocs.RefDate, tDocs.Reference2, tDocs.CustNum"
    ", tDocs.CustName, tDocs.Phone, tDocs.Mobile, tDocs.Contact"
    ", tDocs.Address1, tDocs.Address2, tDocs.Zip, tDocs.UPSNum, tDocs.UPSCode"
    ", tDocs.ToUPSNum, tDocs.Weight, tDocs.PayType, tDocs.CargoDetails, tDocs.City"
    ", tDocs.Remarks, tDocs.Packs, tDocs.OKPrint, tDocs.PrintDate, tDocs.SentDate"
    ", tDocs.CODValue, tDocs.CODRemark, tDocs.CODDate, tDocs.Plates"
    " FROM tDocs");

// The transfer selection of carrier 3 with every condition: ready to send,
// not yet sent, references 100 to 200, dated in February 2006.
inline const QString FullFileWhere = QStringLiteral(
    " WHERE (1 > 0) And tDocs.TrnspCode = 3 And tDocs.OKToSend"
    " And (tDocs.WasSent Is Null Or Not tDocs.WasSent)"
    " And tDocs.Reference1 >= 100 And tDocs.Reference1 <= 200"
    " And tDocs.RefDate >= #02/01/2006# And tDocs.RefDate <= #02/28/2006#");

} // namespace nv::test
