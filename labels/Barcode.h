#pragma once
// The consignment code of one parcel as a barcode picture for its label.

#include "platform/FileSystem.h"

#include <QString>

namespace nv::labels {

// The picture's geometry. The label shows it in a box of 166 by 60 CSS
// pixels, about 44 by 16 mm on paper, whatever its own size; so its
// proportions follow that box and it is never squashed one way more than the
// other. The box's width is all the bars get: a 19-character code takes 178
// modules, which a 203-dpi label printer draws with barely two dots each.
// The picture therefore carries no quiet zone of its own (with one, such a
// code no longer scans at 203 dpi); the label centres it in a cell as wide
// as the label, whose blank page on both sides is the quiet zone.
inline constexpr int BarcodePixelsPerModule = 2; // 200 dpi: about natural size
inline constexpr int BarcodeShownWidth = 166;
inline constexpr int BarcodeShownHeight = 60;
inline constexpr int BarcodeDpi = 200;

// Writes a BMP of `code` as Code 128 (its own check character included), no
// text under the bars, 200 dpi in both directions; an existing file is
// replaced. Data the symbology cannot carry (no text, Hebrew) writes no
// picture and removes an older one of that name; a file that cannot be
// written is an nv::Error with the barcode library's own message.
void WriteBarcodePicture(const QString &code, const QString &imageFile);
// The same, written in `scratch` first (a folder of the caller's own beside
// the picture) and renamed into place whole: a run of many pictures makes
// one such folder, not one per picture.
void WriteBarcodePicture(const QString &code, const QString &imageFile, const fs::ScratchFolder &scratch);

} // namespace nv::labels
