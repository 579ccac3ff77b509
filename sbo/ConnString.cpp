#include "sbo/ConnString.h"

namespace nv::sbo {

namespace {

// A value holding ";" or a brace would end its pair early or be misread; it
// is written in braces, a "}" inside doubled, the way ODBC prescribes. Every
// other value stays exactly as typed.
QString connValue(const QString &v)
{
    if (!v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('{')) && !v.contains(QLatin1Char('}')))
        return v;
    QString inner = v;
    inner.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + inner + QLatin1Char('}');
}

} // namespace

QString BuildConnString(const QString &serverText, const QString &userText, const QString &passwordText,
                        const QString &databaseText, qint16 &connType)
{
    if (userText.isEmpty())
        connType = 3;
    const QString server = connValue(serverText), user = connValue(userText), password = connValue(passwordText),
                  database = connValue(databaseText);
    switch (connType) {
    case 1:
        return QStringLiteral("driver={SQL Server};server=") + server + QStringLiteral(";uid=") + user +
               QStringLiteral(";pwd=") + password + QStringLiteral(";database=") + database;
    case 2:
        return QStringLiteral("Provider=sqloledb;Data Source=") + server + QStringLiteral(";User Id=") + user +
               QStringLiteral(";Password=") + password + QStringLiteral(";Initial Catalog=") + database;
    case 3:
        return QStringLiteral("Provider=sqloledb;Data Source=") + server + QStringLiteral(";Integrated Security=SSPI") +
               QStringLiteral(";Persist Security Info=False") + QStringLiteral(";Initial Catalog=") + database;
    default:
        return QString();
    }
}

} // namespace nv::sbo
