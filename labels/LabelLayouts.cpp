/*
 * Writes one parcel's label as HTML table rows, in one of two layouts, onto a writer whose page
 * head is already written; each call leaves the writer open for the next parcel. Both writers open
 * the page-wide outer table, optionally add a barcode row and a sender block, then write an inner
 * table of recipient rows, a rule, and a second inner table with the pack count, cargo,
 * cash-on-delivery and document rows. The small helpers above the writers build the markup lines.
 * Fields reads a column of the current row by name, and Sender reads the nine panel details by
 * index.
 */
#include "labels/LabelLayouts.h"

#include "common/FieldHelpers.h"

#include <QDateTime>
#include <initializer_list>

namespace nv::labels {

namespace {

using L = QLatin1String;

// Each label opens this table itself and ends it with its own "</table>", so parcels stack as
// separate page-sized tables.
const QString OuterTable =
    QStringLiteral("<table width='100%' height='100%' border='0' cellpadding='0' cellspacing='0' dir='rtl'>");
// InnerTable0 holds the recipient rows with no cell spacing; InnerTable1 holds the pack and
// payment rows with one pixel of spacing.
const QString InnerTable0 =
    QStringLiteral("   <table width='100%' border='0' cellpadding='1' cellspacing='0' dir='rtl'>");
const QString InnerTable1 =
    QStringLiteral("   <table width='100%' border='0' cellpadding='1' cellspacing='1' dir='rtl'>");
// A whole two-column row, so it may only be written where a row of the outer table may stand.
const QString Rule = QStringLiteral(" <tr><td colspan=2><hr noshade color='black' size='2'></td></tr>");

void lines(TextWriter &w, std::initializer_list<QString> ls)
{
    for (const QString &l : ls)
        w.writeLine(l);
}

// Both arguments must already be complete cell lines, from cell() or a literal "<td>" line.
void row(TextWriter &w, const QString &captionLine, const QString &valueLine)
{
    lines(w, {QStringLiteral("    <tr>"), captionLine, valueLine, QStringLiteral("    </tr>")});
}

// The text goes in unchanged, so callers pass escaped or HTML text. An empty class gives a bare
// cell styled by the page's TD rule; cell("Ttl3", "x") gives "     <td class=Ttl3>x</td>".
QString cell(const QString &cls, const QString &text)
{
    return cls.isEmpty() ? QStringLiteral("     <td>") + text + QStringLiteral("</td>")
                         : QStringLiteral("     <td class=") + cls + QLatin1Char('>') + text + QStringLiteral("</td>");
}

// 166 by 60 matches BarcodeShownWidth and BarcodeShownHeight, which give the picture its
// proportions. The path is escaped because it sits in a single-quoted attribute.
QString barcodeImage(const QString &bitmap)
{
    return QStringLiteral("<img src='") + htmlAttribute(bitmap) + QStringLiteral("' width=166 height=60 border='0'>");
}

// "Longer than one character": a one-character value such as "-" or the
// import's "?" is a blank field the clerk did not fill.
bool filled(const QVariant &v) { return FieldText(v).size() > 1; }

// False for an invalid, null or unconvertible value, and for the zero day at exactly midnight. Any
// time later on that day, or any later day, counts, so the zero date alone hides the due-date row.
bool afterDayZero(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    const QDateTime dt = v.toDateTime();
    if (!dt.isValid())
        return false;
    const QDate zero(1899, 12, 30);
    return dt.date() > zero || (dt.date() == zero && dt.time() > QTime(0, 0));
}

// Multi-line free text keeps its lines on the label.
QString multiLine(const QVariant &v) { return CR2Tag(Field2HTML(v)); }

// Holds only a reference: the recordset must outlive it, and each call reads whichever row is
// current, e.g. f("Zip") is r.value("Zip").
struct Fields {
    const db::Recordset &r;
    QVariant operator()(const char *name) const { return r.value(QString::fromLatin1(name)); }
};

// Indices run from 0 to SenderDetailCount - 1 and are not range-checked. Presence tests the raw
// value, while caption() and value() return escaped text.
struct Sender {
    const SenderDetails &d;
    bool present(int i) const { return !d.values[i].isEmpty(); }
    QString value(int i) const { return HtmlEscape(d.values[i]); }
    QString caption(int i) const { return HtmlEscape(d.captions[i]); }
    // Caption and value of each present detail in [from, to], run together.
    QString run(int from, int to) const
    {
        QString s;
        for (int i = from; i <= to; ++i)
            if (present(i))
                s += caption(i) + value(i) + QStringLiteral(" | ");
        return s;
    }
};

// Closes the three levels opened by " <tr>", "  <td colspan=2>" and an inner table, in reverse
// order.
void tableClose(TextWriter &w)
{
    lines(w, {QStringLiteral("   </table>"), QStringLiteral("  </td>"), QStringLiteral(" </tr>")});
}

} // namespace

const std::array<QString, SenderDetailCount> &senderCaptions()
{
    // Built once, on first use; its order is the index order of SenderDetails.
    static const std::array<QString, SenderDetailCount> c = {
        QStringLiteral("שם השולח:"), QStringLiteral("עיר:"),   QStringLiteral("רחוב:"),
        QStringLiteral("בית:"),      QStringLiteral("חדר:"),   QStringLiteral("קומה:"),
        QStringLiteral("מיקוד:"),    QStringLiteral("טלפון:"), QStringLiteral("הערות:"),
    };
    return c;
}

QString htmlAttribute(const QString &s)
{
    QString out = HtmlEscape(s);
    // HtmlEscape is applied first; the apostrophe is also replaced so that a path containing '
    // cannot end the single-quoted src attribute early.
    out.replace(QLatin1Char('\''), L("&#39;"));
    return out;
}

// Two decimals with no grouping, after Field2Num converts the value.
QString amountText(const QVariant &v) { return QString::number(Field2Num(v), 'f', 2); }

QString dateText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    // A date-only variant is formatted directly. Anything else goes through toDateTime, so the
    // time part is dropped.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy"));
}

void WriteFullLabel(TextWriter &w, const db::Recordset &rs, const QString &upsCode, const QString &bitmap,
                         int packNum, const QString &logo, bool showSender, bool showBarcode,
                         const SenderDetails &details)
{
    const Fields f{rs};
    const Sender sender{details};
    const QString ttl1 = QStringLiteral("Ttl1"), ttl3 = QStringLiteral("Ttl3");

    w.writeLine(OuterTable);
    // A hidden barcode drops all three rows: the picture, the code text and the rule under them.
    if (showBarcode) {
        w.writeLine(QStringLiteral(" <tr><td class=BMPBar colspan=2>") + barcodeImage(bitmap));
        w.writeLine(QStringLiteral("</td></tr>"));
        w.writeLine(QStringLiteral(" <tr><td class=UPSCode colspan=2>") + HtmlEscape(upsCode) + QStringLiteral("</td></tr>"));
        w.writeLine(Rule);
    }
    lines(w, {QStringLiteral(" <tr>"), QStringLiteral("  <td colspan=2>"), InnerTable0});

    if (showSender) {
        // A logo takes the place of the sender's name value; caption 0 is shown beside it even
        // when that value is empty. Without a logo, the name row appears only when the value is
        // present. Details 1 to 8 each get their own row.
        if (!logo.isEmpty())
            row(w, cell({}, sender.caption(0)),
                QStringLiteral("     <td><img src='") + htmlAttribute(logo) + QStringLiteral("' border='0'></td>"));
        else if (sender.present(0))
            row(w, cell(ttl1, sender.caption(0)), cell(ttl1, sender.value(0)));
        for (int i = 1; i < SenderDetailCount; ++i)
            if (sender.present(i))
                row(w, cell(ttl1, sender.caption(i)), cell(ttl1, sender.value(i)));
        w.writeLine(Rule);
    }

    // Name and street rows are always written, even when blank; the later recipient rows need
    // filled(), so one-character blanks are skipped.
    row(w, cell({}, QStringLiteral("שם נמען:")), cell(ttl3, Field2HTML(f("CustName"))));
    row(w, cell({}, QStringLiteral("רחוב:")), cell(ttl3, multiLine(f("Address1"))));
    if (filled(f("Zip")))
        row(w, cell({}, QStringLiteral("מיקוד:")), cell(ttl3, Field2HTML(f("Zip"))));
    if (filled(f("Phone")))
        row(w, cell({}, QStringLiteral("טלפון:")), cell(ttl3, Field2HTML(f("Phone"))));
    if (filled(f("Mobile")))
        row(w, cell({}, QStringLiteral("טלפון נייד:")), cell(ttl3, Field2HTML(f("Mobile"))));
    if (filled(f("Contact")))
        row(w, cell({}, QStringLiteral("איש קשר:")), cell(ttl3, Field2HTML(f("Contact"))));
    if (filled(f("Remarks")))
        row(w, cell({}, QStringLiteral("הערות:")), cell(ttl3, multiLine(f("Remarks"))));

    tableClose(w);
    w.writeLine(Rule);
    lines(w, {QStringLiteral(" <tr>"), QStringLiteral("  <td colspan=2>"), InnerTable1, QStringLiteral("    <tr>")});

    // A pallet shows a fixed "1" and, in the last column, Packs as the parcels on it. Otherwise
    // the row reads packNum of Packs.
    if (f("Plates").toBool())
        lines(w, {QStringLiteral("     <td width='30%' class=Ttl3>משטח:</td>"),
                  QStringLiteral("     <td width='20%' class=Ttl3>1</td>"),
                  QStringLiteral("     <td width='30%' class=Ttl3>חבילות במשטח:</td>")});
    else
        lines(w, {QStringLiteral("     <td width='30%' class=Ttl3>מס חבילה:</td>"),
                  QStringLiteral("     <td width='20%' class=Ttl3>") + QString::number(packNum) + QStringLiteral("</td>"),
                  QStringLiteral("     <td width='30%' class=Ttl3>מתוך:</td>")});
    lines(w, {QStringLiteral("     <td width='20%' class=Ttl3>") + Field2HTML(f("Packs")) + QStringLiteral("</td>"),
              QStringLiteral("    </tr>")});

    if (filled(f("CargoDetails")))
        row(w, cell({}, QStringLiteral("פרטי משלוח:")),
            QStringLiteral("     <td colspan=3>") + multiLine(f("CargoDetails")) + QStringLiteral("</td>"));

    // Payment rows appear only when CODType is true. The amount row needs a value above 0, the
    // date row needs afterDayZero, and the remark needs any non-empty text, so a one-character
    // remark still shows here, unlike filled() fields.
    if (f("CODType").toBool()) {
        row(w, cell({}, QStringLiteral("צורת תשלום:")), QStringLiteral("     <td colspan=3>גוביינא</td>"));
        if (Field2Num(f("CODValue")) > 0)
            lines(w, {QStringLiteral("    <tr>"), cell({}, QStringLiteral("סכום:")), cell({}, amountText(f("CODValue"))),
                      QStringLiteral("     <td colspan=2>שח</td>"), QStringLiteral("    </tr>")});
        if (afterDayZero(f("CODDate")))
            row(w, cell({}, QStringLiteral("תאריך לתשלום:")),
                QStringLiteral("     <td colspan=3>") + dateText(f("CODDate")) + QStringLiteral("</td>"));
        if (!NullToStr(f("CODRemark")).isEmpty())
            row(w, cell({}, QStringLiteral("הערות:")),
                QStringLiteral("     <td colspan=3>") + multiLine(f("CODRemark")) + QStringLiteral("</td>"));
    }

    // These two rows are always written, whatever the fields hold.
    lines(w, {QStringLiteral("    <tr>"), cell({}, QStringLiteral("מספר מסמך:")), cell({}, Field2HTML(f("Reference1"))),
              cell({}, QStringLiteral("מס אצל הלקוח:")), cell({}, Field2HTML(f("NumAtCard"))), QStringLiteral("    </tr>")});
    lines(w, {QStringLiteral("    <tr>"), cell({}, QStringLiteral("משלח:")), cell({}, Field2HTML(f("TrnspName"))),
              cell({}, QStringLiteral("תאריך:")), cell({}, dateText(f("PrintDate"))), QStringLiteral("    </tr>")});
    tableClose(w);
    w.writeLine(QStringLiteral("</table>"));
}

void WriteCompactLabel(TextWriter &w, const db::Recordset &rs, const QString &upsCode, const QString &bitmap,
                          int packNum, const QString &logo, bool showSender, bool showBarcode,
                          const SenderDetails &details)
{
    Q_UNUSED(upsCode); // the compact label prints no code text under its barcode
    const Fields f{rs};
    const Sender sender{details};
    const QString ttl1 = QStringLiteral("Ttl1"), ttl2 = QStringLiteral("Ttl2"), ttl3 = QStringLiteral("Ttl3");

    w.writeLine(OuterTable);
    if (showBarcode) {
        // This barcode cell has no colspan and no code text under it.
        w.writeLine(QStringLiteral(" <tr><td class=BMPBar>") + barcodeImage(bitmap));
        w.writeLine(QStringLiteral("</td></tr>"));
    }

    if (showSender) {
        // The sender's name sits in a nested table only when present; the print date fills the
        // left cell of the same row either way.
        lines(w, {QStringLiteral(" <tr>"), QStringLiteral("  <td>")});
        if (sender.present(0)) {
            w.writeLine(QStringLiteral("   <table border='0'>"));
            row(w, cell({}, sender.caption(0)), cell(ttl1, sender.value(0)));
            w.writeLine(QStringLiteral("   </table>"));
        }
        lines(w, {QStringLiteral("  </td>"),
                  QStringLiteral("  <td align='left'>") + dateText(f("PrintDate")) + QStringLiteral("</td>"),
                  QStringLiteral(" </tr>"), QStringLiteral(" <tr>"), QStringLiteral("  <td colspan=1>"),
                  QStringLiteral("   <table border='0' cellpadding='1' cellspacing='0' dir='rtl'>")});
        // Details 1 to 5 run into one line and 6 to 7 into another. Each row is written even when
        // its run is empty, leaving a blank cell.
        for (auto [from, to] : {std::pair{1, 5}, std::pair{6, 7}}) {
            lines(w, {QStringLiteral("    <tr>"), QStringLiteral("     <td class=Ttl1>")});
            w.write(sender.run(from, to));
            lines(w, {QStringLiteral("     </td>"), QStringLiteral("    </tr>")});
        }
        if (sender.present(8))
            lines(w, {QStringLiteral("    <tr>"), QStringLiteral("     <td class=Ttl1>"), sender.caption(8) + sender.value(8),
                      QStringLiteral("     </td>"), QStringLiteral("    </tr>")});
        // The logo goes in a separate cell beside the details, centred vertically. When there is
        // no logo the cell is written empty.
        lines(w, {QStringLiteral("   </table>"), QStringLiteral("  </td>"), QStringLiteral("  <td valign='middle'>")});
        if (!logo.isEmpty())
            w.writeLine(QStringLiteral("     <img src='") + htmlAttribute(logo) + QStringLiteral("' border='0'>"));
        lines(w, {QStringLiteral("  </td>"), QStringLiteral(" </tr>"), Rule});
    }

    // Street and zip use Ttl2, whose size is fixed at 12 in the page head, rather than the
    // panel-sized Ttl3 used for the name.
    lines(w, {QStringLiteral(" <tr><td colspan=2>"), InnerTable0});
    row(w, cell({}, QStringLiteral("שם נמען:")), cell(ttl3, Field2HTML(f("CustName"))));
    row(w, cell({}, QStringLiteral("רחוב:")), cell(ttl2, multiLine(f("Address1"))));
    if (filled(f("Zip")))
        row(w, cell({}, QStringLiteral("מיקוד:")), cell(ttl2, Field2HTML(f("Zip"))));

    // A one-character phone is a blank the classic label leaves out too; it
    // must not be glued onto the mobile number.
    QString phones = filled(f("Phone")) ? FieldText(f("Phone")) : QString();
    if (filled(f("Mobile")))
        phones += (phones.isEmpty() ? QString() : QStringLiteral(", ")) + FieldText(f("Mobile"));
    // Each part joined above is at least two characters, so this holds whenever either number was
    // filled. Phone "-" with Mobile "123" gives "123"; two filled numbers give "phone, mobile".
    if (phones.size() > 1)
        row(w, cell({}, QStringLiteral("טלפונים:")), cell(ttl2, HtmlEscape(phones)));

    if (filled(f("Contact")))
        row(w, cell({}, QStringLiteral("איש קשר:")), cell(ttl2, Field2HTML(f("Contact"))));
    if (filled(f("Remarks")))
        row(w, cell({}, QStringLiteral("הערות:")), cell(ttl2, multiLine(f("Remarks"))));

    tableClose(w);
    w.writeLine(Rule);
    lines(w, {QStringLiteral(" <tr>"), QStringLiteral("  <td colspan=2>"), InnerTable1, QStringLiteral("    <tr>")});
    // Pack count and total go in one two-column cell instead of four cells.
    if (f("Plates").toBool())
        w.writeLine(QStringLiteral("     <td colspan='2' class=Ttl2>משטח: 1 חבילות במשטח: ") + Field2HTML(f("Packs")) +
                    QStringLiteral("</td>"));
    else
        w.writeLine(QStringLiteral("     <td colspan='2' class=Ttl2>מס חבילה: ") + QString::number(packNum) +
                    QStringLiteral(" מתוך ") + Field2HTML(f("Packs")) + QStringLiteral("</td>"));
    w.writeLine(QStringLiteral("    </tr>"));

    if (filled(f("CargoDetails")))
        row(w, cell({}, QStringLiteral("פרטי משלוח:")), cell({}, multiLine(f("CargoDetails"))));

    if (f("CODType").toBool()) {
        lines(w, {QStringLiteral("    <tr>"), QStringLiteral("     <td colspan='2'>צורת תשלום: גוביינא</td>"),
                  QStringLiteral("    </tr>")});
        // Amount and due date share one row; a missing one becomes an empty cell, so the other
        // keeps its column.
        const bool amount = Field2Num(f("CODValue")) > 0;
        const bool due = afterDayZero(f("CODDate"));
        if (amount || due)
            lines(w, {QStringLiteral("    <tr>"),
                      amount ? cell({}, QStringLiteral("סכום: ") + amountText(f("CODValue")) + QStringLiteral(" שח"))
                             : QStringLiteral("     <td></td>"),
                      due ? cell({}, QStringLiteral("תאריך לתשלום: ") + dateText(f("CODDate")))
                          : QStringLiteral("     <td></td>"),
                      QStringLiteral("    </tr>")});
        if (!NullToStr(f("CODRemark")).isEmpty())
            lines(w, {QStringLiteral("    <tr>"),
                      QStringLiteral("     <td colspan=2>הערות: ") + multiLine(f("CODRemark")) + QStringLiteral("</td>"),
                      QStringLiteral("    </tr>")});
    }

    // The compact label has no carrier or date row here; its print date appears only in the sender
    // block, so it is missing when showSender is false.
    lines(w, {QStringLiteral("    <tr>"), cell({}, QStringLiteral("מספר מסמך: ") + Field2HTML(f("Reference1"))),
              cell({}, QStringLiteral("מס אצל הלקוח: ") + Field2HTML(f("NumAtCard"))), QStringLiteral("    </tr>")});
    tableClose(w);
    w.writeLine(QStringLiteral("</table>"));
}

} // namespace nv::labels
