// Definitions files: the panel written out line by line and read back by
// key prefix, through the two panel commands and their file dialog.

#include "Caught.h"
#include "PanelValues.h"
#include "TestSupport.h"
#include "platform/TextFile.h"

#include <QComboBox>
#include <QDateEdit>

using namespace nv;
using namespace nv::test;
using namespace Qt::StringLiterals;

namespace {

// Each test gets a fresh temporary folder and its own Desk, so files written in one test never
// meet another test's panel.
struct DefFiles : ::testing::Test {
    QTemporaryDir dir;
    Desk desk;
    QString file(const char *name = "set.nds") const { return dir.path() + u'/' + QString::fromLatin1(name); }
    // Checks that exactly one message was shown, titled "Error" with flags 16; the ASSERT on the
    // count comes first so that messages()[0] is never read on an empty list.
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
    // The Hebrew value carries a quote and the logo path has blanks at both ends, which the
    // read-back below shows to be trimmed.
    for (const auto &[name, value] : Texts{{"txtDBLocation", "c:\\data"}, {"txtParam(0)", "נורבק בע\"מ"},
                                           {"txtLogo", "  /srv/logo  "}, {"chkDriverTitle", "1"},
                                           {"cmbBoxesFrom", "3"}, {"txtBoxesFrom", "U_Boxes"}, {"cmbLabelStock", "3"}})
        setShown(desk.ctl(name), value);
    desk->panel().dtFromDate1->setDate(QDate(2006, 2, 1));
    desk->SetGetFileParams(WriteToFile, file());
    // Read as raw bytes so that the Windows-1255 encoding and the CRLF line endings can be
    // checked; readTextLines below gives the decoded lines for counting.
    const QByteArray bytes = readBytes(file());
    EXPECT_TRUE(bytes.startsWith("Params.DBLocation = c:\\data\r\n"));
    EXPECT_TRUE(bytes.contains(toWindows1255(u"Params.SenderParam0 = נורבק בע\"מ\r\n"_s)));
    EXPECT_FALSE(bytes.contains("CompanyDir"));
    EXPECT_FALSE(bytes.contains("Params.DefPrinter")) << "no printer chosen: no line";
    const QStringList lines = readTextLines(file());
    EXPECT_EQ(lines.size(), 33);
    // mid(31) takes the last two of the 33 lines, so these two must close the file in this order.
    EXPECT_EQ(lines.mid(31), (QStringList{u"Params.ReadFromDate = 01/01/2009"_s, u"Params.LabelStock = 3"_s}));
    // Dates are written day first: QDate(2006, 2, 1) becomes "01/02/2006".
    EXPECT_TRUE(lines.contains(u"Params.dtFromDate = 01/02/2006"_s));
    EXPECT_TRUE(lines.contains(u"Params.ShowBarcode = 1"_s));

    // A second Desk reads the file, so whatever it shows can only have come from the file and not
    // from panel state left by the write.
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
    // Two Logo lines (the first wins), a lowercase key (skipped), an InvNum holding a second '='
    // (kept as text) and a FileType value followed by words.
    writeBytes(file(), toWindows1255(u"Params.Logo =   /srv/logo.png   \r\n"
                                     "Params.Logo = second\r\n"
                                     "params.InvNum = 1\r\n"
                                     "Params.InvNum=123=4 \r\n"
                                     "Params.FileType = 2 (UPS)\r\n"
                                     "Params.EmailOK = 1\r\n"
                                     "Params.SenderParam3 = בניין ג\r\n"
                                     "Params.dtToDate = 28/02/2006\r\n"_s));
    // Set before the read and checked after it, to show that no line of the file changes the
    // company folder.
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
    // The new desk starts with an empty printer list; reading must leave it unselected at -1
    // rather than throw.
    ASSERT_EQ(other->panel().cmbPrinter->count(), 0);
    EXPECT_NO_THROW(other->SetGetFileParams(ReadFromFile, file()));
    EXPECT_EQ(other.ctl("cmbPrinter").listIndex(), -1);
    EXPECT_EQ(other.ctl("txtSuppCode").text(), u"4711"_s) << "rows after the printer row are read";
    // With two printers listed, reading the same file again selects index 0, although the file has
    // no DefPrinter line.
    other->panel().cmbPrinter->addItems({u"Label_Printer"_s, u"Office"_s});
    other->SetGetFileParams(ReadFromFile, file());
    EXPECT_EQ(other.ctl("cmbPrinter").listIndex(), 0);

    // Index 3 is past the end of the two-printer list, so the read throws Error.
    writeBytes(file("bad.nds"), "Params.DefPrinter = 3\r\nParams.SuppCode = 9\r\n");
    EXPECT_THROW(other->SetGetFileParams(ReadFromFile, file("bad.nds")), Error) << "an index the list cannot take is refused";
}

TEST_F(DefFiles, ARefusedValueIsNamedTheOtherRowsAreReadAndTheFileCanBeOpenedAgain)
{
    // DriverTitle = 9 is a state the checkbox cannot take; FromRef1 comes after it and is still
    // read.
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
        // Each bad line is written alone, replacing the file, so every pass tests exactly one
        // value.
        writeBytes(file(), line);
        EXPECT_THROW(desk->SetGetFileParams(ReadFromFile, file()), Error) << line;
    }
    // "1.9e0" gives 1 and "2.5" gives 2: the number is read only up to its first character that is
    // not a digit.
    writeBytes(file(), "Params.EmailOK = 1.9e0\r\nParams.FileType = 2.5\r\n");
    EXPECT_NO_THROW(desk->SetGetFileParams(ReadFromFile, file()));
    EXPECT_TRUE(shows(*desk, {{"chkEmailOK", "1"}, {"cmbFileType", "2"}})) << "the number stops at the letter";
}

TEST_F(DefFiles, CommandsUseTheDialogAndReportUnderError)
{
    // choose() sets the path the next file dialog returns; without it, the dialog counts as
    // cancelled.
    desk.seam.choose(file("saved.nds"));
    ASSERT_TRUE(desk->click(u"cmdSaveToFile"_s));
    ASSERT_EQ(desk.seam.dialogs().size(), 1);
    const FileDialogRequest save = desk.seam.dialogs()[0];
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.flags, 2);
    EXPECT_EQ(save.filter, u"All Files (*.*)|*.*|Norvak Definitions (*.nds)|*.nds"_s);
    // filterIndex 2 picks the second pair of the pipe-separated filter, the .nds definitions.
    EXPECT_EQ(save.filterIndex, 2);
    EXPECT_TRUE(QFile::exists(file("saved.nds")));

    // Cancel: no message, no file.
    ASSERT_TRUE(desk->click(u"cmdSaveToFile"_s));
    // The second click had no chosen path, so the dialog was cancelled and only saved.nds is in
    // the folder.
    EXPECT_TRUE(desk.seam.messages().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    desk.seam.choose(file("missing.nds"));
    ASSERT_TRUE(desk->click(u"cmdGetFromFile"_s));
    // dialogs()[2] is the third dialog of the test: two saves, then this open.
    EXPECT_EQ(desk.seam.dialogs()[2].flags, 4);
    EXPECT_FALSE(desk.seam.dialogs()[2].save);
    expectOneError();

    // Cleared so that expectOneError counts only the message from the failed save that follows.
    desk.seam.clear();
    // The folder does not exist, so the save fails with one Error.
    desk.seam.choose(dir.path() + u"/no/such/dir/x.nds"_s);
    ASSERT_TRUE(desk->click(u"cmdSaveToFile"_s));
    expectOneError();
}
