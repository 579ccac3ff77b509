#pragma once
// The two label layouts: one HTML table per parcel, appended to a label page
// whose head is already written. Both read the document's row of the label
// query and the sender's details from the panel.

#include "platform/LocalDb.h"
#include "platform/TextFile.h"

#include <QString>
#include <QVariant>
#include <array>

namespace nv::labels {

inline constexpr int SenderDetailCount = 9;

// The panel's sender block, elements 0 to 8: the values (txtParam) and their
// captions (LblParam). A value counts as present when it is not empty.
struct SenderDetails {
    std::array<QString, SenderDetailCount> values;
    std::array<QString, SenderDetailCount> captions;
};

// The captions the panel shows: "שם השולח:", "עיר:", ... "הערות:".
const std::array<QString, SenderDetailCount> &senderCaptions();

// HtmlEscape, and ' too, for a value inside a single-quoted attribute.
QString htmlAttribute(const QString &s);

// "#0.00": 1500 -> "1500.00".
QString amountText(const QVariant &v);
// dd/mm/yyyy; Null gives the empty text.
QString dateText(const QVariant &v);

// Classic layout.
void WriteFullLabel(TextWriter &out, const db::Recordset &row, const QString &upsCode, const QString &bitmap,
                         int packNum, const QString &logo, bool showSender, bool showBarcode,
                         const SenderDetails &sender);
// Compact layout.
void WriteCompactLabel(TextWriter &out, const db::Recordset &row, const QString &upsCode, const QString &bitmap,
                          int packNum, const QString &logo, bool showSender, bool showBarcode,
                          const SenderDetails &sender);

} // namespace nv::labels
