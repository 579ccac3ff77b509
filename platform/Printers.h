#pragma once
// The printers of the user, as CUPS knows them. The desk changes the user's
// default destination for the length of a print run and puts it back, the
// way `lpoptions -d` does; every other program of that user sees the change
// meanwhile, as it did on the desk's first platform.

#include <QString>
#include <QStringList>

namespace nv::printers {

// The user's current default destination; empty when there is none (or no
// CUPS server answers).
QString defaultPrinter();

// Every destination, in the order CUPS lists them ("name" or
// "name/instance").
QStringList printerNames();

// Makes `name` the user's default destination. An unknown name, or one that
// cannot be saved, is an nv::Error with CUPS's own reason.
void setDefaultPrinter(const QString &name);

// Hands `file` (a PDF) to the destination `name` as one job titled `title`;
// the job's number. A refused job is an nv::Error with CUPS's reason.
int printFile(const QString &name, const QString &file, const QString &title);

// Hands `data` to the destination `name` as one raw job (no filter of the
// printing system touches it: the printer's own language, ZPL); the job's
// number, or an nv::Error with CUPS's reason.
int printRaw(const QString &name, const QByteArray &data, const QString &title);

// The destination's make and model as its queue names it ("Zebra ZPL Label
// Printer", "Local Raw Printer"); empty when it names none.
QString makeAndModel(const QString &name);

// The destination's default media as width and height in millimetres, from
// its PWG name ("iso_a6_105x148mm", "na_index-4x6_4x6in"); false when the
// destination names none the desk can read.
bool defaultMediaSize(const QString &name, double &widthMm, double &heightMm);

// The destination's default resolution in dots per inch (across the
// paper); 0 when the destination or its driver names none.
int defaultResolution(const QString &name);

} // namespace nv::printers
