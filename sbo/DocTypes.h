#pragma once
// The kinds of ERP document the desk reads, keyed by the type code stored in
// tDocs.WizFileID and carried as the item data of the document-type list.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace nv::sbo {

struct DocTypeInfo {
    QString Name;
    double Factor = 1.0;
    QChar Sign = QLatin1Char('+');
    QString HeaderTable;
    QString LinesTable;
    qint16 ObjType = 13;
};

// An unknown code describes itself as "לא מזוהה" and reads from the invoices.
DocTypeInfo GetDocTypeInfo(qint16 code);

// The entries of cmbDocType, in list order: (text, type code).
QList<QPair<QString, qint16>> DocTypeListEntries();

} // namespace nv::sbo
