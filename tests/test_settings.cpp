// Panel settings through the per-user store: defaults on a first start, the
// rule that the first row a control refuses ends the run, and the ERP
// connection values.

#include "TestSupport.h"
#include "shell/ParamStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabWidget>

using namespace nv;
using namespace nv::test;

namespace {
void put(MemorySettingsStore &s, const char *key, const QString &value)
{
    s.save(QStringLiteral("NVSHIP"), QStringLiteral("Params"), QString::fromLatin1(key), value);
}
std::optional<QString> got(MemorySettingsStore &s, const QString &key)
{
    return s.read(QStringLiteral("NVSHIP"), QStringLiteral("Params"), key);
}
} // namespace

TEST(FirstStart, EveryControlShowsItsDefault)
{
    Desk d;
    EXPECT_EQ(d.ctl("txtDBLocation").text(), QStringLiteral("c:\\program files\\nvship"));
    EXPECT_EQ(d.ctl("txtLogo").text(), QStringLiteral("c:\\norvak"));
    EXPECT_EQ(d.ctl("txtFontSize").text(), QStringLiteral("9"));
    EXPECT_EQ(d.ctl("txtLabFontSize(0)").text(), QStringLiteral("14"));
    EXPECT_EQ(d.ctl("txtLabFontSize(3)").text(), QStringLiteral("14"));
    EXPECT_EQ(d.ctl("txtInvNum").text(), QStringLiteral("184586"));
    EXPECT_EQ(d.ctl("txtReadFromDate").text(), QStringLiteral("01/01/2009"));
    EXPECT_EQ(d.ctl("chkSenderDetails").valueText(), QStringLiteral("1"));
    EXPECT_EQ(d.ctl("chkShowBarcode").valueText(), QStringLiteral("1"));
    EXPECT_EQ(d.ctl("chkEmailOK").valueText(), QStringLiteral("0"));
    EXPECT_EQ(d.ctl("cmbPrinter").listIndex(), -1);
    for (const char *list : {"cmbFileType", "cmbBoxesFrom", "cmbDocType", "cmbLabelFormat"})
        EXPECT_EQ(d.ctl(QString::fromLatin1(list)).listIndex(), 0) << list;
    // The stored dates are replaced by today at the end of start-up.
    EXPECT_EQ(d->panel().dtFromDate1->date(), QDate::currentDate());
    EXPECT_EQ(d->panel().dtToDate1->date(), QDate::currentDate());
    EXPECT_EQ(d->panel().MainTab->currentIndex(), 0);
    EXPECT_EQ(d->CompanyDir, QStringLiteral("c:\\ntest"));
    EXPECT_TRUE(d.seam.messages().isEmpty());
}

TEST(FirstStart, ConnectionDefaults)
{
    Desk d;
    EXPECT_EQ(d->ConnServer, QStringLiteral("server"));
    EXPECT_EQ(d->ConnUID, QStringLiteral("sa"));
    EXPECT_EQ(d->ConnPWD, QString());
    EXPECT_EQ(d->ConnDataBase, QStringLiteral("norvak02"));
    EXPECT_EQ(d->ConnType, 1);
}

TEST(ConnectionValues, TypeIsTheStoredNumberPlusOne)
{
    Desk two([](MemorySettingsStore &s) { put(s, "ConnType", QStringLiteral("2")); });
    EXPECT_EQ(two->ConnType, 3);
    Desk junk([](MemorySettingsStore &s) { put(s, "ConnType", QStringLiteral("x")); });
    EXPECT_EQ(junk->ConnType, 0) << "an unreadable type keeps the variable's start value";
    Desk stored([](MemorySettingsStore &s) {
        put(s, "ConnServer", QStringLiteral(" srv\\inst "));
        put(s, "ConnPWD", QStringLiteral("p;w=d"));
    });
    EXPECT_EQ(stored->ConnServer, QStringLiteral(" srv\\inst "));
    EXPECT_EQ(stored->ConnPWD, QStringLiteral("p;w=d"));
}

TEST(SaveAndLoad, EveryRowRoundTripsThroughTheStore)
{
    MemorySettingsStore shared;
    {
        ScriptedSeam seam;
        Card c(nullptr, CardServices{&seam, &shared});
        c.control("txtDBLocation").setText(QStringLiteral("/srv/ship"));
        c.control("chkEmailOK").setValueText(QStringLiteral("1"));
        c.control("chkDriverTitle").setValueText(QStringLiteral("2"));
        c.control("cmbFileType").setListIndex(2);
        c.control("txtParam(8)").setText(QStringLiteral("קומה ב'"));
        c.control("txtLabFontSize(0)").setText(QStringLiteral("11"));
        c.control("txtLabFontSize(3)").setText(QStringLiteral("16"));
        c.control("cmbDocType").setListIndex(5);
        c.panel().dtToDate1->setDate(QDate(2026, 5, 17));
        c.CompanyDir = QStringLiteral("/srv/company");
        ASSERT_TRUE(c.click(QStringLiteral("cmdSave")));
        EXPECT_TRUE(seam.messages().isEmpty());
    }
    EXPECT_EQ(got(shared, QStringLiteral("DefPrinter")), QStringLiteral("-1")) << "no printer chosen saves -1";
    EXPECT_EQ(got(shared, QStringLiteral("dtToDate")), QStringLiteral("17/05/2026"));
    EXPECT_EQ(got(shared, QStringLiteral("SenderParam8")), QStringLiteral("קומה ב'"));
    EXPECT_EQ(got(shared, QStringLiteral("LabFontSize3")), QStringLiteral("16"));

    ScriptedSeam seam;
    Card again(nullptr, CardServices{&seam, &shared});
    EXPECT_EQ(again.control("txtDBLocation").text(), QStringLiteral("/srv/ship"));
    EXPECT_EQ(again.control("chkEmailOK").valueText(), QStringLiteral("1"));
    EXPECT_EQ(again.control("chkDriverTitle").valueText(), QStringLiteral("2"));
    EXPECT_EQ(again.control("cmbFileType").listIndex(), 2);
    EXPECT_EQ(again.control("cmbDocType").listIndex(), 5);
    EXPECT_EQ(again.control("txtParam(8)").text(), QStringLiteral("קומה ב'"));
    EXPECT_EQ(again.control("txtLabFontSize(0)").text(), QStringLiteral("11"));
    EXPECT_EQ(again.control("txtLabFontSize(3)").text(), QStringLiteral("16"));
    EXPECT_EQ(again.CompanyDir, QStringLiteral("/srv/company"));
    EXPECT_EQ(again.panel().dtToDate1->date(), QDate::currentDate()) << "start-up puts today over the stored date";
}

TEST(FailureRule, APrinterIndexBeyondTheListStopsLoadingAtThatRow)
{
    Desk d([](MemorySettingsStore &s) {
        put(s, "ShowBarcode", QStringLiteral("0"));
        put(s, "DefPrinter", QStringLiteral("7"));
        put(s, "AutoPrint", QStringLiteral("1"));
        put(s, "SenderParam0", QStringLiteral("חברה"));
        put(s, "InvNum", QStringLiteral("555"));
        put(s, "DocType", QStringLiteral("3"));
        put(s, "LabelFormat", QStringLiteral("1"));
        put(s, "SuppCode", QStringLiteral("77"));
        put(s, "ReadFromDate", QStringLiteral("01/01/2020"));
    });
    EXPECT_EQ(d.ctl("chkShowBarcode").valueText(), QStringLiteral("0")) << "rows before the failure are loaded";
    EXPECT_EQ(d.ctl("chkAutoPrint").valueText(), QStringLiteral("0"));
    EXPECT_EQ(d.ctl("txtParam(0)").text(), QString());
    EXPECT_EQ(d.ctl("txtInvNum").text(), QStringLiteral("184586"));
    EXPECT_EQ(d.ctl("cmbDocType").listIndex(), 0);
    EXPECT_EQ(d.ctl("cmbLabelFormat").listIndex(), 0);
    EXPECT_EQ(d.ctl("txtSuppCode").text(), QString());
    EXPECT_EQ(d.ctl("txtReadFromDate").text(), QStringLiteral("01/01/1980")) << "the designed text stays";
    EXPECT_TRUE(d.seam.messages().isEmpty()) << "start-up reports nothing";
}

TEST(FailureRule, ARefusedValueOnSaveIsReportedAndEarlierRowsStaySaved)
{
    // A store that refuses one key stands in for a store that fails mid-run.
    struct Refusing : MemorySettingsStore {
        void save(const QString &a, const QString &s, const QString &k, const QString &v) override
        {
            if (k == QLatin1String("FontSize"))
                throw Error(75, QStringLiteral("disk full"));
            MemorySettingsStore::save(a, s, k, v);
        }
    } store;
    ScriptedSeam seam;
    Card c(nullptr, CardServices{&seam, &store});
    ASSERT_TRUE(c.click(QStringLiteral("cmdSave")));
    ASSERT_EQ(seam.messages().size(), 1);
    EXPECT_EQ(seam.messages()[0].title, QStringLiteral("תקלה"));
    EXPECT_EQ(seam.messages()[0].text, QStringLiteral("disk full"));
    EXPECT_TRUE(store.read(QStringLiteral("NVSHIP"), QStringLiteral("Params"), QStringLiteral("dtToDate")).has_value());
    EXPECT_FALSE(store.read(QStringLiteral("NVSHIP"), QStringLiteral("Params"), QStringLiteral("FileType")).has_value());
}

TEST(FailureRule, ACheckBoxValueOutOfRangeStopsTheRun)
{
    Desk d([](MemorySettingsStore &s) {
        put(s, "EmailOK", QStringLiteral("5"));
        put(s, "FontSize", QStringLiteral("12"));
    });
    EXPECT_EQ(d.ctl("txtFontSize").text(), QString()) << "rows after the refused value are not loaded";
}

TEST(Keys, NoKeyBeginsAnother)
{
    QStringList keys;
    for (const SettingRow &r : SettingRows())
        keys << r.key;
    keys << QStringLiteral("CompanyDir");
    EXPECT_EQ(SettingRows().size(), 33);
    for (const QString &a : keys) {
        for (const QString &b : keys) {
            if (a != b) {
                EXPECT_FALSE(b.startsWith(a)) << a.toStdString() << " begins " << b.toStdString();
            }
        }
    }
}

TEST(SingleSetting, UnknownObjectTypesAndActionsMoveNothing)
{
    Desk d;
    d->SetGetRegPrm(1, QStringLiteral("NVSHIP"), QStringLiteral("Params"), QStringLiteral("X"), d.ctl("txtInvNum"), 9, QString());
    d->SetGetRegPrm(7, QStringLiteral("NVSHIP"), QStringLiteral("Params"), QStringLiteral("X"), d.ctl("txtInvNum"), 1, QString());
    EXPECT_FALSE(got(d.store, QStringLiteral("X")).has_value());
    d->SetGetRegPrm(1, QStringLiteral("APP2"), QStringLiteral("Sec"), QStringLiteral("X"), d.ctl("txtInvNum"), 1, QString());
    EXPECT_EQ(d.store.read(QStringLiteral("APP2"), QStringLiteral("Sec"), QStringLiteral("X")), QStringLiteral("184586"));
    d->SetGetRegPrm(2, QStringLiteral("APP2"), QStringLiteral("Sec"), QStringLiteral("Y"), d.ctl("txtInvNum"), 1, QStringLiteral("dflt"));
    EXPECT_EQ(d.ctl("txtInvNum").text(), QStringLiteral("dflt"));
}
