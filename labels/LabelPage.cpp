#include "labels/LabelPage.h"

#include "common/Error.h"
#include "common/FieldHelpers.h"
#include "labels/Barcode.h"
#include "localdb/Queries.h"
#include "platform/FileSystem.h"

#include <cmath>
#include <optional>

namespace nv::labels {

namespace {

// A size the style can use, or the fallback. Blanks would split the number
// from its unit ("12 pt" is no CSS length), and a size of 0 or less is none.
QString fontSize(const QString &text, const char *fallback)
{
    const QString t = text.trimmed();
    if (IsNumeric(t) && t.toDouble() > 0)
        return t;
    return QString::fromLatin1(fallback);
}

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// A number issued from a carrier's range: whole, and short enough that a
// double holds every digit of it.
QString consignmentNumber(double n, const QString &document)
{
    if (!(n >= 1 && n < 1e15 && n == std::floor(n)))
        throw Error(err::InvalidPropertyValue,
                    QStringLiteral("מספר שטר המטען של מסמך %1 (%2) אינו מספר שלם של עד 15 ספרות")
                        .arg(document, NumText(n)));
    return QString::number(static_cast<qint64>(n));
}

// The document number goes into the query text, so only a whole number may.
QString documentNumber(const QString &ref)
{
    const QString t = ref.trimmed();
    if (!IsWholeNumber(t))
        throw Error(err::TypeMismatch, QStringLiteral("מספר המסמך חייב להיות מספר שלם: %1").arg(ref));
    return t;
}

} // namespace

void WritePageHead(TextWriter &w, const QString &fontSize1, const QString &fontSize3, bool autoPrint)
{
    const QString style = QStringLiteral("       .%1 {font-family: Arial; font-size : %2pt; color: black; text-align: %3; font-weight : bold}");
    w.writeLine(QStringLiteral("<HTML>"));
    w.writeLine(QStringLiteral("<!-- saved from url=(%1)%2 -->")
                    .arg(SavedFromUrl.size(), 4, 10, QLatin1Char('0'))
                    .arg(SavedFromUrl));
    w.writeLine(QStringLiteral("<HEAD>"));
    w.writeLine(QStringLiteral("<TITLE>Norvak Information Systems</TITLE>"));
    w.writeLine(QStringLiteral("<meta http-equiv='Content-Type' content='text/html; charset=windows-1255'>"));
    w.writeLine(QStringLiteral("<style>"));
    w.writeLine(style.arg(QStringLiteral("Ttl1"), fontSize(fontSize1, "11"), QStringLiteral("right")));
    w.writeLine(style.arg(QStringLiteral("Ttl2"), QStringLiteral("12"), QStringLiteral("right")));
    w.writeLine(style.arg(QStringLiteral("Ttl3"), fontSize(fontSize3, "14"), QStringLiteral("right")));
    w.writeLine(style.arg(QStringLiteral("Ttl4"), QStringLiteral("12"), QStringLiteral("center")));
    w.writeLine(QStringLiteral("       .UPSCode {font-family: Arial; font-size : 12pt; font-weight : bold; color: black; text-align: center}"));
    w.writeLine(QStringLiteral("       .BMPBar {text-align: center}"));
    w.writeLine(QStringLiteral("       TD {font-family: Arial; font-size : 10pt; color: black; text-align: right; font-weight : 600}"));
    w.writeLine(QStringLiteral("       TR {vertical-align: top}"));
    w.writeLine(QStringLiteral("</style>"));
    w.writeLine(QStringLiteral("</HEAD>"));
    w.writeLine(QStringLiteral("<BODY"));
    if (!autoPrint)
        w.writeLine(QStringLiteral(" onload='window.print()'"));
    w.writeLine(QStringLiteral(" BGCOLOR='#FFFFFF' TEXT='#000000' LINK='#0000FF' VLINK='#800080'>"));
}

QString PackageCode(const QVariant &upsNum, const QVariant &upsCode, int packNum, const QString &document)
{
    const QString stored = NullToStr(upsCode);
    if (Field2Num(upsNum) == 0 || stored.isEmpty())
        throw Error(err::InvalidPropertyValue,
                    QStringLiteral("למסמך %1 לא ניתן מספר שטר מטען, ולכן אין לו מדבקות").arg(document));
    const QString number = consignmentNumber(Field2Num(upsNum), document);
    return packNum == 1 ? stored : number + QLatin1Char('-') + twoDigits(packNum);
}

QString BarcodeFileName(const QString &tempPath, int number)
{
    return tempPath + QStringLiteral("\\nvbar") + twoDigits(number) + QStringLiteral(".bmp");
}

void CreateHTMLLabels(const QString &pFileName, const QString &pDBFile, const QString &pReference1, qint16 pDocType,
                      const QString &pTempPath, qint16 pLabelFormat, bool pShowSender, bool pShowBarcode,
                      bool pAutoPrint, const LabelPanel &panel, const Progress &progress)
{
    const auto say = [&](const QString &text) {
        if (progress)
            progress(text);
    };
    const QString reference = documentNumber(pReference1);
    const QString logo = fs::fileExists(panel.logo) ? panel.logo : QString();

    // A page of an earlier run must never pass for this one's.
    fs::deleteFile(pFileName);
    db::Database d = db::Database::open(pDBFile);
    // The page and its pictures are written in folders of this run's own
    // and renamed into place whole: the temporary folder may be shared, and
    // a name written there directly could be a link someone planted.
    const fs::ScratchFolder pageScratch(fs::folderOf(pFileName));
    std::optional<fs::ScratchFolder> pictureScratch;
    auto picturesIn = [&]() -> const fs::ScratchFolder & {
        if (!pictureScratch)
            pictureScratch.emplace(pTempPath);
        return *pictureScratch;
    };
    fs::PartFile part(pageScratch.file(LabelPageName));
    TextWriter w;
    w.create(part.path());
    WritePageHead(w, panel.fontSize1, panel.fontSize3, pAutoPrint);

    db::Recordset rs = d.openRecordset(localdb::BuildSQL(reference, pDocType), db::RecordsetType::Snapshot);
    if (!rs.eof()) {
        const bool laidOut = pLabelFormat >= -1 && pLabelFormat <= 1;
        // Pictures are numbered along the page, not per document, so the
        // rows of a second document never overwrite the first one's.
        int picture = 0;
        for (; !rs.eof(); rs.moveNext()) {
            const int count = rs.value(QStringLiteral("Plates")).toBool() ? 1 : Field2Int(rs.value(QStringLiteral("Packs")));
            const QString document = FieldText(rs.value(QStringLiteral("Reference1")));
            for (int i = 1; i <= count; ++i) {
                QString code, bitmap;
                if (laidOut) {
                    code = PackageCode(rs.value(QStringLiteral("UPSNum")), rs.value(QStringLiteral("UPSCode")), i, document);
                    bitmap = BarcodeFileName(pTempPath, ++picture);
                    if (pShowBarcode) {
                        say(QStringLiteral("מכין תמונת ברקוד"));
                        WriteBarcodePicture(code, bitmap, picturesIn());
                    }
                }
                say(QStringLiteral("מכין דף מדבקות"));
                if (pLabelFormat == -1 || pLabelFormat == 0)
                    WriteFullLabel(w, rs, code, bitmap, i, logo, pShowSender, pShowBarcode, panel.sender);
                else if (pLabelFormat == 1)
                    WriteCompactLabel(w, rs, code, bitmap, i, logo, pShowSender, pShowBarcode, panel.sender);
            }
        }
        w.writeLine(QStringLiteral("</BODY>"));
        w.writeLine(QStringLiteral("</HTML>"));
    }
    w.close();
    rs.close();
    d.close();
    part.moveTo(pFileName);
}

} // namespace nv::labels
