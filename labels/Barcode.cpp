#include "labels/Barcode.h"

#include "common/Error.h"
#include "platform/FileSystem.h"
#include "platform/Zint.h"

#include <optional>

namespace nv::labels {

void WriteBarcodePicture(const QString &code, const QString &imageFile)
{
    std::optional<fs::ScratchFolder> scratch;
    try {
        scratch.emplace(fs::folderOf(imageFile));
    } catch (const Error &e) {
        throw Error(err::PathFileAccess, QStringLiteral("לא ניתן לכתוב את תמונת הברקוד %1: %2").arg(imageFile, e.description()));
    }
    WriteBarcodePicture(code, imageFile, *scratch);
}

void WriteBarcodePicture(const QString &code, const QString &imageFile, const fs::ScratchFolder &scratch)
{
    // Text the symbology cannot carry (none, Hebrew) makes no picture, as
    // the library's answer was always passed over; the page then shows a
    // missing picture, never an older one of that name.
    zint::writeCode128Picture(code, imageFile, scratch,
                              {BarcodePixelsPerModule, BarcodeDpi, double(BarcodeShownHeight) / BarcodeShownWidth});
}

} // namespace nv::labels
