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

// The current row of a record set, its fields read by name with each name
// looked up once per build: looking a name up again on every row of a large
// file costs more than reading the row.
class Row {
public:
    explicit Row(const db::Recordset &set) : set_(set) {}
    QVariant operator[](const char *name) const;

private:
    const db::Recordset &set_;
    mutable std::vector<std::pair<const char *, int>> index_;
};

DocKey KeyOf(const Row &r);

// What one end-of-day file is made of. The pipeline (BuildFile) opens the
// log, selects the carrier's documents, stops at an empty selection, stages
// the file under a passing name, writes the header, every row (with the
// progress and the stop request every fifth row written) and the footer,
// and puts the file in place once it is whole. A builder supplies the bytes.
class FileBuilder {
public:
    virtual ~FileBuilder() = default;
    // The fields of tDocs the builder reads.
    virtual QStringList columns() const = 0;
    // Over the whole selection before the file exists; a builder that must
    // know its totals up front (the transfer file) counts them here, and a
    // document it cannot write fails the build with no file begun.
    virtual void survey(db::Recordset &set, const Row &r);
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
