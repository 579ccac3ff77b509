#pragma once
// Code 128 symbols through libzint: the picture file a label page shows, and
// the symbol's own module layout, from which printed labels draw their bars
// on whole printer dots instead of scaling the picture.

#include "platform/FileSystem.h"

#include <QString>
#include <optional>
#include <vector>

namespace nv::zint {

// The symbol of `code` (its check character included) as one flag per
// module, dark or light, without quiet zones; none when Code 128 cannot
// carry the text (none, Hebrew).
std::optional<std::vector<bool>> code128Modules(const QString &code);

// Quiet zone on each side of a Code 128 symbol, in modules.
inline constexpr int Code128QuietModules = 10;

// Writes `code` as a Code 128 BMP of `pixelsPerModule` pixels a module, no
// text and no quiet zone, `heightFor(modules)` modules high, at `dpi` in
// the header, through `scratch` and renamed into place whole. Text the
// symbology cannot carry writes nothing and removes an older file of that
// name; false then. A file that cannot be written is an nv::Error.
struct PictureShape {
    int pixelsPerModule = 2;
    int dpi = 200;
    double heightPerWidth = 0; // the picture's height over its width
};
bool writeCode128Picture(const QString &code, const QString &imageFile, const fs::ScratchFolder &scratch,
                         const PictureShape &shape);

// The code a picture written above carries, while the file is as it was
// written; none for any other file.
std::optional<QString> codeOfPicture(const QString &imageFile);

} // namespace nv::zint
