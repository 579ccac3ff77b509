#pragma once
// Both imports save their rows the same way: a duplicate in a unique index
// is passed over (the row is left unsaved and the import goes on); any other
// failure ends the import. An ERP text that the log's field cannot hold is
// refused before anything is saved, naming the field and the row.

#include "platform/LocalDb.h"

namespace nv::sbo {

inline void saveImportedRow(db::Recordset &r)
{
    try {
        r.update();
    } catch (const Error &e) {
        if (e.number() != err::DuplicateKey)
            throw;
        r.cancelUpdate();
    }
}

// Sets the text field `field` of the row being edited; `whose` names the
// row for the clerk ("מסמך 1234 (חשבונית מס)").
inline void setImportedText(db::Recordset &r, const QString &field, const QString &value, const QString &whose)
{
    const int i = r.fieldIndex(field);
    if (i >= 0) {
        const db::ColumnInfo c = r.column(i);
        if (c.type == db::FieldType::Text && c.size > 0 && value.size() > c.size)
            throw Error(err::FieldTooSmall,
                        QStringLiteral("הערך של השדה %1 ב%2 ארוך מדי ליומן המשלוחים: %3 תווים, והשדה מקבל עד %4. "
                                       "יש לקצר אותו ב-SBO; דבר לא נשמר עבורו")
                            .arg(field, whose)
                            .arg(value.size())
                            .arg(c.size));
    }
    r.setValue(field, value);
}

} // namespace nv::sbo
