#include "labels/LabelStock.h"

#include "common/Error.h"

namespace nv::labels {

QStringList LabelStockNames()
{
    return {QStringLiteral("4×6 אינץ'"), QStringLiteral("100×150 מ\"מ"),
            QStringLiteral("100×100 מ\"מ"), QStringLiteral("A6")};
}

QSizeF LabelStockSizeMm(LabelStock stock)
{
    switch (stock) {
    case LabelStock::Mm100x150: return {100.0, 150.0};
    case LabelStock::Mm100x100: return {100.0, 100.0};
    case LabelStock::A6: return {105.0, 148.0};
    case LabelStock::Inch4x6: break;
    }
    return {101.6, 152.4};
}

void PrintTestLabel(const QString &, LabelStock)
{
    throw Error(err::NotAvailable, QStringLiteral("הדפסת מדבקת ניסיון אינה זמינה עדיין"));
}

} // namespace nv::labels
