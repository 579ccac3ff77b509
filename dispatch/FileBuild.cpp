#include "dispatch/FileBuild.h"

#include "common/FieldHelpers.h"
#include "platform/FileSystem.h"
#include "platform/PartFile.h"

#include <climits>
#include <cstring>
#include <exception>

namespace nv::dispatch {

namespace {

// BuildSQLForFile cut at its seams: "SELECT " list, " FROM tDocs ... WHERE
// ...", " ORDER BY tDocs.Reference1".
struct SelectionParts {
    QString list;
    QString fromWhere;
    QString order;
};

SelectionParts selectionParts(qint16 trnspCode, const localdb::FileFilter &filter, const QStringList &columns)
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
    SelectionParts p{base.mid(head.size(), cut - head.size()), base.mid(cut, base.size() - cut - order.size()), order};
    if (!columns.isEmpty()) {
        const QStringList known = p.list.split(QStringLiteral(", "));
        QStringList wanted;
        for (const QString &c : columns) {
            wanted << QStringLiteral("tDocs.") + c;
            if (!known.contains(wanted.last()))
                throw Error(err::InternalError, QStringLiteral("%1 is not among the file query's fields").arg(c));
        }
        p.list = wanted.join(QStringLiteral(", "));
    }
    return p;
}

QString countSQL(qint16 trnspCode, const localdb::FileFilter &filter)
{
    return QStringLiteral("SELECT Count(*) AS Documents") + selectionParts(trnspCode, filter, {}).fromWhere;
}

} // namespace

QString FileSelectionSQL(qint16 trnspCode, const localdb::FileFilter &filter, const QStringList &columns)
{
    const SelectionParts p = selectionParts(trnspCode, filter, columns);
    // DocID breaks ties between documents of different types that share a
    // reference, so a file always lists them in the same order.
    return QStringLiteral("SELECT tDocs.DocID, tDocs.WizFileID, ") + p.list + p.fromWhere + p.order +
           QStringLiteral(", tDocs.DocID");
}

void CheckFilter(const localdb::FileFilter &filter)
{
    const QString problem = localdb::RefRangeProblem(filter);
    if (!problem.isEmpty())
        throw Error(err::InvalidProcedureCall, problem);
}

Field Row::field(const char *name) const
{
    // Callers pass literals, so the same name nearly always comes at the
    // same address, and each row asks for its fields in the order the last
    // one did; the text is compared only when that fails.
    if (!index_.empty()) {
        next_ = next_ < index_.size() ? next_ : 0;
        if (index_[next_].first == name) {
            const size_t i = next_++;
            return Field(rows_, index_[i].second, columns_[i]);
        }
    }
    for (int byText = 0; byText < 2; ++byText)
        for (size_t i = 0; i < index_.size(); ++i)
            if (index_[i].first == name || (byText && std::strcmp(index_[i].first, name) == 0)) {
                next_ = i + 1;
                return Field(rows_, index_[i].second, columns_[i]);
            }
    const int column = rows_.fieldIndex(QString::fromLatin1(name));
    if (column < 0)
        rows_.column(column); // the engine's own "not found"
    index_.emplace_back(name, column);
    columns_.push_back(rows_.column(column));
    next_ = index_.size();
    return Field(rows_, column, columns_.back());
}

bool Field::whole(qint64 &n) const
{
    if ((!typed(db::FieldType::Long) && !typed(db::FieldType::Integer)) || s_.stored != db::StoredField::Class::Integer)
        return false;
    n = s_.integer;
    return true;
}

bool Field::number(double &x) const
{
    if (!typed(db::FieldType::Double))
        return false;
    if (s_.stored == db::StoredField::Class::Real)
        x = s_.real;
    else if (s_.stored == db::StoredField::Class::Integer)
        x = double(s_.integer);
    else
        return false;
    return true;
}

bool Field::text(Utf8 &t) const
{
    if (!typed(db::FieldType::Text) || s_.stored != db::StoredField::Class::Text)
        return false;
    t.bytes = s_.text;
    return true;
}

bool Field::flag(bool &b) const
{
    double x = 0;
    if (!typed(db::FieldType::Boolean))
        return false;
    if (s_.stored == db::StoredField::Class::Integer)
        x = double(s_.integer);
    else if (s_.stored == db::StoredField::Class::Real)
        x = s_.real;
    else
        return false;
    b = x != 0;
    return true;
}

namespace {

// The digits of t[from, from + count), or -1.
int digitsAt(QByteArrayView t, qsizetype from, qsizetype count)
{
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        if (t[i] < '0' || t[i] > '9')
            return -1;
        n = n * 10 + (t[i] - '0');
    }
    return n;
}

} // namespace

bool Field::day(QDate &d) const
{
    if (!typed(db::FieldType::Date) || s_.stored != db::StoredField::Class::Text)
        return false;
    const QByteArrayView t = s_.text;
    if (t.size() != 10 && t.size() != 19)
        return false;
    if (t[4] != '-' || t[7] != '-')
        return false;
    if (t.size() == 19) {
        if (t[10] != ' ' || t[13] != ':' || t[16] != ':')
            return false;
        const int h = digitsAt(t, 11, 2), m = digitsAt(t, 14, 2), sec = digitsAt(t, 17, 2);
        if (h < 0 || m < 0 || sec < 0 || !QTime::isValid(h, m, sec))
            return false;
    }
    const int y = digitsAt(t, 0, 4), mo = digitsAt(t, 5, 2), day = digitsAt(t, 8, 2);
    if (y < 0 || mo < 0 || day < 0 || !QDate::isValid(y, mo, day))
        return false;
    d = QDate(y, mo, day);
    return true;
}

namespace {

// A whole number field as the key holds it; one stored otherwise is read as a value.
int wholeOf(const Field &f)
{
    qint64 n = 0;
    return f.whole(n) && n >= INT_MIN && n <= INT_MAX ? int(n) : f.value().toInt();
}

} // namespace

DocKey KeyOf(const Row &r)
{
    DocKey k;
    k.docId = wholeOf(r.field("DocID"));
    k.wizFileId = static_cast<qint16>(wholeOf(r.field("WizFileID")));
    const Field ref = r.field("Reference1");
    if (!ref.isNull())
        k.reference1 = wholeOf(ref);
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
bool fifthRow(const BuildSteps &steps, qint32 written, qint64 documents)
{
    if (written % 5 != 0)
        return false;
    if (steps.progress)
        steps.progress(double(written) / double(documents));
    if (steps.letEventsRun)
        steps.letEventsRun();
    return steps.stopRequested && steps.stopRequested();
}

qint64 countAll(db::Database &d, qint16 trnspCode, const localdb::FileFilter &filter)
{
    db::RowReader count = d.openReader(countSQL(trnspCode, filter));
    return count.next() ? count.stored(0).integer : 0;
}

// The header again, now that the rows are counted, over the first one.
void rewriteHeader(fs::PartFile &file, FileBuilder &builder, qsizetype headerSize)
{
    RowBytes header;
    builder.header(header);
    if (header.bytes().size() != headerSize)
        throw Error(err::InternalError, QStringLiteral("the file's header changed its length"));
    file.rewrite(0, header.bytes());
}

BuildResult writeFile(const QString &target, const QString &dbFile, qint16 trnspCode, const localdb::FileFilter &filter,
                      FileBuilder &builder, const BuildSteps &steps)
{
    CheckFilter(filter);
    BuildResult res;
    db::Database d = db::Database::open(dbFile);
    // Every read below is of the one state of the log this reader begins in.
    db::RowReader rows = d.openReader(FileSelectionSQL(trnspCode, filter, builder.columns()));
    const Row r(rows);
    if (!rows.next()) {
        res.outcome = Outcome::Empty;
        return res;
    }
    const qint64 documents = steps.progress ? countAll(d, trnspCode, filter) : 0;

    fs::PartFile file = fs::PartFile::beside(target);
    file.create();
    RowBytes out;
    builder.header(out);
    const qsizetype headerSize = out.bytes().size();
    qint32 written = 0;
    do {
        if (builder.row(out, r)) {
            ++written;
            res.docs << KeyOf(r);
        }
        if (out.bytes().size() >= WriteAt) {
            file.write(out.bytes());
            out.clear();
        }
        if (fifthRow(steps, written, documents)) {
            res.outcome = Outcome::Stopped;
            return res;
        }
    } while (rows.next());
    rows.close();
    d.close();
    builder.footer(out, written);
    file.write(out.bytes());
    if (builder.headerHasTotals())
        rewriteHeader(file, builder, headerSize);
    // On the disk before its documents can be marked as sent.
    file.commit(target);
    res.outcome = Outcome::Written;
    res.count = written;
    return res;
}

} // namespace

BuildResult BuildFile(const QString &target, const QString &dbFile, qint16 trnspCode, const localdb::FileFilter &filter,
                      FileBuilder &builder, const BuildSteps &steps)
{
    reportProgress(steps, 0);
    BuildResult result = runBuild(target, [&] { return writeFile(target, dbFile, trnspCode, filter, builder, steps); });
    reportProgress(steps, 0);
    return result;
}

} // namespace nv::dispatch
