#pragma once
// What the manifest and transfer-file builders share: the answer they give,
// the document selection they read, and the file that only appears under its
// real name once it is whole.

#include "common/Error.h"
#include "localdb/Queries.h"
#include "platform/LocalDb.h"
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
QString FileSelectionSQL(qint16 trnspCode, const localdb::FileFilter &filter);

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

// Writes beside the target under a scratch name; commit() puts the file in
// place, replacing an older one. Without a commit the scratch file goes
// away, so a stopped or failed build never leaves a file that looks whole.
class StagedFile {
public:
    explicit StagedFile(const QString &target);
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;
    ~StagedFile();

    // Text gathered and converted in large pieces: one conversion per row
    // would cost more than building the row.
    void write(const QString &text);
    void writeLine(const QString &line);
    void commit();

private:
    void flush();
    QString target_;
    QString scratch_;
    TextWriter writer_;
    QString pending_;
    bool committed_ = false;
};

// Runs a build body and turns what it ends with into a BuildResult. A build
// that began and did not end Written leaves no file under `target`: an older
// one would otherwise pass for this build's output with whoever checks for
// the file. An empty selection touches no file at all.
BuildResult RunBuild(const QString &target, const std::function<BuildResult()> &body);

} // namespace nv::dispatch
