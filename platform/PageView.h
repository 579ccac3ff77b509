#pragma once
// The windows that show the desk's pages (labels, manifests) and print
// what they show.

#include "platform/PageDocument.h"
#include "platform/PagePrint.h"

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace nv::page {

// The printer a viewer's "הדפס" prints on when pressed; empty for none.
using PrinterChoice = std::function<QString()>;

// The label viewer of a print run: every label as a page of the label stock
// on `paper`, as it will print, with "הדפס N מדבקות" (accepts) and "סגור"
// (rejects). The caller runs it modally and prints on acceptance.
QDialog *createLabelViewer(const QString &pagePath, const QString &title, const Paper &paper, QWidget *parent = nullptr);

// A viewer that stays open and prints what it shows on "הדפס" (Ctrl+P) to
// `printer()`, through a PDF in the desk's temporary folder, which is kept
// and named when there is no printer; "סגור" (Escape) closes it. A page of
// labels shows its sheets on that printer's paper, any other page runs on,
// right to left, at the window's width, and prints on its side.
QDialog *createPageViewer(const QString &pagePath, const QString &title, PrinterChoice printer, QWidget *parent = nullptr);

// With `offerPrint` the label viewer on the common label size, else the
// page viewer printing on the default printer.
QDialog *createViewer(const QString &pagePath, const QString &title, bool offerPrint, QWidget *parent = nullptr);

} // namespace nv::page
