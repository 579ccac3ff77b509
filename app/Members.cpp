/*
 * Defines the table of control members that the headless host can call by name. Each entry holds
 * the name, its allowed argument count, a usage text and a lambda. The lambda turns command-line
 * texts into typed arguments with the parse helpers, calls the member on the given `Card`, and
 * returns its result as text, or nullopt when there is nothing to print. `Members` builds the
 * table once, on first use; `findMember` searches it. Any bad argument text throws `UsageError`,
 * which the host reports as a command-line error rather than a failure of the member.
 */
#include "app/Members.h"

#include "common/FieldHelpers.h"
#include "dispatch/TransferFile.h"
#include "shell/Card.h"

#include <limits>

namespace nv {

// Trimmed and lowercased first, so " TRUE " gives true; only true/-1 and false/0 are accepted, so
// "1" and "yes" throw.
bool parseBool(const QString &s)
{
    const QString t = s.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("-1"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("0"))
        return false;
    throw UsageError{QStringLiteral("not a Boolean (true/false): %1").arg(s)};
}

namespace {
// Parses base-10 text into a 64-bit value and rejects it unless lo <= v <= hi, bounds included;
// text that is not a number or is beyond 64 bits fails `toLongLong` and throws too.
qint64 parseWhole(const QString &s, qint64 lo, qint64 hi, const char *what)
{
    bool ok = false;
    const qint64 v = s.trimmed().toLongLong(&ok);
    if (!ok || v < lo || v > hi)
        throw UsageError{QStringLiteral("not a %1: %2").arg(QString::fromLatin1(what), s)};
    return v;
}
} // namespace

// The casts cannot change the value because `parseWhole` has already checked the target type's
// range: "256" or "-1" for a byte throws instead of wrapping.
qint16 parseInt16(const QString &s) { return static_cast<qint16>(parseWhole(s, -32768, 32767, "16-bit integer")); }
qint32 parseInt32(const QString &s)
{
    return static_cast<qint32>(parseWhole(s, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), "32-bit integer"));
}
quint8 parseByte(const QString &s) { return static_cast<quint8>(parseWhole(s, 0, 255, "byte")); }

double parseDouble(const QString &s)
{
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);
    if (!ok)
        throw UsageError{QStringLiteral("not a number: %1").arg(s)};
    return v;
}

// Output is capitalised ("True"/"False"); `parseBool` lowercases its input, so this output can be
// passed back in as an argument.
QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

namespace {

using Result = std::optional<QString>;
// The result of setter branches and of members with no return value; the host prints nothing for
// it.
const Result None = std::nullopt;

// Turns a control-name argument into a control reference, as `SetGetRegPrm` needs for its pObjRef
// argument.
ControlRef controlArg(Card &c, const QString &name)
{
    ControlRef r = c.control(name);
    if (r.isNull())
        throw UsageError{QStringLiteral("no panel control named %1").arg(name)};
    return r;
}

QList<MemberCall> buildMembers()
{
    QList<MemberCall> m;
    // `fn` is a generic lambda turned into the entry's `std::function`; the order of the `add`
    // calls is the order in which `nvship members` lists the members.
    auto add = [&](const char *name, int lo, int hi, const char *usage, auto fn) {
        m.append({QString::fromLatin1(name), lo, hi, QString::fromLatin1(usage), fn});
    };

    // Property entries work both ways: no argument reads the value and prints it, and one argument
    // writes it and prints nothing.
    add("PubITMLocation", 0, 1, "[VALUE]", [](Card &c, const QStringList &a) -> Result {
        if (a.isEmpty()) return QString::number(c.PubITMLocation());
        c.setPubITMLocation(parseInt32(a[0]));
        return None;
    });
    add("PubSearchBy", 0, 1, "[TEXT]", [](Card &c, const QStringList &a) -> Result {
        if (a.isEmpty()) return c.PubSearchBy();
        c.setPubSearchBy(a[0]);
        return None;
    });
    add("PubSearchValue", 0, 1, "[VALUE]", [](Card &c, const QStringList &a) -> Result {
        if (a.isEmpty()) return c.PubSearchValue().toString();
        c.setPubSearchValue(a[0]);
        return None;
    });
    add("FTPIsRunning", 0, 1, "[true|false]", [](Card &c, const QStringList &a) -> Result {
        if (a.isEmpty()) return boolText(c.FTPIsRunning());
        c.setFTPIsRunning(parseBool(a[0]));
        return None;
    });
    add("EnableButtons", 1, 1, "pEnable", [](Card &c, const QStringList &a) -> Result {
        c.EnableButtons(parseBool(a[0]));
        return None;
    });
    add("PrintButt_Click", 0, 0, "", [](Card &c, const QStringList &) -> Result {
        c.PrintButt_Click();
        return None;
    });
    add("SetGetRegPrm", 7, 8, "Action pRegApp pRegSection pParName pObjRef pObjType pDefault [pFileID]",
        [](Card &c, const QStringList &a) -> Result {
            // The fifth argument, `a[4]`, is looked up as a panel control name; when the eighth
            // argument is left out, pFileID is 0.
            c.SetGetRegPrm(parseByte(a[0]), a[1], a[2], a[3], controlArg(c, a[4]), parseByte(a[5]), a[6],
                           a.size() > 7 ? parseInt16(a[7]) : qint16(0));
            return None;
        });
    add("SetGetRegParams", 1, 2, "Action [pFileID]", [](Card &c, const QStringList &a) -> Result {
        c.SetGetRegParams(parseByte(a[0]), a.size() > 1 ? parseInt16(a[1]) : qint16(0));
        return None;
    });
    add("BuildSQL", 2, 2, "pReference1 pDocType", [](Card &c, const QStringList &a) -> Result {
        return c.BuildSQL(a[0], parseInt16(a[1]));
    });
    add("BuildSQLForFile", 1, 1, "pTrnspCode", [](Card &c, const QStringList &a) -> Result {
        return c.BuildSQLForFile(parseInt16(a[0]));
    });
    add("BuildSQLWHEREForFile", 2, 2, "OKToSend pTrnspCode", [](Card &c, const QStringList &a) -> Result {
        return c.BuildSQLWHEREForFile(parseBool(a[0]), parseInt16(a[1]));
    });
    add("CreateLogHTML", 5, 5, "pFileName pDBFile pWithDriverTitle pTrnspCode pTrnspName",
        [](Card &c, const QStringList &a) -> Result {
            c.CreateLogHTML(a[0], a[1], parseBool(a[2]), parseInt16(a[3]), a[4]);
            return None;
        });
    add("CreateLogCSV", 4, 4, "pCSVFile pDBFile pTrnspCode pTrnspName", [](Card &c, const QStringList &a) -> Result {
        return QString::number(c.CreateLogCSV(a[0], a[1], parseInt16(a[2]), a[3]));
    });
    // When OnlyCheck is left out it is false.
    add("InitSystem", 0, 1, "[OnlyCheck]", [](Card &c, const QStringList &a) -> Result {
        return boolText(c.InitSystem(a.isEmpty() ? false : parseBool(a[0])));
    });
    add("BuildInvFileName", 1, 1, "pInvNum", [](Card &c, const QStringList &a) -> Result {
        return c.BuildInvFileName(a[0]);
    });
    add("GetNewShipNum", 2, 2, "pPermDBFile pFromUPSNum", [](Card &c, const QStringList &a) -> Result {
        // The double result is printed with `NumText` rather than with `QString::number`.
        return NumText(c.GetNewShipNum(a[0], parseDouble(a[1])));
    });
    add("UpdateShipNum", 3, 3, "pPermDBFile pRef1 pDocType", [](Card &c, const QStringList &a) -> Result {
        c.UpdateShipNum(a[0], a[1], parseInt16(a[2]));
        return None;
    });
    add("CreateHTMLLabelPage", 0, 99, "(needs an open page and record set: not callable from the command line)",
        [](Card &c, const QStringList &) -> Result {
            // Any argument count from 0 to 99 is accepted and ignored; the call gets a
            // default-constructed record set, zeros, empty texts and false flags.
            db::Recordset none;
            c.CreateHTMLLabelPage(0, none, QString(), QString(), 0, QString(), false, false);
            return None;
        });
    add("CreateHTMLLabelPage1", 0, 99, "(needs an open page and record set: not callable from the command line)",
        [](Card &c, const QStringList &) -> Result {
            db::Recordset none;
            c.CreateHTMLLabelPage1(0, none, QString(), QString(), 0, QString(), false, false);
            return None;
        });
    add("CreateHTMLLabels", 9, 9,
        "pFileName pDBFile pReference1 pDocType pTempPath pLabelFormat pShowSender pShowBarcode pAutoPrint",
        [](Card &c, const QStringList &a) -> Result {
            c.CreateHTMLLabels(a[0], a[1], a[2], parseInt16(a[3]), a[4], parseInt16(a[5]), parseBool(a[6]),
                               parseBool(a[7]), parseBool(a[8]));
            return None;
        });
    add("CreateBarBMPByDLL", 2, 2, "pData pImageFile", [](Card &c, const QStringList &a) -> Result {
        c.CreateBarBMPByDLL(a[0], a[1]);
        return None;
    });
    add("GetNewFileNum", 3, 3, "pPermDBFile pFromFileNum pTrnspCode", [](Card &c, const QStringList &a) -> Result {
        return QString::number(c.GetNewFileNum(a[0], a[1], parseInt16(a[2])));
    });
    add("UpdateFileNum", 3, 3, "pPermDBFile pFileNum pTrnspCode", [](Card &c, const QStringList &a) -> Result {
        c.UpdateFileNum(a[0], parseInt32(a[1]), parseInt16(a[2]));
        return None;
    });
    add("SendFileByEmail", 4, 4, "pFileName pEmailMessage pEmailSubject pEmailTo",
        [](Card &c, const QStringList &a) -> Result {
            c.SendFileByEmail(a[0], a[1], a[2], a[3]);
            return None;
        });
    add("ReadStockSBO", 5, 5, "CompPath pDBFile pDocType pDocNum pDefaultTrnspCode",
        [](Card &c, const QStringList &a) -> Result {
            return QString::number(c.ReadStockSBO(a[0], a[1], parseInt16(a[2]), a[3], parseInt16(a[4])));
        });
    add("ReadTrnspSBO", 2, 2, "CompPath pDBPath", [](Card &c, const QStringList &a) -> Result {
        return QString::number(c.ReadTrnspSBO(a[0], a[1]));
    });
    add("FillCmbCarrier", 0, 0, "", [](Card &c, const QStringList &) -> Result {
        c.FillCmbCarrier();
        return None;
    });
    add("SendLogFiles", 0, 0, "", [](Card &c, const QStringList &) -> Result {
        c.SendLogFiles();
        return None;
    });
    add("GetStockSBONum", 2, 2, "CompPath pDocType", [](Card &c, const QStringList &a) -> Result {
        return QString::number(c.GetStockSBONum(a[0], parseInt16(a[1])));
    });
    add("SetGetFileParams", 2, 2, "pAction pFileName", [](Card &c, const QStringList &a) -> Result {
        c.SetGetFileParams(parseByte(a[0]), a[1]);
        return None;
    });
    add("CreateDocFile", 6, 6, "pDBFile pCSVFile pFileNum pSuppCode pTrnspCode pTrnspName",
        [](Card &c, const QStringList &a) -> Result {
            return QString::number(c.CreateDocFile(a[0], a[1], parseInt32(a[2]), a[3], parseInt16(a[4]), a[5]));
        });
    // Not a member of the control's interface: the one routine of the
    // transfer-file module, reachable here for checking numbers by hand.
    add("AddCheckDigit", 1, 1, "pNumber", [](Card &, const QStringList &a) -> Result {
        // The card is not used here; the routine is called on the text argument alone.
        return dispatch::AddCheckDigit(a[0]);
    });
    add("DateText2SQLText", 1, 1, "pDate", [](Card &c, const QStringList &a) -> Result {
        return c.DateText2SQLText(a[0]);
    });
    add("CleanLog", 3, 3, "pDBLocation FromRef ToRef", [](Card &c, const QStringList &a) -> Result {
        c.CleanLog(a[0], a[1], a[2]);
        return None;
    });
    return m;
}

} // namespace

const QList<MemberCall> &Members()
{
    // A function-local static, so the table is built on first use and never changes after; the
    // pointers `findMember` returns stay valid for the rest of the program.
    static const QList<MemberCall> members = buildMembers();
    return members;
}

const MemberCall *findMember(const QString &name)
{
    // An exact match is tried first, so a name that differs from another only in case finds its
    // own entry; otherwise the first case-insensitive match in table order is returned.
    for (const MemberCall &m : Members())
        if (m.name == name)
            return &m;
    for (const MemberCall &m : Members())
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

} // namespace nv
