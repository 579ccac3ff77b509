#include "dispatch/FileBuild.h"

#include "common/FieldHelpers.h"
#include "platform/FileSystem.h"
#include "platform/PartFile.h"

#include <cstring>
#include <exception>

namespace nv::dispatch {

QString FileSelectionSQL(qint16 trnspCode, const localdb::FileFilter &filter, const QStringList &columns)
{
    const QString base = localdb::BuildSQLForFile(trnspCode, filter);
    const QString head = QStringLiteral("SELECT ");
    const QString from = QStringLiteral(" FROM tDocs");
    const QString order = QStringLiteral(" ORDER BY tDocs.Reference1");
    // Built on the manifest query itself so the two selections cannot drift
    // apart; a change of its shape must be noticed here, not guessed around.
    const qsizetype cut = base.indexOf(from);
    if (!base.startsWith(head) || !base.endsWith(order) || cut < 0)
        throw Error(err::InternalError, QStringLiteral("unexpected form of the file query: %1").arg(base));
    QString list = base.mid(head.size(), cut - head.size());
    if (!columns.isEmpty()) {
        const QStringList known = list.split(QStringLiteral(", "));
        QStringList wanted;
        for (const QString &c : columns) {
            wanted << QStringLiteral("tDocs.") + c;
            if (!known.contains(wanted.last()))
                throw Error(err::InternalError, QStringLiteral("%1 is not among the file query's fields").arg(c));
        }
        list = wanted.join(QStringLiteral(", "));
    }
    // DocID breaks ties between documents of different types that share a
    // reference, so a file always lists them in the same order.
    return head + QStringLiteral("tDocs.DocID, tDocs.WizFileID, ") + list + base.mid(cut) + QStringLiteral(", tDocs.DocID");
}

void CheckFilter(const localdb::FileFilter &filter)
{
    const QString problem = localdb::RefRangeProblem(filter);
    if (!problem.isEmpty())
        throw Error(err::InvalidProcedureCall, problem);
}

QVariant Row::operator[](const char *name) const
{
    // Callers pass literals, so the same name nearly always comes at the
    // same address; the text is compared only when that fails.
    for (const auto &[known, column] : index_)
        if (known == name)
            return set_.value(column);
    for (const auto &[known, column] : index_)
        if (std::strcmp(known, name) == 0)
            return set_.value(column);
    const int column = set_.fieldIndex(QString::fromLatin1(name));
    if (column < 0)
        return set_.value(QString::fromLatin1(name)); // the engine's own "not found"
    index_.emplace_back(name, column);
    return set_.value(column);
}

DocKey KeyOf(const Row &r)
{
    DocKey k;
    k.docId = r["DocID"].toInt();
    k.wizFileId = static_cast<qint16>(r["WizFileID"].toInt());
    const QVariant ref = r["Reference1"];
    if (!IsNull(ref))
        k.reference1 = ref.toInt();
    return k;
}

namespace {

// Runs a build body and turns what it ends with into a BuildResult. A build
// that began and did not end Written leaves no file under `target`: an older
// one would otherwise pass for this build's output with whoever checks for
// the file. An empty selection touches no file at all.
BuildResult runBuild(const QString &target, const std::function<BuildResult()> &body)
{
    BuildResult r;
    try {
        r = body();
    } catch (const Error &e) {
        r = BuildResult{};
        r.error = e;
    } catch (const std::exception &e) {
        r = BuildResult{};
        r.error = Error(err::InternalError, QString::fromLocal8Bit(e.what()));
    }
    if (r.outcome == Outcome::Written)
        return r;
    r.count = 0;
    r.docs.clear();
    // With nothing selected the build never began: a file of that name is
    // someone else's to keep (the dispatch's, in a carrier's pick-up folder).
    if (r.outcome == Outcome::Empty)
        return r;
    try {
        fs::deleteFile(target);
    } catch (const Error &e) {
        if (!r.error) {
            r.outcome = Outcome::Failed;
            r.error = e;
        }
    }
    return r;
}


// The file's bytes go to the disk in large pieces, not row by row.
constexpr qsizetype WriteAt = 1 << 16;

void reportProgress(const BuildSteps &steps, double fraction)
{
    if (steps.progress)
        steps.progress(fraction);
}

// Every fifth row written: the progress moves, pending events run, and a
// stop request is seen. True when the clerk asked to stop.
bool fifthRow(const BuildSteps &steps, qint32 written, const db::Recordset &set)
{
    if (written % 5 != 0)
        return false;
    if (steps.progress)
        steps.progress(double(written) / set.recordCount());
    if (steps.letEventsRun)
        steps.letEventsRun();
    return steps.stopRequested && steps.stopRequested();
}

BuildResult writeFile(const QString &target, const QString &dbFile, qint16 trnspCode, const localdb::FileFilter &filter,
                      FileBuilder &builder, const BuildSteps &steps)
{
    CheckFilter(filter);
    BuildResult res;
    db::Database d = db::Database::open(dbFile);
    db::Recordset set =
        d.openRecordset(FileSelectionSQL(trnspCode, filter, builder.columns()), db::RecordsetType::Snapshot);
    const Row r(set);
    if (set.eof()) {
        res.outcome = Outcome::Empty;
        return res;
    }
    builder.survey(set, r);

    fs::PartFile file = fs::PartFile::beside(target);
    file.create();
    RowBytes out;
    builder.header(out);
    qint32 written = 0;
    for (set.moveFirst(); !set.eof(); set.moveNext()) {
        if (builder.row(out, r)) {
            ++written;
            res.docs << KeyOf(r);
        }
        if (out.bytes().size() >= WriteAt) {
            file.write(out.bytes());
            out.clear();
        }
        if (fifthRow(steps, written, set)) {
            res.outcome = Outcome::Stopped;
            return res;
        }
    }
    set.close();
    d.close();
    builder.footer(out, written);
    file.write(out.bytes());
    // On the disk before its documents can be marked as sent.
    file.commit(target);
    res.outcome = Outcome::Written;
    res.count = written;
    return res;
}

} // namespace

void FileBuilder::survey(db::Recordset &, const Row &) {}

BuildResult BuildFile(const QString &target, const QString &dbFile, qint16 trnspCode, const localdb::FileFilter &filter,
                      FileBuilder &builder, const BuildSteps &steps)
{
    reportProgress(steps, 0);
    BuildResult result = runBuild(target, [&] { return writeFile(target, dbFile, trnspCode, filter, builder, steps); });
    reportProgress(steps, 0);
    return result;
}

} // namespace nv::dispatch
