#pragma once
// The user's default printer, switched to the label printer for a print run
// and put back after it, even when the desk that switched it was killed: the
// printer to put back is written to a small state file beside the user's
// settings before the switch, and removed once it is back.

#include <QString>

namespace nv::labels {

// The state file: "default-printer.state" in the folder of the user's
// settings file.
QString DefaultPrinterStateFile();

// What to note as the user's default printer when a desk starts. A state
// file left by a desk that is gone (killed while printing) means the label
// printer is still the default: that desk's printer is put back first and
// the file removed. A desk still printing keeps its file, and its printer is
// the one to note, not the label printer it switched to.
QString NoteDefaultPrinterAtStart();

// The switch of one print run. `chosen` (the printer list's choice, empty
// for none) becomes the default; restore() puts `noted` (the default noted
// at start) back whether or not anything was switched, as the run always
// did. Destroyed without restore() (a failed run), it still puts the
// printer back and ignores any failure doing so.
class PrinterSwitch {
public:
    PrinterSwitch(const QString &chosen, const QString &noted);
    PrinterSwitch(const PrinterSwitch &) = delete;
    PrinterSwitch &operator=(const PrinterSwitch &) = delete;
    ~PrinterSwitch();

    // The printer this run prints on: the chosen one, else the current
    // default (empty when the machine has none).
    QString target() const { return target_; }
    // Puts the noted printer back; nv::Error when the printing system
    // refuses.
    void restore();

private:
    QString noted_;
    QString target_;
    bool recorded_ = false;
    bool restored_ = false;
};

// Forgets the state file when it is this desk's own (shut-down).
void ForgetOwnPrinterState();

} // namespace nv::labels
