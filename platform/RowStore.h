#pragma once
// The engine's side of a record set (LocalRecordset.h): the rows were read
// whole when the set opened; what remains is writing exactly one row back
// by its identity, reading it again, and judging find criteria. Each engine
// gives its own; the walking, the edit buffer and the errors stay shared.

#include "platform/LocalRecordset.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace nv::db::detail {

struct StoredRow {
    qint64 rowid = 0; // the row's identity in its table
    QList<QVariant> values; // stored form (SqliteValues.h)
};

class RowStore {
public:
    virtual ~RowStore() = default;
    virtual bool isAutoIncrement(const QString &table, const QString &field) = 0;
    // The row read again; false when it is gone.
    virtual bool refetch(qint64 rowid, StoredRow *out) = 0;
    // False when no row has that identity any more. An engine that moves a
    // row when it is written leaves its new identity in *rowid.
    virtual bool updateRow(const QString &table, qint64 *rowid, const QStringList &fields, const QList<QVariant> &values) = 0;
    // The new row's identity.
    virtual qint64 insertRow(const QString &table, const QStringList &fields, const QList<QVariant> &values) = 0;
    virtual void deleteRow(const QString &table, qint64 rowid) = 0;
    // The first of rows[from..] that meets the Jet criteria over the set's
    // columns; -1 when none does.
    virtual int find(const std::vector<ColumnInfo> &columns, const std::vector<StoredRow> &rows, const QString &criteria,
                     qsizetype from) = 0;
};

// A record set as an engine opened it.
struct LoadedSet {
    std::unique_ptr<RowStore> store;
    std::vector<ColumnInfo> columns;
    std::vector<StoredRow> rows;
    QString table;
    bool updatable = false;
};

} // namespace nv::db::detail
