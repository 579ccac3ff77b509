#include "sbo/ConnString.h"

namespace nv::sbo {

QString BuildConnString(const QString &server, const QString &user, const QString &password,
                        const QString &database, qint16 &connType)
{
    if (user.isEmpty())
        connType = 3;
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
