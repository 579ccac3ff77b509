#pragma once
// The ERP engine: read-only access to the company database on its server,
// shaped after the few operations the desk asks of it (open a connection by
// connection string, run a query, walk the rows, read fields by name).
//
// Two kinds of server stand behind it:
// - a real one through unixODBC. Connection strings of the ODBC form
//   ("driver={SQL Server};server=..;uid=..;pwd=..;database=..") go to the
//   driver manager as they are; the OLE DB form ("Provider=sqloledb;Data
//   Source=..;User Id=..;Password=..;Initial Catalog=..", or with
//   "Integrated Security=SSPI") is translated key by key into the ODBC form
//   for the same driver. Query texts reach the server unchanged.
// - the embedded demo company: a connection string whose server is
//   DemoServer ("nvship-demo") opens the SQLite file of the named database
//   in the demo folder. The only dialect mapping made there is the quoted
//   'mm/dd/yyyy' date literal, which becomes the stored 'yyyy-mm-dd'.
//
// Values are QVariant (invalid = Null): integers as int or qlonglong,
// decimals and floats as double, dates and times as QDateTime, texts as
// QString. Field names are looked up without regard to case, since servers
// fold unquoted names differently.
//
// Every failure is nv::Error carrying the driver's own description text
// (for ODBC, the SQLGetDiagRec messages), which callers show as it is.

#include "common/Error.h"
#include "platform/ErpConnString.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace nv::erp {

inline const QString DemoServer = QStringLiteral("nvship-demo");

struct Timeouts {
    int connectSeconds = 15; // 0: wait without limit
    int commandSeconds = 30; // 0: wait without limit
};

// The folder holding the demo company files (<database>.sqlite and
// sbo-common.sqlite): NVSHIP_DEMO_DIR when set, else the "demo" folder
// beside the program's own folder (build/bin/../demo), else the one
// installed with the program.
QString demoFolder();

class Recordset;

class Connection {
public:
    // Opens at once; a wrong server, login or database is an error here.
    static Connection open(const QString &connectionString, Timeouts timeouts = {});

    Connection(Connection &&) noexcept;
    Connection &operator=(Connection &&) noexcept;
    ~Connection();

    // Runs a query and reads its rows. Field names as the query aliases them.
    Recordset query(const QString &sql);
    void close();
    bool isOpen() const;

    struct Impl;

private:
    explicit Connection(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// One query's rows, read whole when the query ran. Starts on the first row;
// EOF and BOF are both true for an empty result.
class Recordset {
public:
    Recordset();
    Recordset(QStringList fieldNames, QList<QList<QVariant>> rows);

    bool eof() const;
    bool bof() const;
    // On an empty result this is an error, as it was with the ERP client.
    void moveFirst();
    void moveNext();
    int recordCount() const { return int(rows_.size()); }

    QStringList fieldNames() const { return names_; }
    int fieldIndex(const QString &name) const; // -1 when absent
    // An unknown name is an error naming the field.
    QVariant value(const QString &name) const;
    void close();

private:
    QStringList names_;
    QList<QList<QVariant>> rows_;
    qsizetype pos_ = 0;
};

// Opens a connection, runs one query, closes: the form most reads take.
Recordset openQuery(const QString &sql, const QString &connectionString, Timeouts timeouts = {});

} // namespace nv::erp
