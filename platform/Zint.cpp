#include "platform/Zint.h"

#include "common/Error.h"

#include <zint.h>

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace nv::zint {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

Error barcodeError(const zint_symbol &s, int rc, const QString &code, const QString &file)
{
    const QString why = QString::fromUtf8(s.errtxt);
    if (rc == ZINT_ERROR_FILE_ACCESS || rc == ZINT_ERROR_FILE_WRITE)
        return Error(err::PathFileAccess, QStringLiteral("לא ניתן לכתוב את תמונת הברקוד %1: %2").arg(file, why));
    return Error(err::InvalidProcedureCall, QStringLiteral("לא ניתן ליצור ברקוד לקוד '%1': %2").arg(code, why));
}

Symbol newSymbol(int pixelsPerModule)
{
    Symbol s(ZBarcode_Create());
    if (!s)
        throw Error(err::OutOfMemory, QStringLiteral("Out of memory"));
    s->symbology = BARCODE_CODE128;
    s->input_mode = UNICODE_MODE; // the code arrives as Unicode; what Latin-1 lacks is refused
    s->show_hrt = 0;              // the label prints the code in its own row
    s->output_options = BARCODE_NO_QUIET_ZONES;
    s->scale = float(pixelsPerModule) / 2.0f; // zint's raster module is 2 pixels at scale 1
    return s;
}

bool encode(zint_symbol &s, const QByteArray &data)
{
    return ZBarcode_Encode(&s, reinterpret_cast<const unsigned char *>(data.constData()), int(data.size())) < ZINT_ERROR;
}

// The symbol as zint draws it, packed as the two-colour BMP zint itself
// writes (white the first colour, rows from the bottom up, each padded to
// four bytes), with `dpi` in its header: written by the desk, a write that
// fails is noticed, and the picture needs no second look.
QByteArray bmpOf(const zint_symbol &s, int dpi)
{
    const int width = s.bitmap_width, height = s.bitmap_height;
    const int rowSize = (width + 31) / 32 * 4;
    constexpr int HeadSize = 14 + 40 + 2 * 4;
    QByteArray bmp(HeadSize + qsizetype(rowSize) * height, '\0');
    char *head = bmp.data();
    const auto put32 = [head](int at, quint32 v) { qToLittleEndian<quint32>(v, head + at); };
    head[0] = 'B';
    head[1] = 'M';
    put32(2, quint32(bmp.size()));
    put32(10, HeadSize);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    qToLittleEndian<quint16>(1, head + 26); // one plane
    qToLittleEndian<quint16>(1, head + 28); // one bit a pixel
    const qint32 perMetre = dpi * 10000 / 254;
    put32(38, quint32(perMetre));
    put32(42, quint32(perMetre));
    put32(46, 2); // colours used
    put32(50, 2); // colours that matter
    put32(54, 0x00ffffff); // white, then black
    uchar *rows = reinterpret_cast<uchar *>(bmp.data()) + HeadSize;
    const size_t rgbRow = size_t(width) * 3;
    const auto rgb = [&](int y) { return reinterpret_cast<const uchar *>(s.bitmap) + size_t(height - 1 - y) * rgbRow; };
    for (int y = 0; y < height; ++y) {
        uchar *row = rows + size_t(y) * size_t(rowSize);
        // The bars of a row are those of the row under it but where the
        // symbol has more than one row.
        if (y > 0 && std::memcmp(rgb(y), rgb(y - 1), rgbRow) == 0) {
            std::memcpy(row, row - rowSize, size_t(rowSize));
            continue;
        }
        const uchar *pixel = rgb(y);
        for (int x = 0; x < width; ++x, pixel += 3)
            if (pixel[0] < 128) // dark
                row[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    return bmp;
}

// The pictures this desk wrote, by file, with the code each carries and the
// file's size and time then: a printed label draws its bars from the code
// only while the picture is still the one written for it.
struct Written {
    QString code;
    qint64 size = 0;
    QDateTime modified;
};
std::mutex writtenLock;
QHash<QString, Written> &written()
{
    static QHash<QString, Written> table;
    return table;
}

QString keyOf(const QString &file) { return QFileInfo(fs::nativePath(file)).absoluteFilePath(); }

void remember(const QString &file, const QString &code)
{
    const QFileInfo info(keyOf(file));
    const std::lock_guard<std::mutex> hold(writtenLock);
    written().insert(info.absoluteFilePath(), {code, info.size(), info.lastModified()});
}

void forget(const QString &file)
{
    const std::lock_guard<std::mutex> hold(writtenLock);
    written().remove(keyOf(file));
}

} // namespace

std::optional<std::vector<bool>> code128Modules(const QString &code)
{
    Symbol s = newSymbol(2);
    if (!encode(*s, code.toUtf8()))
        return std::nullopt;
    std::vector<bool> modules(size_t(s->width));
    for (int x = 0; x < s->width; ++x)
        modules[size_t(x)] = (s->encoded_data[0][x / 8] >> (x % 8)) & 1;
    return modules;
}

bool writeCode128Picture(const QString &code, const QString &imageFile, const fs::ScratchFolder &scratch,
                         const PictureShape &shape)
{
    const QByteArray data = code.toUtf8();
    Symbol s = newSymbol(shape.pixelsPerModule);
    // First pass only measures: the height that gives the picture its
    // proportions depends on how many modules the code takes.
    if (!encode(*s, data)) {
        forget(imageFile);
        fs::deleteFile(imageFile);
        return false;
    }
    const float heightModules = std::round(float(s->width) * float(shape.heightPerWidth));
    ZBarcode_Clear(s.get());
    s->height = heightModules;

    const int rc = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
    const int drawn = rc < ZINT_ERROR ? ZBarcode_Buffer(s.get(), 0) : rc;
    if (drawn >= ZINT_ERROR)
        throw barcodeError(*s, drawn, code, imageFile);
    const QByteArray bmp = bmpOf(*s, shape.dpi);
    s.reset();

    // Written in the caller's scratch folder, where no link can wait for
    // it, over the file of an earlier run when there is one of its own, and
    // put in place whole.
    forget(imageFile);
    fs::PartFile part(scratch.file(QStringLiteral("picture.bmp")));
    try {
        part.createOver(imageFile);
        part.write(bmp);
        part.close();
    } catch (const Error &e) {
        throw Error(e.number(), QStringLiteral("לא ניתן לכתוב את תמונת הברקוד %1: %2")
                                    .arg(fs::nativePath(imageFile), e.description()));
    }
    part.moveTo(imageFile);
    remember(imageFile, code);
    return true;
}

std::optional<QString> codeOfPicture(const QString &imageFile)
{
    const QFileInfo info(keyOf(imageFile));
    const std::lock_guard<std::mutex> hold(writtenLock);
    const auto it = written().constFind(info.absoluteFilePath());
    if (it == written().constEnd() || it->size != info.size() || it->modified != info.lastModified())
        return std::nullopt;
    return it->code;
}

} // namespace nv::zint
