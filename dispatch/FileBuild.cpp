#include "dispatch/FileBuild.h"

#include "platform/FileSystem.h"

#include <cstring>
#include <exception>

namespace nv::dispatch {

namespace {
constexpr int InternalError = 51;
}

QString FileSelectionSQL(qint16 trnspCode, const localdb::FileFilter &filter)
{
    const QString base = localdb::BuildSQLForFile(trnspCode, filter);
    const QString head = QStringLiteral("SELECT ");
    const QString order = QStringLiteral(" ORDER BY tDocs.Reference1");
    // Built on the manifest query itself so the two selections cannot drift
    // apart; a change of its shape must be noticed here, not guessed around.
    if (!base.startsWith(head) || !base.endsWith(order))
        throw Error(InternalError, QStringLiteral("unexpected form of the file query: %1").arg(base));
    // DocID breaks ties between documents of different types that share a
    // reference, so a file always lists them in the same order.
    return head + QStringLiteral("tDocs.DocID, tDocs.WizFileID, ") + base.mid(head.size())
           + QStringLiteral(", tDocs.DocID");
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
    if (ref.isValid() && !ref.isNull())
        k.reference1 = ref.toInt();
    return k;
}

StagedFile::StagedFile(const QString &target) : target_(target), scratch_(fs::uniquePartName(target))
{
    writer_.create(scratch_);
}

StagedFile::~StagedFile()
{
    if (committed_)
        return;
    try {
        writer_.close();
    } catch (...) {
    }
    try {
        fs::deleteFile(scratch_);
    } catch (...) {
    }
}

void StagedFile::write(const QString &text)
{
    pending_ += text;
    if (pending_.size() >= 1 << 16)
        flush();
}

void StagedFile::flush()
{
    // A NUL or another control character from the ERP or the log would cut
    // a carrier's reader short or shift its columns; each becomes one "?".
    // Line ends are the file's own and stay.
    for (QChar &c : pending_) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\r' && u != u'\n') || u == 0x7f)
            c = QLatin1Char('?');
    }
    writer_.write(pending_);
    pending_.clear();
}

void StagedFile::writeLine(const QString &line)
{
    write(line);
    write(QStringLiteral("\r\n"));
}

void StagedFile::commit()
{
    flush();
    // A write error that only shows at the flush must stop the rename; the
    // file is on the disk before its documents can be marked as sent.
    writer_.sync();
    writer_.close();
    fs::renameFile(scratch_, target_);
    committed_ = true;
    fs::syncFolderOf(target_);
}

BuildResult RunBuild(const QString &target, const std::function<BuildResult()> &body)
{
    BuildResult r;
    try {
        r = body();
    } catch (const Error &e) {
        r = BuildResult{};
        r.error = e;
    } catch (const std::exception &e) {
        r = BuildResult{};
        r.error = Error(InternalError, QString::fromLocal8Bit(e.what()));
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

} // namespace nv::dispatch
