#include "shell/ParamStore.h"

#include "common/Error.h"
#include "common/FieldHelpers.h"
#include "platform/SettingsStore.h"
#include "shell/CardPrivate.h"

#include <QDate>
#include <optional>

namespace nv {

const QList<SettingRow> &SettingRows()
{
    static const QList<SettingRow> rows = [] {
        QList<SettingRow> r = {
            {QStringLiteral("DBLocation"), QStringLiteral("txtDBLocation"), ObjType::Text, QStringLiteral("c:\\program files\\nvship")},
            {QStringLiteral("Logo"), QStringLiteral("txtLogo"), ObjType::Text, QStringLiteral("c:\\norvak")},
            {QStringLiteral("EmailOK"), QStringLiteral("chkEmailOK"), ObjType::Value, QStringLiteral("0")},
            {QStringLiteral("DriverTitle"), QStringLiteral("chkDriverTitle"), ObjType::Value, QStringLiteral("0")},
            {QStringLiteral("FromRef1"), QStringLiteral("txtFromRef1"), ObjType::Text, QString()},
            {QStringLiteral("ToRef1"), QStringLiteral("txtToRef1"), ObjType::Text, QString()},
            {QStringLiteral("dtFromDate"), QStringLiteral("dtFromDate(1)"), ObjType::Value, QStringLiteral("01/01/1980")},
            {QStringLiteral("dtToDate"), QStringLiteral("dtToDate(1)"), ObjType::Value, QStringLiteral("01/01/2025")},
            {QStringLiteral("FontSize"), QStringLiteral("txtFontSize"), ObjType::Text, QStringLiteral("9")},
            {QStringLiteral("FileType"), QStringLiteral("cmbFileType"), ObjType::ListIndex, QStringLiteral("0")},
            {QStringLiteral("BoxesFrom"), QStringLiteral("cmbBoxesFrom"), ObjType::ListIndex, QStringLiteral("0")},
            {QStringLiteral("FldBoxesFrom"), QStringLiteral("txtBoxesFrom"), ObjType::Text, QString()},
            {QStringLiteral("CODRemFrom"), QStringLiteral("chkCODRemFrom"), ObjType::Value, QStringLiteral("0")},
            {QStringLiteral("ShowSenderDetails"), QStringLiteral("chkSenderDetails"), ObjType::Value, QStringLiteral("1")},
            {QStringLiteral("ShowBarcode"), QStringLiteral("chkShowBarcode"), ObjType::Value, QStringLiteral("1")},
            {QStringLiteral("LabFontSize3"), QStringLiteral("txtLabFontSize(3)"), ObjType::Text, QStringLiteral("14")},
            // Neither begins another key nor is begun by one, since
            // definitions files find their lines by the key's beginning.
            {QStringLiteral("SenderFontSize"), QStringLiteral("txtLabFontSize(0)"), ObjType::Text, QStringLiteral("14")},
            {QStringLiteral("DefPrinter"), QStringLiteral("cmbPrinter"), ObjType::ListIndex, QStringLiteral("-1")},
            {QStringLiteral("AutoPrint"), QStringLiteral("chkAutoPrint"), ObjType::Value, QStringLiteral("0")},
        };
        for (int i = 0; i < 9; ++i)
            r.append({QStringLiteral("SenderParam%1").arg(i), QStringLiteral("txtParam(%1)").arg(i), ObjType::Text, QString()});
        r.append({QStringLiteral("InvNum"), QStringLiteral("txtInvNum"), ObjType::Text, QStringLiteral("184586")});
        r.append({QStringLiteral("DocType"), QStringLiteral("cmbDocType"), ObjType::ListIndex, QStringLiteral("0")});
        r.append({QStringLiteral("LabelFormat"), QStringLiteral("cmbLabelFormat"), ObjType::ListIndex, QStringLiteral("0")});
        r.append({QStringLiteral("SuppCode"), QStringLiteral("txtSuppCode"), ObjType::Text, QString()});
        r.append({QStringLiteral("ReadFromDate"), QStringLiteral("txtReadFromDate"), ObjType::Text, QStringLiteral("01/01/2009")});
        // Last, so that the lines of older definitions files keep their order.
        r.append({QStringLiteral("LabelStock"), QStringLiteral("cmbLabelStock"), ObjType::ListIndex, QStringLiteral("0")});
        return r;
    }();
    return rows;
}

const QList<SettingRow> &MailSettingRows()
{
    // No key here begins another key of the section or is begun by one.
    static const QList<SettingRow> rows = {
        {QStringLiteral("SmtpServer"), QStringLiteral("txtSmtpServer"), ObjType::Text, QString()},
        {QStringLiteral("SmtpPort"), QStringLiteral("txtSmtpPort"), ObjType::Text, QStringLiteral("25")},
        {QStringLiteral("SmtpSecurity"), QStringLiteral("cmbSmtpSecurity"), ObjType::ListIndex, QStringLiteral("0")},
        {QStringLiteral("SmtpUser"), QStringLiteral("txtSmtpUser"), ObjType::Text, QString()},
        {QStringLiteral("SmtpPassword"), QStringLiteral("txtSmtpPassword"), ObjType::Text, QString()},
        {QStringLiteral("SmtpSender"), QStringLiteral("txtSmtpSender"), ObjType::Text, QString()},
        {QStringLiteral("MailOutbox"), QStringLiteral("txtMailOutbox"), ObjType::Text, QString()},
    };
    return rows;
}

namespace {

QString defaultText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return FieldText(v);
}

// How a line of a definitions file sets a control: a number at the start
// of the text for lists and check boxes (0 when there is none).
void setFromDefinitionValue(ControlRef &c, ObjType type, const QString &value)
{
    switch (type) {
    case ObjType::Text:
        c.setText(value);
        return;
    case ObjType::ListIndex:
        // A file saved where the list was empty has no line for it; on a
        // list that is still empty there is nothing to select, and refusing
        // would leave every later setting of the file unread.
        if (value.isEmpty() && c.listCount() == 0)
            return c.setListIndex(-1);
        c.setListIndex(DefinitionsFile::leadingNumber(value));
        return;
    case ObjType::Value:
        if (c.isDatePicker()) {
            // A file without the date line leaves the picker's date alone.
            if (!value.isEmpty())
                c.setValueText(value);
            return;
        }
        c.setValueText(QString::number(DefinitionsFile::leadingNumber(value)));
        return;
    }
}

} // namespace

void Card::SetGetRegPrm(quint8 Action, const QString &pRegApp, const QString &pRegSection, const QString &pParName,
                        ControlRef pObjRef, quint8 pObjType, const QVariant &pDefault, qint16 pFileID)
{
    if (pObjType < 1 || pObjType > 3)
        return; // an unknown property moves nothing
    const ObjType type = static_cast<ObjType>(pObjType);
    if (pObjRef.isNull())
        throw Error(err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument: no control for %1").arg(pParName));
    switch (Action) {
    case SaveToStore:
        d_->settings->save(pRegApp, pRegSection, pParName, pObjRef.get(type));
        return;
    case LoadFromStore:
        pObjRef.set(type, d_->settings->getSetting(pRegApp, pRegSection, pParName, defaultText(pDefault)));
        return;
    case WriteToFile:
        if (type == ObjType::ListIndex && pObjRef.listIndex() < 0)
            return; // nothing selected: no line
        d_->writeDefLine(pFileID, pRegSection, pParName, pObjRef.get(type));
        return;
    case ReadFromFile:
        setFromDefinitionValue(pObjRef, type, d_->readDefValue(pFileID, pRegSection, pParName));
        return;
    default:
        return;
    }
}

void Card::SetGetRegParams(quint8 Action, qint16 pFileID)
{
    if (Action == SaveToStore)
        d_->settings->save(RegApp, RegSection, QStringLiteral("CompanyDir"), d_->CompanyDir);
    else if (Action == LoadFromStore)
        d_->CompanyDir = d_->settings->getSetting(RegApp, RegSection, QStringLiteral("CompanyDir"), QStringLiteral("c:\\ntest"));
    // Saving stops at the first row that fails, and says so. Loading goes
    // on past a value a control cannot take (a printer that is gone): were
    // the later rows left empty, the next save would write the empties over
    // the clerk's settings. The refused rows are named once, at the end.
    const bool loading = Action == LoadFromStore || Action == ReadFromFile;
    QStringList refused;
    std::optional<Error> first;
    auto apply = [&](const SettingRow &row) {
        try {
            SetGetRegPrm(Action, RegApp, RegSection, row.key, control(row.control), static_cast<quint8>(row.type),
                         row.fallback, pFileID);
        } catch (const Error &e) {
            if (!loading)
                throw;
            refused << QStringLiteral("%1 (%2)").arg(row.key, e.description());
            if (!first)
                first = e;
        }
    };
    for (const SettingRow &row : SettingRows())
        apply(row);
    if (Action == SaveToStore || Action == LoadFromStore)
        for (const SettingRow &row : MailSettingRows())
            apply(row);
    if (first)
        throw Error(first->number(), QStringLiteral("הגדרות שלא נטענו: %1. שאר ההגדרות נטענו.").arg(refused.join(QStringLiteral(", "))));
}

void Card::LoadConnParams()
{
    auto load = [this](const char *key, QString &target, const QString &fallback) {
        try {
            target = d_->settings->getSetting(RegApp, RegSection, QString::fromLatin1(key), fallback);
        } catch (...) {
        }
    };
    load("ConnServer", d_->ConnServer, QStringLiteral("server"));
    load("ConnUID", d_->ConnUID, QStringLiteral("sa"));
    load("ConnPWD", d_->ConnPWD, QString());
    load("ConnDataBase", d_->ConnDataBase, QStringLiteral("norvak02"));
    try {
        const QString stored = d_->settings->getSetting(RegApp, RegSection, QStringLiteral("ConnType"), QStringLiteral("0"));
        if (IsNumeric(stored)) {
            const double v = RoundHalfEven(stored.trimmed().toDouble() + 1);
            if (v >= -32768 && v <= 32767)
                d_->ConnType = static_cast<qint16>(v);
        }
    } catch (...) {
    }
}

} // namespace nv
