// Panel settings through the per-user store: defaults on a first start, what
// happens to a row a control refuses, and the ERP connection values.

#include "PanelValues.h"
#include "TestSupport.h"
#include "common/Error.h"

#include <QDateEdit>
#include <QTabWidget>

using namespace nv;
using namespace nv::test;
using namespace Qt::StringLiterals;

TEST(FirstStart, EveryControlShowsItsDefaultAndTheConnectionTheirs)
{
    Desk d;
    EXPECT_TRUE(shows(*d, {{"txtDBLocation", "c:\\program files\\nvship"}, {"txtLogo", "c:\\norvak"},
                           {"txtFontSize", "9"}, {"txtLabFontSize(0)", "14"}, {"txtLabFontSize(3)", "14"},
                           {"txtInvNum", "184586"}, {"txtReadFromDate", "01/01/2009"}, {"chkSenderDetails", "1"},
                           {"chkShowBarcode", "1"}, {"chkEmailOK", "0"}, {"cmbPrinter", "-1"}, {"cmbFileType", "0"},
                           {"cmbBoxesFrom", "0"}, {"cmbDocType", "0"}, {"cmbLabelFormat", "0"}, {"cmbLabelStock", "0"}}));
    // The stored dates are replaced by today at the end of start-up.
    EXPECT_EQ(d->panel().dtFromDate1->date(), QDate::currentDate());
    EXPECT_EQ(d->panel().dtToDate1->date(), QDate::currentDate());
    EXPECT_EQ(d->panel().MainTab->currentIndex(), 0);
    EXPECT_EQ(d->CompanyDir(), QStringLiteral("c:\\ntest"));
    EXPECT_TRUE(d.seam.messages().isEmpty());

    EXPECT_EQ(d->ConnServer(), QStringLiteral("server"));
    EXPECT_EQ(d->ConnUID(), QStringLiteral("sa"));
    EXPECT_EQ(d->ConnPWD(), QString());
    EXPECT_EQ(d->ConnDataBase(), QStringLiteral("norvak02"));
    EXPECT_EQ(d->ConnType(), 1);
}

TEST(ConnectionValues, TypeIsTheStoredNumberPlusOne)
{
    Desk two([](MemorySettingsStore &s) { put(s, {{"ConnType", "2"}, {"ConnServer", " srv\\inst "}, {"ConnPWD", "p;w=d"}}); });
    EXPECT_EQ(two->ConnType(), 3);
    EXPECT_EQ(two->ConnServer(), QStringLiteral(" srv\\inst "));
    EXPECT_EQ(two->ConnPWD(), QStringLiteral("p;w=d"));
    Desk junk([](MemorySettingsStore &s) { put(s, {{"ConnType", "x"}}); });
    EXPECT_EQ(junk->ConnType(), 0) << "an unreadable type keeps the variable's start value";
}

TEST(SaveAndLoad, EveryRowRoundTripsThroughTheStore)
{
    MemorySettingsStore shared;
    const Texts panel = {{"txtDBLocation", "/srv/ship"}, {"chkEmailOK", "1"},          {"chkDriverTitle", "2"},
                         {"cmbFileType", "2"},           {"txtParam(8)", "קומה ב'"},   {"txtLabFontSize(0)", "11"},
                         {"txtLabFontSize(3)", "16"},    {"cmbDocType", "5"},        {"cmbLabelStock", "1"}};
    {
        ScriptedSeam seam;
        Card c(nullptr, CardServices{&seam, &shared});
        for (const auto &[name, value] : panel)
            setShown(c.control(QString::fromLatin1(name)), value);
        c.panel().dtToDate1->setDate(QDate(2026, 5, 17));
        c.setCompanyDir(QStringLiteral("/srv/company"));
        ASSERT_TRUE(c.click(QStringLiteral("cmdSave")));
        EXPECT_TRUE(seam.messages().isEmpty());
    }
    EXPECT_EQ(stored(shared, "DefPrinter"), QStringLiteral("-1")) << "no printer chosen saves -1";
    EXPECT_EQ(stored(shared, "dtToDate"), QStringLiteral("17/05/2026"));
    EXPECT_EQ(stored(shared, "SenderParam8"), QStringLiteral("קומה ב'"));
    EXPECT_EQ(stored(shared, "LabFontSize3"), QStringLiteral("16"));
    EXPECT_EQ(stored(shared, "LabelStock"), QStringLiteral("1"));

    ScriptedSeam seam;
    Card again(nullptr, CardServices{&seam, &shared});
    EXPECT_TRUE(shows(again, panel));
    EXPECT_EQ(again.CompanyDir(), QStringLiteral("/srv/company"));
    EXPECT_EQ(again.panel().dtToDate1->date(), QDate::currentDate()) << "start-up puts today over the stored date";
}

TEST(FailureRule, ARefusedValueIsSaidOnceAtStartAndTheRestIsLoadedAndSavedBackWhole)
{
    MemorySettingsStore store;
    put(store, {{"ShowBarcode", "0"}, {"DefPrinter", "7"}, {"AutoPrint", "1"}, {"SenderParam0", "חברה"},
                {"InvNum", "555"}, {"DocType", "3"}, {"LabelFormat", "1"}, {"SuppCode", "77"},
                {"ReadFromDate", "01/01/2020"}, {"EmailOK", "5"}, {"FontSize", "12"}});
    ScriptedSeam seam;
    Card c(nullptr, CardServices{&seam, &store});
    // A printer that is gone, and a check box state that does not exist:
    // both rows are named once; every other row is loaded.
    ASSERT_EQ(seam.messages().size(), 1);
    EXPECT_EQ(seam.messages()[0].title, QStringLiteral("תקלה"));
    for (const char *named : {"DefPrinter", "EmailOK"})
        EXPECT_TRUE(seam.messages()[0].text.contains(QString::fromLatin1(named))) << seam.messages()[0].text.toStdString();
    EXPECT_TRUE(shows(c, {{"chkShowBarcode", "0"}, {"chkAutoPrint", "1"}, {"txtParam(0)", "חברה"}, {"txtInvNum", "555"},
                          {"cmbDocType", "3"}, {"cmbLabelFormat", "1"}, {"txtSuppCode", "77"},
                          {"txtReadFromDate", "01/01/2020"}, {"txtFontSize", "12"}}));
    // What the clerk had survives the next save.
    ASSERT_TRUE(c.click(QStringLiteral("cmdSave")));
    for (const auto &[key, value] : {std::pair{"SenderParam0", "חברה"}, {"InvNum", "555"}, {"SuppCode", "77"},
                                     {"LabelFormat", "1"}, {"AutoPrint", "1"}})
        EXPECT_EQ(stored(store, key), QString::fromUtf8(value)) << key;
}

TEST(FailureRule, ARefusedValueOnSaveIsReportedAndEarlierRowsStaySaved)
{
    // A store that refuses one key stands in for a store that fails mid-run.
    struct Refusing : MemorySettingsStore {
        void save(const QString &a, const QString &s, const QString &k, const QString &v) override
        {
            if (k == QLatin1String("FontSize"))
                throw Error(err::PathFileAccess, QStringLiteral("disk full"));
            MemorySettingsStore::save(a, s, k, v);
        }
    } store;
    ScriptedSeam seam;
    Card c(nullptr, CardServices{&seam, &store});
    ASSERT_TRUE(c.click(QStringLiteral("cmdSave")));
    ASSERT_EQ(seam.messages().size(), 1);
    EXPECT_EQ(seam.messages()[0].title, QStringLiteral("תקלה"));
    EXPECT_TRUE(seam.messages()[0].text.endsWith(QStringLiteral("\r\ndisk full"))) << "the store's own words, under a Hebrew sentence";
    EXPECT_TRUE(stored(store, "dtToDate").has_value());
    EXPECT_FALSE(stored(store, "FileType").has_value());
}

TEST(Keys, NoKeyBeginsAnother)
{
    QStringList keys{QStringLiteral("CompanyDir")};
    for (const SettingRow &r : SettingRows())
        keys << r.key;
    EXPECT_EQ(SettingRows().size(), 34);
    for (const QString &a : keys)
        for (const QString &b : keys)
            EXPECT_TRUE(a == b || !b.startsWith(a)) << a.toStdString() << " begins " << b.toStdString();
}

TEST(SingleSetting, UnknownObjectTypesAndActionsMoveNothing)
{
    Desk d;
    d->SetGetRegPrm(1, u"NVSHIP"_s, u"Params"_s, u"X"_s, d.ctl("txtInvNum"), 9, QString());
    d->SetGetRegPrm(7, u"NVSHIP"_s, u"Params"_s, u"X"_s, d.ctl("txtInvNum"), 1, QString());
    EXPECT_FALSE(stored(d.store, "X").has_value());
    d->SetGetRegPrm(1, u"APP2"_s, u"Sec"_s, u"X"_s, d.ctl("txtInvNum"), 1, QString());
    EXPECT_EQ(d.store.read(u"APP2"_s, u"Sec"_s, u"X"_s), u"184586"_s);
    d->SetGetRegPrm(2, u"APP2"_s, u"Sec"_s, u"Y"_s, d.ctl("txtInvNum"), 1, u"dflt"_s);
    EXPECT_EQ(d.ctl("txtInvNum").text(), QStringLiteral("dflt"));
}
