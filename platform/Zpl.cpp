#include "platform/Zpl.h"

#include "platform/TextFile.h"
#include "platform/Zint.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

namespace nv::zpl {

namespace {

// ZPL's repeat count before a hex digit: G..Y for 1 to 19, g..z for 20 to
// 400 in twenties, added up.
QByteArray repeatCount(int n)
{
    QByteArray c;
    if (n < 2)
        return c;
    for (; n >= 400; n -= 400)
        c += 'z';
    if (n >= 20) {
        c += char('g' + n / 20 - 1);
        n %= 20;
    }
    if (n > 0)
        c += char('G' + n - 1);
    return c;
}

// One row of the picture as compressed hex: runs of a digit counted,
// trailing blank ("0") cut short by ",".
QByteArray compressedRow(const QByteArray &hex)
{
    qsizetype end = hex.size();
    while (end > 0 && hex[end - 1] == '0')
        --end;
    QByteArray out;
    for (qsizetype i = 0; i < end;) {
        qsizetype j = i;
        while (j < end && hex[j] == hex[i])
            ++j;
        out += repeatCount(int(j - i)) + hex[i];
        i = j;
    }
    if (end < hex.size())
        out += ',';
    return out;
}

// A dot prints where the picture is darker than three quarters white: the
// rules of a label, which Qt draws grey, print as a driver would dither
// them, and text keeps its smoothed edges' weight.
constexpr int InkBelow = 192;

// The picture's rows, one bit a dot, dark dots set, as ^GF data; a row like
// the one before it is ":".
QByteArray graphicData(const QImage &gray, int rowBytes)
{
    QByteArray data, previous;
    QByteArray bits(rowBytes, '\0');
    for (int y = 0; y < gray.height(); ++y) {
        bits.fill('\0');
        const uchar *line = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            if (line[x] < InkBelow)
                bits[x / 8] = char(uchar(bits[x / 8]) | (0x80 >> (x % 8)));
        const QByteArray hex = bits.toHex().toUpper();
        data += hex == previous ? QByteArray(":") : compressedRow(hex);
        previous = hex;
    }
    return data;
}

// Field data as the printer reads it: ZPL's own signs and anything beyond
// plain ASCII as "_" and two hex digits (^FH).
QByteArray fieldData(const QString &text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        const uchar u = uchar(c);
        if (u < 0x20 || u > 0x7E || c == '^' || c == '~' || c == '_')
            out += '_' + QByteArray(1, c).toHex().toUpper();
        else
            out += c;
    }
    return out;
}

QImage blankLabel(const QSize &dots, int dpi)
{
    QImage image(dots, QImage::Format_Grayscale8);
    // The barcodes' dots are the picture's pixels.
    const int perMetre = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(perMetre);
    image.setDotsPerMeterY(perMetre);
    image.fill(Qt::white);
    return image;
}

void drawOn(QImage &image, page::PageDocument &doc, double margin, double scale, double height)
{
    QPainter painter(&image);
    painter.translate(margin, margin);
    painter.scale(scale, scale);
    page::drawSheet(painter, doc, height);
}

// Where the sheet's barcodes are: the bands of rows in which the sheet
// drawn with its bars differs from the sheet drawn without, top to bottom,
// each the next of `codes`.
std::vector<BarField> barsBetween(const QImage &with, const QImage &without, const QStringList &codes)
{
    std::vector<QRect> bands;
    QRect band;
    for (int y = 0; y < with.height(); ++y) {
        const uchar *a = with.constScanLine(y), *b = without.constScanLine(y);
        int left = -1, right = -1;
        if (std::memcmp(a, b, size_t(with.width())) != 0)
            for (int x = 0; x < with.width(); ++x)
                if (a[x] != b[x])
                    right = x, left = left < 0 ? x : left;
        if (left >= 0)
            band = band.united(QRect(left, y, right - left + 1, 1));
        else if (!band.isNull())
            bands.push_back(band), band = QRect();
    }
    if (!band.isNull())
        bands.push_back(band);
    // A code without bars (none the symbology carries) has no band.
    std::vector<BarField> bars;
    for (const QString &code : codes) {
        const std::optional<std::vector<bool>> modules = zint::code128Modules(code);
        if (!modules || modules->empty() || bars.size() == bands.size())
            continue;
        const QRect &band = bands[bars.size()];
        bars.push_back({band, std::max(1, band.width() / int(modules->size())), code});
    }
    return bars;
}

} // namespace

QByteArray label(const QImage &picture, const std::vector<BarField> &bars)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    const int rowBytes = (gray.width() + 7) / 8;
    const QByteArray total = QByteArray::number(qint64(rowBytes) * gray.height());
    QByteArray out = "^XA\n^PW" + QByteArray::number(gray.width()) + "^LL" + QByteArray::number(gray.height())
        + "^LH0,0\n^FO0,0^GFA," + total + ',' + total + ',' + QByteArray::number(rowBytes) + ',' + graphicData(gray, rowBytes)
        + "^FS\n";
    for (const BarField &b : bars)
        out += "^FO" + QByteArray::number(b.box.x()) + ',' + QByteArray::number(b.box.y()) + "^BY"
            + QByteArray::number(std::clamp(b.moduleDots, 1, 10)) + "^BCN," + QByteArray::number(b.box.height())
            + ",N,N,N,A^FH_^FD" + fieldData(b.code) + "^FS\n";
    return out + "^XZ\n";
}

QByteArray labelsOf(const QString &pagePath, const page::Paper &paper)
{
    const int dpi = paper.dpi > 0 ? paper.dpi : 203;
    const auto dots = [dpi](double mm) { return mm / 25.4 * dpi; };
    const QSize size(qRound(dots(paper.widthMm)), qRound(dots(paper.heightMm)));
    const double margin = page::marginMm(page::Layout::Sheets);
    const double width = page::logicalPixels(paper.widthMm - 2 * margin);
    const double height = page::logicalPixels(paper.heightMm - 2 * margin);
    const double scale = dpi / page::logicalPixels(25.4);
    // Laid out once for the labels of a document, each drawn with its own
    // texts and codes.
    page::SheetRun run(pagePath, readTextFile(pagePath), width, {dpi, QPointF(), double(size.width())});
    QByteArray out;
    for (int i = 0; i < run.count(); ++i) {
        page::PageDocument &doc = run.sheet(i);
        const QStringList codes = doc.barCodes();
        QImage with = blankLabel(size, dpi), without = blankLabel(size, dpi);
        drawOn(with, doc, dots(margin), scale, height);
        // No code draws no bars: the box stays blank for the printer's own.
        doc.setBarCodes(QStringList(codes.size(), QString()));
        drawOn(without, doc, dots(margin), scale, height);
        doc.setBarCodes(codes);
        out += label(without, barsBetween(with, without, codes));
    }
    return out;
}

} // namespace nv::zpl
