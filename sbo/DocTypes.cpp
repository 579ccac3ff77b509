/*
 * Maps each document type code to its name, ERP header and lines tables and object type, and lists
 * the codes for the type picker.
 */
#include "sbo/DocTypes.h"

namespace nv::sbo {

DocTypeInfo GetDocTypeInfo(qint16 code)
{
    auto info = [](const char *name, char sign, const char *header, const char *lines, qint16 obj) {
        return DocTypeInfo{QString::fromUtf8(name), 1.0, QLatin1Char(sign), QString::fromLatin1(header),
                           QString::fromLatin1(lines), obj};
    };
    // Only type 15 carries the '-' sign, and every entry's factor is 1.0.
    switch (code) {
    case 1: return info("הזמנת לקוח", '+', "ORDR", "RDR1", 17);
    case 2: return info("הזמנת רכש", '+', "OPOR", "POR1", 22);
    case 8: return info("חשבונית מס", '+', "OINV", "INV1", 13);
    case 13: return info("תעודת משלוח", '+', "ODLN", "DLN1", 15);
    case 14: return info("החזרת רכש", '+', "ORPD", "RPD1", 21);
    case 15: return info("החזרה", '-', "ORDN", "RDN1", 16);
    default: return info("לא מזוהה", '+', "OINV", "INV1", 13);
    }
}

QList<QPair<QString, qint16>> DocTypeListEntries()
{
    QList<QPair<QString, qint16>> out;
    // The list order differs from code order: 8 comes first and 1 last.
    for (qint16 code : {8, 13, 14, 15, 2, 1})
        out.append({GetDocTypeInfo(code).Name, code});
    return out;
}

} // namespace nv::sbo
