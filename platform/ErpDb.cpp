/*
 * Fronts the two engines with Connection and Recordset: open translates the string and picks the
 * demo or the ODBC engine. A Connection without an Impl counts as closed. A Recordset walks rows
 * held in memory by index, and errors use the ERP client's texts.
 */
#include "platform/ErpDb.h"

#include "platform/ErpDemo.h"
#include "platform/ErpEngine.h"
#include "platform/ErpOdbc.h"

namespace nv::erp {

namespace {

[[noreturn]] void raiseNoCurrent()
{
    throw Error(err::NoCurrentRecord,
                QStringLiteral("Either BOF or EOF is True, or the current record has been "
                               "deleted. Requested operation requires a current record."));
}

[[noreturn]] void raiseClosed()
{
    detail::raise(QStringLiteral("Operation is not allowed when the object is closed."));
}

} // namespace

Connection::Connection(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Connection::Connection(Connection &&) noexcept = default;
Connection &Connection::operator=(Connection &&) noexcept = default;
Connection::~Connection() = default;

Connection Connection::open(const QString &connectionString, Timeouts timeouts)
{
    const QString odbc = toOdbcConnectionString(connectionString);
    // Compared after translation, so an OLE DB "Data Source=nvship-demo" also reaches the demo, in
    // any case.
    if (sameText(odbcValue(odbc, QStringLiteral("server")), DemoServer))
        return Connection(openDemo(odbcValue(odbc, QStringLiteral("database")), timeouts));
    return Connection(openOdbc(odbc, timeouts));
}

Recordset Connection::query(const QString &sql)
{
    // After close, or after being moved from, d is null.
    if (!d)
        raiseClosed();
    return d->query(sql);
}

void Connection::close()
{
    // Recordsets already returned keep their rows, since each holds them whole.
    d.reset();
}

bool Connection::isOpen() const
{
    return d != nullptr;
}

Recordset::Recordset() = default;

Recordset::Recordset(QStringList fieldNames, QList<QList<QVariant>> rows)
    : names_(std::move(fieldNames)), rows_(std::move(rows))
{
}

bool Recordset::eof() const
{
    return pos_ >= rows_.size();
}

bool Recordset::bof() const
{
    // The position starts at 0, so with rows present BOF is false from the start.
    return rows_.isEmpty() || pos_ < 0;
}

void Recordset::moveFirst()
{
    if (rows_.isEmpty())
        raiseNoCurrent();
    pos_ = 0;
}

void Recordset::moveNext()
{
    // From the last row this reaches EOF; one more call raises.
    if (eof())
        raiseNoCurrent();
    ++pos_;
}

int Recordset::fieldIndex(const QString &name) const
{
    // Case-insensitive; with repeated names the first column wins.
    for (qsizetype i = 0; i < names_.size(); ++i)
        if (sameText(names_[i], name))
            return int(i);
    return -1;
}

QVariant Recordset::value(const QString &name) const
{
    const int i = fieldIndex(name);
    // The name is checked before EOF, so an empty result still reports an unknown field.
    if (i < 0)
        throw Error(err::ItemNotFound,
                    QStringLiteral("Item cannot be found in the collection corresponding to the "
                                   "requested name or ordinal: %1")
                        .arg(name));
    if (eof())
        raiseNoCurrent();
    return rows_[pos_].value(i);
}

void Recordset::close()
{
    names_.clear();
    rows_.clear();
    pos_ = 0;
}

Recordset openQuery(const QString &sql, const QString &connectionString, Timeouts timeouts)
{
    Connection connection = Connection::open(connectionString, timeouts);
    Recordset rows = connection.query(sql);
    // The rows outlive the connection, since the recordset holds its own copy.
    connection.close();
    return rows;
}

} // namespace nv::erp
