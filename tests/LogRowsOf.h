#pragma once
// Rows into and out of a shipping log: many new rows in one transaction, the
// fields of a row set by name, every row a query selects.

#include "platform/LocalDb.h"

#include <QVariantMap>
#include <functional>

namespace nv::test {

// Each named field of the row being edited; an invalid QVariant stores Null.
inline void setFields(db::Recordset &r, const QVariantMap &fields)
{
    for (auto it = fields.begin(); it != fields.end(); ++it)
        r.setValue(it.key(), it.value());
}

// `count` new rows of `table` in one transaction; row i holds `fields(i)`.
inline void addRows(const QString &log, const QString &table, int count, const std::function<QVariantMap(int)> &fields)
{
    db::Database d = db::Database::open(log);
    d.beginTrans();
    db::Recordset r = d.openRecordset(table);
    for (int i = 0; i < count; ++i) {
        r.addNew();
        setFields(r, fields(i));
        r.update();
    }
    r.close();
    d.commitTrans();
}

// `each` called on every row `sql` selects, in its order.
inline void eachRow(const QString &log, const QString &sql, const std::function<void(const db::Recordset &)> &each)
{
    db::Database d = db::Database::open(log);
    for (db::Recordset r = d.openRecordset(sql, db::RecordsetType::Snapshot); !r.eof(); r.moveNext())
        each(r);
}

// What a carrier needs to dispatch: file numbers from 7, its folder, a
// supplier code of its own (carriers sharing a folder would otherwise share
// a file name), and the address, subject and text of its mail.
inline QVariantMap dispatchingCarrier(int code, const QString &folder, const QVariant &email)
{
    return {{QStringLiteral("FromFileNum"), 7},
            {QStringLiteral("OutFile"), folder},
            {QStringLiteral("SuppCode"), QStringLiteral("S%1").arg(code)},
            {QStringLiteral("Email"), email},
            {QStringLiteral("EmailSubject"), QStringLiteral("קובץ משלוחים")},
            {QStringLiteral("EmailMessage"), QStringLiteral("רצב קובץ משלוחים מחברתנו")}};
}

} // namespace nv::test
