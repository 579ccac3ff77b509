#pragma once
// What the manifest and transfer-file builders share: the answer they give,
// the document selection they read, and the one pipeline that writes each
// file and lets it appear under its real name only once it is whole.

#include "common/Error.h"
#include "localdb/Queries.h"
#include "platform/LocalDb.h"
#include "dispatch/RowBytes.h"
#include "platform/TextFile.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace nv::dispatch {

// The fill of the progress bar, 0 to 1; the caller scales it to its frame.
using Progress = std::function<void(double)>;

// One document the build put into its file. DocID is the row key; the type
// and reference are what the clerk knows the document by.
struct DocKey {
    qint32 docId = 0;
    qint16 wizFileId = 0;
    std::optional<qint32> reference1;
    bool operator==(const DocKey &) const = default;
};

enum class Outcome {
    Written, // the whole file is in place under its name
    Empty,   // no document selected: no file
    Stopped, // the clerk stopped the build: no file
    Failed,  // `error` says why: no file
};

struct BuildResult {
    Outcome outcome = Outcome::Failed;
    // Document rows (HTML), data lines (CSV) or document records (transfer
    // file) in the file; 0 unless Written.
    qint32 count = 0;
    // The documents in the file, in file order; empty unless Written.
    QList<DocKey> docs;
    std::optional<Error> error;

    bool complete() const { return outcome == Outcome::Written; }
};

// The rows BuildSQLForFile selects, in its order, with their row keys in
// front. One query serves both, so the keys are exactly the rows written even
// when the log changes while a build runs.
// `columns` narrows the select list to the fields a builder writes (each
// one of BuildSQLForFile's); empty keeps them all. Reading a large day's
// rows costs in proportion to the fields read.
QString FileSelectionSQL(qint16 trnspCode, const localdb::FileFilter &filter, const QStringList &columns = {});

// A reference bound that is no whole number would reach the SQL as text;
// refused here with the panel's own complaint.
void CheckFilter(const localdb::FileFilter &filter);

// One field of the current row: as the log stores it, for the forms a
// builder writes straight from the stored bytes, and as the value a record
// set would read (`value()`) for whatever those forms leave aside. Each
// accessor answers only for the stored form its field type normally holds.
class Field {
public:
    Field(const db::RowReader &rows, int column, const db::ColumnInfo &info)
        : rows_(rows), column_(column), type_(info.hasType ? int(info.type) : 0), s_(rows.stored(column))
    {
    }
    bool isNull() const { return s_.stored == db::StoredField::Class::Null; }
    // A Long or Integer field holding a whole number.
    bool whole(qint64 &n) const;
    // A Double field holding a number.
    bool number(double &x) const;
    // A Text field holding text.
    bool text(Utf8 &t) const;
    // A Boolean field holding a number.
    bool flag(bool &b) const;
    // A Date field holding its stored form ("yyyy-mm-dd[ hh:mm:ss]") of a real day.
    bool day(QDate &d) const;
    QVariant value() const { return rows_.value(column_); }

private:
    bool typed(db::FieldType t) const { return type_ == int(t); }
    const db::RowReader &rows_;
    int column_;
    int type_; // the field's db::FieldType; 0 for an expression
    db::StoredField s_;
};

// The current row of the selection, its fields found by name with each
// name looked up once per build: looking a name up again on every row of a
// large file costs more than reading the row.
class Row {
public:
    explicit Row(const db::RowReader &rows) : rows_(rows) {}
    Field field(const char *name) const;
    QVariant operator[](const char *name) const { return field(name).value(); }

private:
    const db::RowReader &rows_;
    mutable std::vector<std::pair<const char *, int>> index_;
    mutable std::vector<db::ColumnInfo> columns_;
    mutable size_t next_ = 0;
};

DocKey KeyOf(const Row &r);

// What one end-of-day file is made of. The pipeline (BuildFile) opens the
// log, selects the carrier's documents, stops at an empty selection, stages
// the file under a passing name, writes the header, every row (with the
// progress and the stop request every fifth row written) and the footer,
// and puts the file in place once it is whole. A builder supplies the bytes;
// an error it raises on a row ends the build with no file.
class FileBuilder {
public:
    virtual ~FileBuilder() = default;
    // The fields of tDocs the builder reads.
    virtual QStringList columns() const = 0;
    // The file's first bytes. A builder whose header carries totals of the
    // rows (the transfer file) answers true to headerHasTotals(): its
    // header is asked for again once every row and the footer are written,
    // and those bytes, of the same length, replace the first ones before
    // the file is put in place. The rows are read once either way.
    virtual bool headerHasTotals() const { return false; }
    virtual void header(RowBytes &out) = 0;
    // The current document's bytes; false when the builder writes nothing
    // for it (it is then not among the file's documents).
    virtual bool row(RowBytes &out, const Row &r) = 0;
    virtual void footer(RowBytes &out, qint32 rows) = 0;
};

// What the clerk's panel gives a long build: the progress bar, the chance
// for pending events to run, and the stop button. Each may be empty.
struct BuildSteps {
    Progress progress;
    std::function<void()> letEventsRun;
    std::function<bool()> stopRequested;
};

BuildResult BuildFile(const QString &target, const QString &dbFile, qint16 trnspCode, const localdb::FileFilter &filter,
                      FileBuilder &builder, const BuildSteps &steps = {});

} // namespace nv::dispatch
