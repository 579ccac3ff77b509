#pragma once
// The label page of one document: page head and styles, then one label per
// parcel in the chosen layout, each with its barcode picture.

#include "labels/LabelLayouts.h"

#include <QString>
#include <QtGlobal>
#include <functional>

namespace nv::labels {

// The page's name in the temporary folder.
inline const QString LabelPageName = QStringLiteral("nvprint1.htm");

// What the run reads from the panel.
struct LabelPanel {
    QString logo;      // txtLogo: path of the sender's logo picture
    QString fontSize1; // txtLabFontSize(0): points of style Ttl1
    QString fontSize3; // txtLabFontSize(3): points of style Ttl3
    SenderDetails sender;
};

// Progress texts for Message1.
using Progress = std::function<void(const QString &)>;

// The marker comment's address; Internet Explorer opens a page that carries
// it in the Internet zone instead of the local machine zone.
inline const QString SavedFromUrl = QStringLiteral("about:internet");

// HTML, head, styles and the opening BODY tag; the page prints itself on
// load only when nobody else prints it (autoPrint false).
void WritePageHead(TextWriter &out, const QString &fontSize1, const QString &fontSize3, bool autoPrint);

// The code on parcel `packNum`: the stored code for the first, the number,
// "-" and the parcel number in at least two digits for the others
// (5000-02, 5000-100). A document that was never numbered has none: an
// nv::Error naming `document`.
QString PackageCode(const QVariant &upsNum, const QVariant &upsCode, int packNum, const QString &document);

// tempPath + "\nvbar" + number in at least two digits + ".bmp".
QString BarcodeFileName(const QString &tempPath, int number);

// Writes the label page `pFileName` of document `pReference1` of type
// `pDocType` from the log `pDBFile`; barcode pictures go into `pTempPath`.
// Layout: -1 or 0 classic, 1 compact, anything else no label. The page is
// written under a passing name and put in place only when complete; on a
// failure (nv::Error) no page is left and every file is closed.
void CreateHTMLLabels(const QString &pFileName, const QString &pDBFile, const QString &pReference1, qint16 pDocType,
                      const QString &pTempPath, qint16 pLabelFormat, bool pShowSender, bool pShowBarcode,
                      bool pAutoPrint, const LabelPanel &panel, const Progress &progress = {});

} // namespace nv::labels
