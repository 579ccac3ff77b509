/*
 * Writes the carrier's fixed-width transfer file through the FileBuilder interface.
 * TransferFile::row turns each log row into one document record and then one parcel record for
 * each parcel after the first, while header() and footer() write frame records. Each document
 * field first goes through documentStored, which formats straight from the stored UTF-8 text or
 * number, and only falls back to documentValue, which reads it as a QVariant, when the fast road
 * declines. Constants and the run date are encoded once per file into RecordPieces. parcels_ grows
 * with every row, so the header, written again after the last row, and the trailer both carry the
 * final count.
 */
#include "dispatch/TransferFile.h"

#include "common/FieldHelpers.h"
#include "platform/LocalDb.h"

#include <climits>
#include <cmath>
#include <vector>

namespace nv::dispatch {

namespace {

// Entries run in byte order and their widths add up to 425. The constants are blank-filled to
// their width, so "0" in four becomes "0" plus three blanks, and the empty seven-wide constant
// becomes seven blanks.
const RecordField Document[] = {
    {nullptr, 1, Form::Constant, u"1"},
    {nullptr, 10, Form::RunDate},
    {nullptr, 7, Form::Constant},
    {"CustName", 60, Form::FreeTextOrUnknown},
    {"Address2", 30, Form::FreeTextOrUnknown},
    {"Address1", 30, Form::FreeTextOrUnknown},
    {nullptr, 4, Form::Constant, u"0"},
    {"Phone", 10, Form::FreeTextOrUnknown},
    {nullptr, 10, Form::Constant, u"0"},
    {"CargoDetails", 50, Form::FreeText},
    {"Reference1", 35, Form::Text},
    {"CustNum", 35, Form::Text},
    {"Packs", 4, Form::AsStored},
    {nullptr, 3, Form::Constant, u"N"},
    {"PayType", 3, Form::PayType},
    {nullptr, 4, Form::Constant, u"1.0"},
    {"CODValue", 6, Form::Amount},
    {nullptr, 6, Form::Constant, u"0"},
    {nullptr, 1, Form::Constant, u"ל"},
    {"UPSCode", 18, Form::AsStored},
    {"CODRemark", 50, Form::FreeText},
    {nullptr, 1, Form::Constant, u" "},
    {nullptr, 47, Form::Constant, u"ל"},
};

// Null, empty and the import's "?" have no free text.
bool noFreeText(const QString &t) { return t.isEmpty() || t == QLatin1String("?"); }

// Whole numbers are written as their digits, keeping the leftmost ones when there are too many
// (1234567 in width 6 gives "123456"). A short number is blank-filled (42 in width 6 gives "42"
// plus four blanks). Any other value goes through NumText.
void numberField(RowBytes &out, double x, int width)
{
    // The 1e15 bound keeps the value exact in a double and inside qint64 for the cast.
    if (std::isfinite(x) && x == std::floor(x) && std::fabs(x) < 1e15) {
        const qsizetype start = out.bytes().size();
        out.number(static_cast<qint64>(x));
        const qsizetype digits = out.bytes().size() - start;
        if (digits > width)
            out.bytes().truncate(start + width);
        out.blanks(width - int(digits));
        return;
    }
    out.fixed(NumText(x), width);
}

// Null gives only blanks, and integer types give their digits. Every other value goes through
// TextOf, cut or blank-filled to the width.
void valueField(RowBytes &out, const QVariant &v, int width)
{
    if (IsNull(v)) {
        out.blanks(width);
        return;
    }
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
        numberField(out, double(v.toLongLong()), width);
        return;
    }
    out.fixed(TextOf(v), width);
}

const QString &unknown()
{
    static const QString u = QStringLiteral("לא ידוע");
    return u;
}

// This is the one-byte "?" the import stores for no value, the same text that noFreeText rejects.
bool isPlaceholder(Utf8 t) { return t.bytes.size() == 1 && t.bytes[0] == '?'; }

// A field read as a value, for the stored forms the fast road leaves aside.
void documentValue(RowBytes &out, const RecordField &f, const QVariant &v)
{
    // Constant and RunDate never arrive here from row(), because recordPieces keeps them as
    // pre-encoded bytes.
    switch (f.form) {
    case Form::Constant:
    case Form::RunDate:
        return;
    case Form::FreeText:
    case Form::FreeTextOrUnknown: {
        const QString t = TextOf(v);
        if (!noFreeText(t))
            out.fixedFlat(t, f.width);
        else if (f.form == Form::FreeTextOrUnknown)
            out.fixed(unknown(), f.width);
        else
            out.blanks(f.width);
        return;
    }
    case Form::Text:
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            numberField(out, double(v.toLongLong()), f.width);
        else
            out.fixed(NullToStr(v), f.width);
        return;
    case Form::AsStored:
        valueField(out, v, f.width);
        return;
    case Form::PayType: {
        const QString t = NullToStr(v);
        out.fixed(t.isEmpty() ? QStringLiteral("P/P") : t, f.width);
        return;
    }
    case Form::Amount:
        numberField(out, Field2Num(v), f.width);
        return;
    }
}

// The field straight from its stored form; false when it must be read as a
// value.
bool documentStored(RowBytes &out, const RecordField &f, const Field &v)
{
    // v.text fills t only when the field is stored as text. `none` covers Null, empty text and the
    // "?" placeholder.
    Utf8 t;
    qint64 n = 0;
    double x = 0;
    const bool text = v.text(t);
    const bool none = v.isNull() || (text && (t.bytes.isEmpty() || isPlaceholder(t)));
    switch (f.form) {
    case Form::Constant:
    case Form::RunDate:
        return false;
    case Form::FreeText:
    case Form::FreeTextOrUnknown:
        // A free-text field stored as anything but text or Null is left to documentValue.
        if (!text && !v.isNull())
            return false;
        if (!none)
            out.fixedFlat(t, f.width);
        else if (f.form == Form::FreeTextOrUnknown)
            out.fixed(unknown(), f.width);
        else
            out.blanks(f.width);
        return true;
    case Form::Text:
    case Form::AsStored:
        // A whole number wins first. Null is blank in both forms, but only Text blanks an empty or
        // "?" text, while AsStored writes the "?" as it stands.
        if (v.whole(n))
            numberField(out, double(n), f.width);
        else if (v.isNull() || (f.form == Form::Text && none))
            out.blanks(f.width);
        else if (text)
            out.fixed(t, f.width);
        else
            return false;
        return true;
    case Form::PayType:
        if (!text && !v.isNull())
            return false;
        if (none)
            out.fixed(QStringView(u"P/P"), f.width);
        else
            out.fixed(t, f.width);
        return true;
    case Form::Amount:
        if (v.isNull())
            numberField(out, 0, f.width);
        else if (v.number(x))
            numberField(out, x, f.width);
        else
            return false;
        return true;
    }
    return false;
}

// The field is turned into a QVariant only when the stored form cannot be written directly.
void documentField(RowBytes &out, const RecordField &f, const Row &r)
{
    const Field v = r.field(f.field);
    if (!documentStored(out, f, v))
        documentValue(out, f, v.value());
}

// The document record as the file's run sees it: the fields read from the
// log, and between them the bytes that are the same for every document (the
// constants and the run date), encoded once for the whole file.
struct RecordPiece {
    const RecordField *field = nullptr; // null for `same`
    QByteArray same;
};

// Neighbouring constants merge into one piece. The leading "1", the run date and seven blanks
// become a single 18-byte piece in front of CustName.
std::vector<RecordPiece> recordPieces(const QString &runDate)
{
    std::vector<RecordPiece> pieces;
    for (const RecordField &f : Document) {
        if (f.form != Form::Constant && f.form != Form::RunDate) {
            pieces.push_back({&f, {}});
            continue;
        }
        // A new piece starts only when the previous one is a field, or when there is none yet.
        if (pieces.empty() || pieces.back().field)
            pieces.emplace_back();
        RowBytes bytes;
        bytes.setBreaks(RowBytes::Breaks::Mark);
        bytes.fixed(f.form == Form::RunDate ? QStringView(runDate) : QStringView(f.constant), f.width);
        pieces.back().same += bytes.bytes();
    }
    return pieces;
}

// The type character plus three ten-wide fields make the 31-byte frame, followed by CR LF.
void frameRecord(RowBytes &out, char type, const QString &suppCode, qint32 fileNum, qint64 lines)
{
    out.raw(type);
    out.fixed(suppCode, 10);
    out.fixed(QString::number(fileNum), 10);
    out.fixed(QString::number(lines), 10);
    out.eol();
}

// Parcel k carries consignment number UPSNum + k - 1 with its check digit;
// a number that is not ten digits gets none and leaves the field blank.
void parcelNumber(RowBytes &out, double number)
{
    // The buffer holds ten digits and the check digit, and seven blanks then fill the 18-wide
    // field. Only whole numbers from 1e9 up to but not including 1e10, so ten digits with no
    // leading zero, qualify.
    char digits[11];
    if (number >= 1e9 && number < 1e10 && number == std::floor(number)) {
        qint64 n = static_cast<qint64>(number);
        for (int i = 9; i >= 0; --i, n /= 10)
            digits[i] = char('0' + n % 10);
        digits[10] = CheckDigit(digits);
        out.bytes().append(digits, 11);
        out.blanks(7);
        return;
    }
    out.blanks(18);
}

// This matches Document's UPSCode entry, so parcel records format the code exactly as the document
// record does.
const RecordField UpsCodeField{"UPSCode", 18, Form::AsStored};

// Each parcel record is '2', the 18-wide code, the 18-wide number and "1.0 ", 41 bytes in all.
// With UPSNum 1234567890 and three packs, the records carry 1234567891 and 1234567892.
void parcelRecords(RowBytes &out, const Row &r, int packs)
{
    if (packs < 2)
        return;
    const Field upsCode = r.field("UPSCode");
    const Field upsNum = r.field("UPSNum");
    double first = 0;
    // A null UPSNum leaves `first` at 0, so every parcel number falls below 1e9 and its field
    // stays blank. A stored non-number is read through Field2Num.
    if (!upsNum.isNull() && !upsNum.number(first))
        first = Field2Num(upsNum.value());
    for (int k = 2; k <= packs; ++k) {
        out.raw('2');
        if (!documentStored(out, UpsCodeField, upsCode))
            valueField(out, upsCode.value(), 18);
        parcelNumber(out, first + k - 1);
        out.raw("1.0 \r\n");
    }
}

// The document's parcel count. A document without one cannot be written,
// and one of fewer than one parcel would make the frame count lines the
// file does not have: either fails the build.
int parcelsOf(const Row &r)
{
    const Field packs = r.field("Packs");
    qint64 n = 0;
    // This fast check accepts a stored whole number from 1 to INT_MAX. Anything else is read as a
    // value, and the errors name the document by its Reference1.
    if (packs.whole(n) && n >= 1 && n <= INT_MAX)
        return int(n);
    const QVariant v = packs.value();
    if (IsNull(v))
        throw Error(err::InvalidUseOfNull, QStringLiteral("למסמך %1 לא הוזן מספר חבילות").arg(NullToStr(r["Reference1"])));
    if (v.toInt() < 1)
        throw Error(err::InvalidPropertyValue,
                    QStringLiteral("למסמך %1 מספר החבילות (%2) אינו מספר חיובי").arg(NullToStr(r["Reference1"]), NullToStr(v)));
    return v.toInt();
}

class TransferFile : public FileBuilder {
public:
    // The run date is formatted once, and the constant pieces are built once for the whole file.
    TransferFile(qint32 fileNum, const QString &suppCode, const QDate &day)
        : fileNum_(fileNum), suppCode_(suppCode), pieces_(recordPieces(day.toString(QStringLiteral("dd/MM/yyyy"))))
    {
    }

    QStringList columns() const override { return TransferFileFields(); }

    // The frame counts the file's lines, known only once every document is
    // written: the header is written again then, over the first.
    bool headerHasTotals() const override { return true; }

    // parcels_ counts the body lines, because every parcel takes one line (the document record for
    // the first, a parcel record for each other). The two added lines are the header and trailer,
    // so documents of 1 and 3 parcels give 6.
    void header(RowBytes &out) override { frameRecord(out, '0', suppCode_, fileNum_, parcels_ + 2); }

    bool row(RowBytes &out, const Row &r) override
    {
        // parcelsOf runs first, so an invalid count throws before any byte of this document is
        // written.
        const int packs = parcelsOf(r);
        parcels_ += packs;
        // Mark turns a line break inside a field into "?", which keeps the record at 425 bytes.
        // Keep is restored before anything else is written.
        out.setBreaks(RowBytes::Breaks::Mark);
        for (const RecordPiece &p : pieces_)
            if (p.field)
                documentField(out, *p.field, r);
            else
                out.raw(p.same);
        out.setBreaks(RowBytes::Breaks::Keep);
        out.eol();
        parcelRecords(out, r, packs);
        return true;
    }

    void footer(RowBytes &out, qint32) override { frameRecord(out, '4', suppCode_, fileNum_, parcels_ + 2); }

private:
    qint32 fileNum_;
    QString suppCode_;
    std::vector<RecordPiece> pieces_;
    qint64 parcels_ = 0;
};

} // namespace

std::span<const RecordField> DocumentRecord() { return Document; }

// UPSNum comes first because only the parcel records read it. The record's named fields follow in
// file order.
QStringList TransferFileFields()
{
    QStringList c{QStringLiteral("UPSNum")};
    for (const RecordField &f : Document)
        if (f.field)
            c << QString::fromLatin1(f.field);
    return c;
}

// Leading zeros are accepted here, unlike parcelNumber's range.
QString AddCheckDigit(const QString &number)
{
    if (number.size() != 10)
        return QString();
    for (QChar c : number)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    char digits[10];
    for (int i = 0; i < 10; ++i)
        digits[i] = char(number[i].unicode());
    return number + QLatin1Char(CheckDigit(digits));
}

// Positions 2 to 10 are weighted 9 when even and 8 when odd, and the check digit is the last digit
// of the sum. "0000000010" gives 8 × 1 = 8, so its check digit is '8'.
char CheckDigit(const char *digits)
{
    int sum = 0;
    // Positions 1-based from the left; the leftmost digit takes no part.
    for (int i = 10; i >= 2; --i)
        sum += (i % 2 == 0 ? 9 : 8) * (digits[i - 1] - '0');
    return char('0' + sum % 10);
}

BuildResult WriteTransferFile(const QString &dbFile, const QString &outFile, qint32 fileNum, const QString &suppCode,
                              qint16 trnspCode, const TransferOptions &options)
{
    // An invalid run date falls back to the current date.
    TransferFile file(fileNum, suppCode, options.runDate.isValid() ? options.runDate : QDate::currentDate());
    return BuildFile(outFile, dbFile, trnspCode, options.filter, file,
                     BuildSteps{options.progress, options.letEventsRun, options.stopRequested});
}

} // namespace nv::dispatch
