#include "dispatch/TransferFile.h"

#include "common/FieldHelpers.h"
#include "platform/LocalDb.h"

#include <cmath>

namespace nv::dispatch {

namespace {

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

void numberField(RowBytes &out, double x, int width)
{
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

void documentField(RowBytes &out, const RecordField &f, const Row &r, const QString &runDate)
{
    static const QString unknown = QStringLiteral("לא ידוע");
    switch (f.form) {
    case Form::Constant:
        out.fixed(QStringView(f.constant), f.width);
        return;
    case Form::RunDate:
        out.fixed(runDate, f.width);
        return;
    case Form::FreeText:
    case Form::FreeTextOrUnknown: {
        const QString t = TextOf(r[f.field]);
        if (!noFreeText(t))
            out.blanks(f.width - out.flat(t, f.width));
        else if (f.form == Form::FreeTextOrUnknown)
            out.fixed(unknown, f.width);
        else
            out.blanks(f.width);
        return;
    }
    case Form::Text: {
        const QVariant v = r[f.field];
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            numberField(out, double(v.toLongLong()), f.width);
        else
            out.fixed(NullToStr(v), f.width);
        return;
    }
    case Form::AsStored:
        valueField(out, r[f.field], f.width);
        return;
    case Form::PayType: {
        const QString t = NullToStr(r[f.field]);
        out.fixed(t.isEmpty() ? QStringLiteral("P/P") : t, f.width);
        return;
    }
    case Form::Amount:
        numberField(out, Field2Num(r[f.field]), f.width);
        return;
    }
}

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
    char digits[11];
    if (number >= 1e9 && number < 1e10 && number == std::floor(number)) {
        qint64 n = static_cast<qint64>(number);
        for (int i = 9; i >= 0; --i, n /= 10)
            digits[i] = char('0' + n % 10);
        int sum = 0;
        for (int i = 10; i >= 2; --i)
            sum += (i % 2 == 0 ? 9 : 8) * (digits[i - 1] - '0');
        digits[10] = char('0' + sum % 10);
        out.bytes().append(digits, 11);
        out.blanks(7);
        return;
    }
    out.blanks(18);
}

void parcelRecords(RowBytes &out, const Row &r, int packs)
{
    const QVariant upsCode = r["UPSCode"];
    const double first = Field2Num(r["UPSNum"]);
    for (int k = 2; k <= packs; ++k) {
        out.raw('2');
        valueField(out, upsCode, 18);
        parcelNumber(out, first + k - 1);
        out.raw("1.0 \r\n");
    }
}

class TransferFile : public FileBuilder {
public:
    TransferFile(qint32 fileNum, const QString &suppCode, const QDate &day)
        : fileNum_(fileNum), suppCode_(suppCode), runDate_(day.toString(QStringLiteral("dd/MM/yyyy")))
    {
    }

    QStringList columns() const override { return TransferFileFields(); }

    // The header counts the lines before any is written, so a document
    // without a parcel count fails the build here, before the file exists.
    void survey(db::Recordset &set, const Row &r) override
    {
        for (; !set.eof(); set.moveNext()) {
            const QVariant packs = r["Packs"];
            if (IsNull(packs))
                throw Error(err::InvalidUseOfNull,
                            QStringLiteral("למסמך %1 לא הוזן מספר חבילות").arg(NullToStr(r["Reference1"])));
            // Each document is at least one parcel record; fewer would make
            // the frame count lines the file does not have.
            if (packs.toInt() < 1)
                throw Error(err::InvalidPropertyValue, QStringLiteral("למסמך %1 מספר החבילות (%2) אינו מספר חיובי")
                                                           .arg(NullToStr(r["Reference1"]), NullToStr(packs)));
            parcels_ += packs.toInt();
        }
    }

    void header(RowBytes &out) override { frameRecord(out, '0', suppCode_, fileNum_, parcels_ + 2); }

    bool row(RowBytes &out, const Row &r) override
    {
        out.setBreaks(RowBytes::Breaks::Mark);
        for (const RecordField &f : Document)
            documentField(out, f, r, runDate_);
        out.setBreaks(RowBytes::Breaks::Keep);
        out.eol();
        parcelRecords(out, r, r["Packs"].toInt());
        return true;
    }

    void footer(RowBytes &out, qint32) override { frameRecord(out, '4', suppCode_, fileNum_, parcels_ + 2); }

private:
    qint32 fileNum_;
    QString suppCode_;
    QString runDate_;
    qint64 parcels_ = 0;
};

} // namespace

std::span<const RecordField> DocumentRecord() { return Document; }

QStringList TransferFileFields()
{
    QStringList c{QStringLiteral("UPSNum")};
    for (const RecordField &f : Document)
        if (f.field)
            c << QString::fromLatin1(f.field);
    return c;
}

QString AddCheckDigit(const QString &number)
{
    if (number.size() != 10)
        return QString();
    for (QChar c : number)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    int sum = 0;
    // Positions 1-based from the left; the leftmost digit takes no part.
    for (int i = 10; i >= 2; --i)
        sum += (i % 2 == 0 ? 9 : 8) * (number[i - 1].unicode() - '0');
    return number + QChar(u'0' + sum % 10);
}

BuildResult WriteTransferFile(const QString &dbFile, const QString &outFile, qint32 fileNum, const QString &suppCode,
                              qint16 trnspCode, const TransferOptions &options)
{
    TransferFile file(fileNum, suppCode, options.runDate.isValid() ? options.runDate : QDate::currentDate());
    return BuildFile(outFile, dbFile, trnspCode, options.filter, file,
                     BuildSteps{options.progress, options.letEventsRun, options.stopRequested});
}

} // namespace nv::dispatch
