#include "labels/Barcode.h"

#include "common/Error.h"
#include "platform/FileSystem.h"

#include <zint.h>

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace nv::labels {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

constexpr int PathFileAccess = 75;
// 200 dots per inch in the BMP's own unit.
constexpr qint32 PixelsPerMetre = BarcodeDpi * 10000 / 254; // 7874

Error barcodeError(const zint_symbol &s, int rc, const QString &code, const QString &file)
{
    const QString why = QString::fromUtf8(s.errtxt);
    if (rc == ZINT_ERROR_FILE_ACCESS || rc == ZINT_ERROR_FILE_WRITE)
        return Error(PathFileAccess, QStringLiteral("לא ניתן לכתוב את תמונת הברקוד %1: %2").arg(file, why));
    return Error(err::InvalidProcedureCall, QStringLiteral("לא ניתן ליצור ברקוד לקוד '%1': %2").arg(code, why));
}

Symbol newSymbol()
{
    Symbol s(ZBarcode_Create());
    if (!s)
        throw Error(7, QStringLiteral("Out of memory"));
    s->symbology = BARCODE_CODE128;
    s->input_mode = UNICODE_MODE; // the code arrives as Unicode; what Latin-1 lacks is refused
    s->show_hrt = 0;              // the label prints the code in its own row
    s->output_options = BARCODE_NO_QUIET_ZONES; // see Barcode.h
    s->scale = BarcodePixelsPerModule / 2.0f; // zint's raster module is 2 pixels at scale 1
    return s;
}

// zint does not notice a write that fails, so the picture is checked: a
// whole BMP is as long as its header says. `shownName` is the name the clerk
// knows the picture by.
void setResolution(const QString &nativeFile, const QString &shownName)
{
    QFile f(nativeFile);
    if (!f.open(QIODevice::ReadWrite))
        throw Error(PathFileAccess, QStringLiteral("Path/File access error: %1").arg(shownName));
    const QByteArray head = f.read(54);
    if (head.size() < 54 || !head.startsWith("BM") || qFromLittleEndian<quint32>(head.constData() + 14) < 40
        || qFromLittleEndian<quint32>(head.constData() + 2) != quint64(f.size()))
        throw Error(err::InvalidProcedureCall,
                    QStringLiteral("ברקוד: הקובץ שנכתב אינו BMP שלם: %1%2").arg(shownName, fs::fullDiskNote(nativeFile)));
    uchar res[8];
    qToLittleEndian<qint32>(PixelsPerMetre, res);
    qToLittleEndian<qint32>(PixelsPerMetre, res + 4);
    if (!f.seek(38) || f.write(reinterpret_cast<const char *>(res), 8) != 8 || !f.flush())
        throw Error(61, QStringLiteral("Disk full: %1").arg(shownName));
}

} // namespace

void WriteBarcodePicture(const QString &code, const QString &imageFile)
{
    std::optional<fs::ScratchFolder> scratch;
    try {
        scratch.emplace(fs::folderOf(imageFile));
    } catch (const Error &e) {
        throw Error(PathFileAccess, QStringLiteral("לא ניתן לכתוב את תמונת הברקוד %1: %2").arg(imageFile, e.description()));
    }
    WriteBarcodePicture(code, imageFile, *scratch);
}

void WriteBarcodePicture(const QString &code, const QString &imageFile, const fs::ScratchFolder &scratch)
{
    const QByteArray data = code.toUtf8();
    Symbol s = newSymbol();

    // First pass only measures: the height that gives the picture the shown
    // box's proportions depends on how many modules the code takes.
    int rc = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
    if (rc >= ZINT_ERROR) {
        // Text the symbology cannot carry (none, Hebrew) makes no picture,
        // as the library's answer was always passed over; the page then
        // shows a missing picture, never an older one of that name.
        fs::deleteFile(imageFile);
        return;
    }
    const int modules = s->width;
    const float heightModules = std::round(float(modules) * BarcodeShownHeight / BarcodeShownWidth);
    ZBarcode_Clear(s.get());
    s->height = heightModules;

    // zint picks the format by the name's ending, so it always writes a
    // ".bmp" name, in the caller's scratch folder where no link can wait
    // for it; the picture is then put in place whole.
    fs::PartFile part(scratch.file(QStringLiteral("picture.bmp")));
    const QByteArray out = fs::nativePath(part.path()).toLocal8Bit();
    if (out.size() >= int(sizeof s->outfile))
        throw Error(PathFileAccess, QStringLiteral("Path/File access error: name too long: %1").arg(imageFile));
    std::memcpy(s->outfile, out.constData(), size_t(out.size()) + 1);

    rc = ZBarcode_Encode_and_Print(s.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                                   int(data.size()), 0);
    if (rc >= ZINT_ERROR)
        throw barcodeError(*s, rc, code, imageFile);
    s.reset();

    setResolution(QString::fromLocal8Bit(out), fs::nativePath(imageFile));
    part.moveTo(imageFile);
}

} // namespace nv::labels
