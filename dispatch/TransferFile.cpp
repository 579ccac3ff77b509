#include "dispatch/TransferFile.h"

#include "common/FieldHelpers.h"
#include "platform/LocalDb.h"

namespace nv::dispatch {

namespace {

constexpr int InvalidUseOfNull = 94;
const QString Eol = QStringLiteral("\r\n");

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

QVariant field(const Row &r, const char *name) { return r[name]; }

// Field2CSV without quotes; most texts have nothing to flatten and are
// taken as they are, which a file of many thousand records notices.
QString freeText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString();
        bool plain = t != QLatin1String("?");
        for (qsizetype i = 0; plain && i < t.size(); ++i)
            plain = t[i] != QLatin1Char('\r') && t[i] != QLatin1Char('\n') && t[i] != QLatin1Char('"');
        if (plain)
            return t;
    }
    return Field2CSV(v, false);
}

QString orUnknown(const QString &t) { return t.isEmpty() ? QStringLiteral("לא ידוע") : t; }

QString frameRecord(QChar type, const QString &suppCode, qint32 fileNum, qint64 lines)
{
    return type + FixLen(suppCode, 10) + FixLen(QString::number(fileNum), 10) + FixLen(QString::number(lines), 10);
}

QString documentRecord(const Row &r, const QString &runDate)
{
    QString payType = NullToStr(field(r, "PayType"));
    if (payType.isEmpty())
        payType = QStringLiteral("P/P");
    QString s;
    s.reserve(430);
    s += QLatin1Char('1');
    s += runDate;
    s += QString(7, QLatin1Char(' '));
    s += FixLen(orUnknown(freeText(field(r, "CustName"))), 60);
    s += FixLen(orUnknown(freeText(field(r, "Address2"))), 30);
    s += FixLen(orUnknown(freeText(field(r, "Address1"))), 30);
    s += FixLen(QStringLiteral("0"), 4);
    s += FixLen(orUnknown(freeText(field(r, "Phone"))), 10);
    s += FixLen(QStringLiteral("0"), 10);
    s += FixLen(freeText(field(r, "CargoDetails")), 50);
    s += FixLen(NullToStr(field(r, "Reference1")), 35);
    s += FixLen(NullToStr(field(r, "CustNum")), 35);
    s += FixLen(field(r, "Packs"), 4);
    s += FixLen(QStringLiteral("N"), 3);
    s += FixLen(payType, 3);
    s += FixLen(QStringLiteral("1.0"), 4);
    s += FixLen(NumText(Field2Num(field(r, "CODValue"))), 6);
    s += FixLen(QStringLiteral("0"), 6);
    s += QStringLiteral("ל");
    s += FixLen(field(r, "UPSCode"), 18);
    s += FixLen(freeText(field(r, "CODRemark")), 50);
    s += FixLen(QStringLiteral(" "), 1);
    s += FixLen(QStringLiteral("ל"), 47);
    // A line break from a field the record takes as it is would split the
    // record; like any other control character it becomes one "?".
    s.replace(QLatin1Char('\r'), QLatin1Char('?'));
    s.replace(QLatin1Char('\n'), QLatin1Char('?'));
    return s;
}

void parcelRecords(QString &s, const Row &r, int packs)
{
    const QVariant upsCode = field(r, "UPSCode");
    const double first = Field2Num(field(r, "UPSNum"));
    for (int k = 2; k <= packs; ++k) {
        s += QLatin1Char('2');
        s += FixLen(upsCode, 18);
        s += FixLen(AddCheckDigit(NumText(first + k - 1)), 18);
        s += FixLen(QStringLiteral("1.0"), 4);
        s += Eol;
    }
}

} // namespace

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
    auto fill = [&](double fraction) {
        if (options.progress)
            options.progress(fraction);
    };
    fill(0);
    BuildResult result = RunBuild(outFile, [&] {
        CheckFilter(options.filter);
        const QDate day = options.runDate.isValid() ? options.runDate : QDate::currentDate();
        const QString runDate = day.toString(QStringLiteral("dd/MM/yyyy"));

        BuildResult res;
        db::Database d = db::Database::open(dbFile);
        db::Recordset set = d.openRecordset(FileSelectionSQL(trnspCode, options.filter), db::RecordsetType::Snapshot);
        const Row r(set);
        if (set.eof()) {
            res.outcome = Outcome::Empty;
            return res;
        }

        // The header counts the lines before any is written, so a document
        // without a parcel count fails the build here, before the file exists.
        qint64 parcels = 0;
        for (; !set.eof(); set.moveNext()) {
            const QVariant packs = field(r, "Packs");
            if (isNull(packs))
                throw Error(InvalidUseOfNull, QStringLiteral("למסמך %1 לא הוזן מספר חבילות")
                                                  .arg(NullToStr(field(r, "Reference1"))));
            // Each document is at least one parcel record; fewer would make
            // the frame count lines the file does not have.
            if (packs.toInt() < 1)
                throw Error(err::InvalidPropertyValue, QStringLiteral("למסמך %1 מספר החבילות (%2) אינו מספר חיובי")
                                                           .arg(NullToStr(field(r, "Reference1")), NullToStr(packs)));
            parcels += packs.toInt();
        }
        const qint32 total = set.recordCount();

        StagedFile file(outFile);
        file.writeLine(frameRecord(QLatin1Char('0'), suppCode, fileNum, parcels + 2));

        qint32 written = 0;
        QString s;
        for (set.moveFirst(); !set.eof(); set.moveNext()) {
            s.clear();
            s += documentRecord(r, runDate);
            s += Eol;
            parcelRecords(s, r, field(r, "Packs").toInt());
            file.write(s);
            ++written;
            res.docs << KeyOf(r);
            if (written % 5 == 0) {
                fill(double(written) / total);
                if (options.letEventsRun)
                    options.letEventsRun();
                if (options.stopRequested && options.stopRequested()) {
                    res.outcome = Outcome::Stopped;
                    return res;
                }
            }
        }
        set.close();
        d.close();

        file.writeLine(frameRecord(QLatin1Char('4'), suppCode, fileNum, parcels + 2));
        file.commit();
        res.outcome = Outcome::Written;
        res.count = written;
        return res;
    });
    fill(0);
    return result;
}

} // namespace nv::dispatch
