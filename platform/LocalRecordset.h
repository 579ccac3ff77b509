#pragma once
// The record set of the local file engine (LocalDb.h): one query's rows,
// read whole when it opens, walked, edited and searched as the desk's code
// asks of a DAO record set.

#include "common/Error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace nv::db {

namespace sqlite {
struct Connection;
}
namespace detail {
struct LoadedSet;
}

enum class FieldType { Boolean = 1, Integer = 3, Long = 4, Double = 7, Date = 8, Text = 10 };

enum class RecordsetType { Dynaset = 2, Snapshot = 4 };

class Database;

struct ColumnInfo {
    QString name;        // as the query names it (alias or field name)
    QString baseTable;   // empty for expressions
    QString baseField;   // empty for expressions
    FieldType type = FieldType::Text;
    int size = 0;
    bool hasType = false; // false for expressions read by stored class
};

class Recordset {
public:
    Recordset();
    Recordset(Recordset &&) noexcept;
    Recordset &operator=(Recordset &&) noexcept;
    ~Recordset();

    bool eof() const;
    bool bof() const;
    void moveFirst();
    void moveNext();
    void movePrevious();
    void moveLast();
    int recordCount() const;
    int absolutePosition() const; // -1 at EOF/BOF
    void setAbsolutePosition(int row);

    int fieldCount() const;
    QStringList fieldNames() const;
    ColumnInfo column(int index) const;
    int fieldIndex(const QString &name) const; // case-insensitive; -1 when absent
    QVariant value(const QString &name) const; // 3265 for an unknown name, 3021 with no current row
    QVariant value(int index) const;

    bool updatable() const;
    void edit();
    void addNew();
    void setValue(const QString &name, const QVariant &value);
    void update();
    void cancelUpdate();
    void remove();
    enum class EditMode { None, Edit, Add };
    EditMode editMode() const;

    void findFirst(const QString &criteria);
    void findNext(const QString &criteria);
    bool noMatch() const;

    void close();
    bool isOpen() const;

    struct Impl;

private:
    friend class Database;
    explicit Recordset(std::unique_ptr<Impl> impl);
    static Recordset open(std::shared_ptr<sqlite::Connection> conn, const QString &source,
                          RecordsetType type);
    // A set an engine has read (RowStore.h).
    static Recordset fromLoaded(detail::LoadedSet set);
    std::unique_ptr<Impl> d;
};

} // namespace nv::db
