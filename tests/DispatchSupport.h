#pragma once
// What the manifest, transfer-file and dispatch tests share: a shipping log
// in a scratch folder with documents added field by field.

#include "TestSupport.h"
#include "dispatch/FileBuild.h"
#include "localdb/LogFile.h"
#include "platform/LocalDb.h"

#include <QPair>
#include <string>

namespace nv::test {

using Fields = QList<QPair<QString, QVariant>>;

// The build's own account of a failure, for a failed expectation.
inline std::string why(const dispatch::BuildResult &r)
{
    return r.error ? r.error->description().toStdString() : std::string("(no error)");
}

// A document of carrier 3, ready to send, unless the fields say otherwise.
inline void addDoc(db::Recordset &r, const Fields &fields)
{
    r.addNew();
    r.setValue(QStringLiteral("WizFileID"), 8);
    r.setValue(QStringLiteral("TrnspCode"), 3);
    r.setValue(QStringLiteral("OKToSend"), true);
    for (const auto &[name, value] : fields)
        r.setValue(name, value);
    r.update();
}

inline void addDoc(const QString &log, const Fields &fields)
{
    db::Database d = db::Database::open(log);
    db::Recordset r = d.openRecordset(QStringLiteral("tDocs"));
    addDoc(r, fields);
}

} // namespace nv::test
