// Panel settings through the per-user store (defaults on a first start, what
// happens to a row a control refuses, the ERP connection values) and through
// definitions files: the panel written out line by line and read back by key
// prefix, through the two panel commands and their file dialog.

#include "Caught.h"
#include "PanelValues.h"
#include "TestSupport.h"
#include "common/Error.h"
#include "platform/TextFile.h"

#include <QComboBox>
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

// ---- definitions files

namespace {

struct DefFiles : ::testing::Test {
    QTemporaryDir dir;
    Desk desk;
    QString file(const char *name = "set.nds") const { return dir.path() + u'/' + QString::fromLatin1(name); }
    void expectOneError()
    {
        ASSERT_EQ(desk.seam.messages().size(), 1);
        EXPECT_EQ(desk.seam.messages()[0].title, u"Error"_s);
        EXPECT_EQ(desk.seam.messages()[0].flags, 16);
    }
};

} // namespace

TEST_F(DefFiles, WritesOneLinePerSettingInWindows1255AndReadsThePanelBack)
{
    for (const auto &[name, value] : Texts{{"txtDBLocation", "c:\\data"}, {"txtParam(0)", "נורבק בע\"מ"},
                                           {"txtLogo", "  /srv/logo  "}, {"chkDriverTitle", "1"},
                                           {"cmbBoxesFrom", "3"}, {"txtBoxesFrom", "U_Boxes"}, {"cmbLabelStock", "3"}})
        setShown(desk.ctl(name), value);
    desk->panel().dtFromDate1->setDate(QDate(2006, 2, 1));
    desk->SetGetFileParams(WriteToFile, file());
    const QByteArray bytes = readBytes(file());
    EXPECT_TRUE(bytes.startsWith("Params.DBLocation = c:\\data\r\n"));
    EXPECT_TRUE(bytes.contains(toWindows1255(u"Params.SenderParam0 = נורבק בע\"מ\r\n"_s)));
    EXPECT_FALSE(bytes.contains("CompanyDir"));
    EXPECT_FALSE(bytes.contains("Params.DefPrinter")) << "no printer chosen: no line";
    const QStringList lines = readTextLines(file());
    EXPECT_EQ(lines.size(), 33);
    EXPECT_EQ(lines.mid(31), (QStringList{u"Params.ReadFromDate = 01/01/2009"_s, u"Params.LabelStock = 3"_s}));
    EXPECT_TRUE(lines.contains(u"Params.dtFromDate = 01/02/2006"_s));
    EXPECT_TRUE(lines.contains(u"Params.ShowBarcode = 1"_s));

    Desk other;
    other->SetGetFileParams(ReadFromFile, file());
    // Blanks at the ends are lost.
    EXPECT_TRUE(shows(*other, {{"txtDBLocation", "c:\\data"}, {"txtLogo", "/srv/logo"}, {"chkDriverTitle", "1"},
                               {"cmbBoxesFrom", "3"}, {"txtBoxesFrom", "U_Boxes"}, {"txtParam(0)", "נורבק בע\"מ"},
                               {"cmbLabelStock", "3"}}));
    EXPECT_EQ(other->panel().dtFromDate1->date(), QDate(2006, 2, 1));
}

TEST_F(DefFiles, ReadingTakesTheFirstMatchingLineAndTheTextAfterTheFirstEquals)
{
    writeBytes(file(), toWindows1255(u"Params.Logo =   /srv/logo.png   \r\n"
                                     "Params.Logo = second\r\n"
                                     "params.InvNum = 1\r\n"
                                     "Params.InvNum=123=4 \r\n"
                                     "Params.FileType = 2 (UPS)\r\n"
                                     "Params.EmailOK = 1\r\n"
                                     "Params.SenderParam3 = בניין ג\r\n"
                                     "Params.dtToDate = 28/02/2006\r\n"_s));
    desk->setCompanyDir(u"/mine"_s);
    desk->SetGetFileParams(ReadFromFile, file());
    // The key prefix is matched case-sensitively and only the first = separates;
    // keys missing from the file give empty text, the first entry, unchecked.
    EXPECT_TRUE(shows(*desk, {{"txtLogo", "/srv/logo.png"}, {"txtInvNum", "123=4"}, {"cmbFileType", "2"},
                              {"chkEmailOK", "1"}, {"txtParam(3)", "בניין ג"}, {"txtDBLocation", ""},
                              {"cmbLabelFormat", "0"}, {"chkShowBarcode", "0"}}));
    EXPECT_EQ(desk->panel().dtToDate1->date(), QDate(2006, 2, 28));
    EXPECT_EQ(desk->CompanyDir(), u"/mine"_s);
    EXPECT_EQ(desk.store.size(), 0) << "loading a file never touches the store";
}

TEST_F(DefFiles, APrinterListWithoutALineSelectsItsFirstPrinterOrStaysEmpty)
{
    desk.ctl("txtSuppCode").setText(u"4711"_s);
    desk->SetGetFileParams(WriteToFile, file());
    Desk other;
    ASSERT_EQ(other->panel().cmbPrinter->count(), 0);
    EXPECT_NO_THROW(other->SetGetFileParams(ReadFromFile, file()));
    EXPECT_EQ(other.ctl("cmbPrinter").listIndex(), -1);
    EXPECT_EQ(other.ctl("txtSuppCode").text(), u"4711"_s) << "rows after the printer row are read";
    other->panel().cmbPrinter->addItems({u"Label_Printer"_s, u"Office"_s});
    other->SetGetFileParams(ReadFromFile, file());
    EXPECT_EQ(other.ctl("cmbPrinter").listIndex(), 0);

    writeBytes(file("bad.nds"), "Params.DefPrinter = 3\r\nParams.SuppCode = 9\r\n");
    EXPECT_THROW(other->SetGetFileParams(ReadFromFile, file("bad.nds")), Error) << "an index the list cannot take is refused";
}

TEST_F(DefFiles, ARefusedValueIsNamedTheOtherRowsAreReadAndTheFileCanBeOpenedAgain)
{
    writeBytes(file(), "Params.DBLocation = /a\r\nParams.EmailOK = 1\r\nParams.DriverTitle = 9\r\nParams.FromRef1 = 5\r\n");
    const Error e = test::caught([&] { desk->SetGetFileParams(ReadFromFile, file()); });
    EXPECT_TRUE(e.description().contains(QStringLiteral("DriverTitle"))) << e.what();
    EXPECT_TRUE(shows(*desk, {{"txtDBLocation", "/a"}, {"chkEmailOK", "1"}, {"txtFromRef1", "5"}}));
    // The failed run closed the file: writing it now works.
    EXPECT_NO_THROW(desk->SetGetFileParams(WriteToFile, file()));

    // Far outside int: refused like any other index or state the control
    // lacks, never wrapped into one it has.
    for (const char *line : {"Params.FileType = 4444444444444444444444444\r\n", "Params.FileType = -99999999999\r\n",
                             "Params.EmailOK = 4294967297\r\n", "Params.EmailOK = -4294967296\r\n"}) {
        writeBytes(file(), line);
        EXPECT_THROW(desk->SetGetFileParams(ReadFromFile, file()), Error) << line;
    }
    writeBytes(file(), "Params.EmailOK = 1.9e0\r\nParams.FileType = 2.5\r\n");
    EXPECT_NO_THROW(desk->SetGetFileParams(ReadFromFile, file()));
    EXPECT_TRUE(shows(*desk, {{"chkEmailOK", "1"}, {"cmbFileType", "2"}})) << "the number stops at the letter";
}

TEST_F(DefFiles, CommandsUseTheDialogAndReportUnderError)
{
    desk.seam.choose(file("saved.nds"));
    ASSERT_TRUE(desk->click(u"cmdSaveToFile"_s));
    ASSERT_EQ(desk.seam.dialogs().size(), 1);
    const FileDialogRequest save = desk.seam.dialogs()[0];
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.flags, 2);
    EXPECT_EQ(save.filter, u"All Files (*.*)|*.*|Norvak Definitions (*.nds)|*.nds"_s);
    EXPECT_EQ(save.filterIndex, 2);
    EXPECT_TRUE(QFile::exists(file("saved.nds")));

    // Cancel: no message, no file.
    ASSERT_TRUE(desk->click(u"cmdSaveToFile"_s));
    EXPECT_TRUE(desk.seam.messages().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    desk.seam.choose(file("missing.nds"));
    ASSERT_TRUE(desk->click(u"cmdGetFromFile"_s));
    EXPECT_EQ(desk.seam.dialogs()[2].flags, 4);
    EXPECT_FALSE(desk.seam.dialogs()[2].save);
    expectOneError();

    desk.seam.clear();
    desk.seam.choose(dir.path() + u"/no/such/dir/x.nds"_s);
    ASSERT_TRUE(desk->click(u"cmdSaveToFile"_s));
    expectOneError();
}
