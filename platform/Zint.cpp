#include "platform/Zint.h"

#include "common/Error.h"

#include <zint.h>

#include <QDateTime>
#include <QFile>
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

// zint does not notice a write that fails, so the picture is checked: a
// whole BMP is as long as its header says. `shownName` is the name the clerk
// knows the picture by.
void setResolution(const QString &nativeFile, const QString &shownName, int dpi)
{
    QFile f(nativeFile);
    if (!f.open(QIODevice::ReadWrite))
        throw Error(err::PathFileAccess, QStringLiteral("Path/File access error: %1").arg(shownName));
    const QByteArray head = f.read(54);
    if (head.size() < 54 || !head.startsWith("BM") || qFromLittleEndian<quint32>(head.constData() + 14) < 40
        || qFromLittleEndian<quint32>(head.constData() + 2) != quint64(f.size()))
        throw Error(err::InvalidProcedureCall,
                    QStringLiteral("ברקוד: הקובץ שנכתב אינו BMP שלם: %1%2").arg(shownName, fs::fullDiskNote(nativeFile)));
    uchar res[8];
    const qint32 perMetre = dpi * 10000 / 254;
    qToLittleEndian<qint32>(perMetre, res);
    qToLittleEndian<qint32>(perMetre, res + 4);
    if (!f.seek(38) || f.write(reinterpret_cast<const char *>(res), 8) != 8 || !f.flush())
        throw Error(err::DiskFull, QStringLiteral("Disk full: %1").arg(shownName));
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

    // zint picks the format by the name's ending, so it always writes a
    // ".bmp" name, in the caller's scratch folder where no link can wait
    // for it; the picture is then put in place whole.
    fs::PartFile part(scratch.file(QStringLiteral("picture.bmp")));
    const QByteArray out = fs::nativePath(part.path()).toLocal8Bit();
    if (out.size() >= int(sizeof s->outfile))
        throw Error(err::PathFileAccess, QStringLiteral("Path/File access error: name too long: %1").arg(imageFile));
    std::memcpy(s->outfile, out.constData(), size_t(out.size()) + 1);

    const int rc = ZBarcode_Encode_and_Print(s.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                                             int(data.size()), 0);
    if (rc >= ZINT_ERROR)
        throw barcodeError(*s, rc, code, imageFile);
    s.reset();

    setResolution(QString::fromLocal8Bit(out), fs::nativePath(imageFile), shape.dpi);
    forget(imageFile);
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
