// Connection strings as the ERP engine turns them into the ODBC form before
// it opens anything.

#include "FuzzSupport.h"
#include "platform/ErpConnString.h"

#include <QRegularExpression>
#include <QStringList>

using namespace nv;

namespace {

void check(const QString &text)
{
    const QString odbc = erp::toOdbcConnectionString(text);
    static const QRegularExpression provider(QStringLiteral("^\\s*provider\\s*="),
                                             QRegularExpression::CaseInsensitiveOption);
    if (!provider.match(text).hasMatch()) {
        if (odbc != text)
            fuzz::broken("the ODBC form goes to the driver manager unchanged", text, odbc);
        return;
    }
    if (!odbc.startsWith(QLatin1String("driver={SQL Server}")))
        fuzz::broken("the translated form names the SQL Server driver first", text, odbc);
    // Translated once, the string is of the ODBC form: opening it again
    // must not translate it a second time.
    if (erp::toOdbcConnectionString(odbc) != odbc)
        fuzz::broken("a translated string is left as it is", text, odbc);
    // Values are never trimmed, quoted or escaped: every value written
    // after one of the four renamed keys reaches the ODBC form as written.
    // (A braced value may hold ";" itself; the unit tests read those.)
    if (text.contains(QLatin1Char('{')))
        return;
    const QStringList pieces = odbc.split(QLatin1Char(';'));
    for (const QString &piece : text.split(QLatin1Char(';'))) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = piece.left(eq).trimmed().toLower();
        const QString value = piece.mid(eq + 1);
        const char *odbcKey = key == QLatin1String("data source")       ? "server="
                              : key == QLatin1String("user id")         ? "uid="
                              : key == QLatin1String("password")        ? "pwd="
                              : key == QLatin1String("initial catalog") ? "database="
                                                                        : nullptr;
        if (odbcKey && !pieces.contains(QLatin1String(odbcKey) + value))
            fuzz::broken("a value reaches the ODBC form exactly as written", text, odbc);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz::checkEachText(data, size, check);
}
