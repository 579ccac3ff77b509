#pragma once
// A desk with a fresh shipping log, one carrier and documents to label; the
// temporary folder (TEMP) is the test's own.

#include "TestSupport.h"
#include "platform/LocalDb.h"

#include <QComboBox>
#include <QLabel>
#include <QVariantMap>

namespace nv::test {

// One new row of `table` in the log `log`; an invalid QVariant stores Null.
inline void addRow(const QString &log, const QString &table, const QVariantMap &fields)
{
    db::Database d = db::Database::open(log);
    db::Recordset r = d.openRecordset(table);
    r.addNew();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        r.setValue(it.key(), it.value());
    r.update();
}

struct LabelDesk : ::testing::Test {
    QTemporaryDir dir;
    QString temp;
    Desk desk;
    QString log;

    void SetUp() override
    {
        temp = dir.path() + QStringLiteral("/temp");
        ASSERT_TRUE(QDir().mkpath(temp));
        qputenv("TEMP", QFile::encodeName(temp));
        // A server location's password goes to the test's own file.
        qputenv("PGPASSFILE", QFile::encodeName(dir.filePath(QStringLiteral("pgpass"))));
        desk.ctl("txtDBLocation").setText(logLocation());
        ASSERT_TRUE(desk->InitSystem(false));
        log = desk->PermDBFile();
        carrier(3, 5000);
    }
    // Where the desk keeps its log: the test's folder, unless a case says.
    virtual QString logLocation() { return dir.path(); }
    void carrier(int code, int from)
    {
        addRow(log, QStringLiteral("tCarrier"),
               {{QStringLiteral("TrnspCode"), code},
                {QStringLiteral("TrnspName"), QStringLiteral("שליחויות %1").arg(code)},
                {QStringLiteral("FromShipNum"), from},
                {QStringLiteral("ToShipNum"), from + 1000}});
    }
    // An invoice (type 8) of carrier 3, not yet numbered.
    void invoice(int ref, int packs, const QVariantMap &more = {})
    {
        QVariantMap v{{QStringLiteral("WizFileID"), 8},
                      {QStringLiteral("Reference1"), ref},
                      {QStringLiteral("TrnspCode"), 3},
                      {QStringLiteral("CustName"), QStringLiteral("כהן ובניו")},
                      {QStringLiteral("Address1"), QStringLiteral("הרצל 5")},
                      {QStringLiteral("Packs"), packs},
                      {QStringLiteral("Plates"), false},
                      {QStringLiteral("CODType"), false}};
        for (auto it = more.begin(); it != more.end(); ++it)
            v[it.key()] = it.value();
        addRow(log, QStringLiteral("tDocs"), v);
    }
    // The panel set for a run on invoice `ref`.
    void choose(int ref)
    {
        desk.ctl("txtInvNum").setText(QString::number(ref));
        auto *types = desk->panel().cmbDocType;
        types->setCurrentIndex(types->findData(8));
    }
    QVariant stored(int ref, const char *field)
    {
        db::Database d = db::Database::open(log);
        db::Recordset r = d.openRecordset(
            QStringLiteral("Select * From tDocs Where WizFileID = 8 And Reference1 = %1").arg(ref), db::RecordsetType::Snapshot);
        return r.eof() ? QVariant() : r.value(QString::fromLatin1(field));
    }
    QString page() const { return temp + QStringLiteral("/nvprint1.htm"); }
    QString pdf() const { return temp + QStringLiteral("/nvprint1.pdf"); }
    QString message1() { return desk->panel().Message1->text(); }
    QStringList titles() const
    {
        QStringList t;
        for (const auto &m : desk.seam.messages())
            t << m.title;
        return t;
    }
};

} // namespace nv::test
