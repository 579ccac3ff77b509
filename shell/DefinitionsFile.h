#pragma once
// An open definitions file of the control, by its file number.

#include "platform/TextFile.h"
#include "shell/Card.h"

namespace nv {

struct Card::DefFile {
    TextWriter writer;   // open for output
    QStringList lines;   // read whole for input
    bool forOutput = false;
};

} // namespace nv
