// Definitions files: the panel written out line by line and read back by
// key prefix, through the two panel commands and their file dialog.

#include "TestSupport.h"
#include "platform/TextFile.h"

#include <QComboBox>
#include <QDateEdit>

using namespace nv;
using namespace nv::test;

namespace {

struct DefFiles : ::testing::Test {
    QTemporaryDir dir;
    Desk desk;
    QString file(const char *name = "set.nds") const { return dir.path() + QLatin1Char('/') + QString::fromLatin1(name); }
};

} // namespace

TEST_F(DefFiles, WritesOneLinePerSettingInWindows1255)
{
    desk.ctl("txtDBLocation").setText(QStringLiteral("c:\\data"));
    desk.ctl("txtParam(0)").setText(QStringLiteral("נורבק בע\"מ"));
    desk->SetGetFileParams(3, file());
    const QByteArray bytes = readBytes(file());
    EXPECT_TRUE(bytes.startsWith("Params.DBLocation = c:\\data\r\n"));
    EXPECT_TRUE(bytes.contains(toWindows1255(QStringLiteral("Params.SenderParam0 = נורבק בע\"מ\r\n"))));
    EXPECT_FALSE(bytes.contains("CompanyDir"));
    EXPECT_FALSE(bytes.contains("Params.DefPrinter")) << "no printer chosen: no line";
    const QStringList lines = readTextLines(file());
    EXPECT_EQ(lines.size(), 32);
    EXPECT_EQ(lines.last(), QStringLiteral("Params.ReadFromDate = 01/01/2009"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Params.dtFromDate = ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
    EXPECT_TRUE(lines.contains(QStringLiteral("Params.ShowBarcode = 1")));
}

TEST_F(DefFiles, ReadingTakesTheFirstMatchingLineAndTheTextAfterTheFirstEquals)
{
    writeBytes(file(), toWindows1255(QStringLiteral(
        "Params.Logo =   /srv/logo.png   \r\n"
        "Params.Logo = second\r\n"
        "params.InvNum = 1\r\n"
        "Params.InvNum=123=4 \r\n"
        "Params.FileType = 2 (UPS)\r\n"
        "Params.EmailOK = 1\r\n"
        "Params.SenderParam3 = בניין ג\r\n"
        "Params.dtToDate = 28/02/2006\r\n")));
    desk->CompanyDir = QStringLiteral("/mine");
    desk->SetGetFileParams(4, file());
    EXPECT_EQ(desk.ctl("txtLogo").text(), QStringLiteral("/srv/logo.png"));
    EXPECT_EQ(desk.ctl("txtInvNum").text(), QStringLiteral("123=4")) << "prefix match is case-sensitive; only the first = separates";
    EXPECT_EQ(desk.ctl("cmbFileType").listIndex(), 2);
    EXPECT_EQ(desk.ctl("chkEmailOK").valueText(), QStringLiteral("1"));
    EXPECT_EQ(desk.ctl("txtParam(3)").text(), QStringLiteral("בניין ג"));
    EXPECT_EQ(desk->panel().dtToDate1->date(), QDate(2006, 2, 28));
    // Keys missing from the file: empty text, first entry, unchecked.
    EXPECT_EQ(desk.ctl("txtDBLocation").text(), QString());
    EXPECT_EQ(desk.ctl("cmbLabelFormat").listIndex(), 0);
    EXPECT_EQ(desk.ctl("chkShowBarcode").valueText(), QStringLiteral("0"));
    EXPECT_EQ(desk->CompanyDir, QStringLiteral("/mine"));
    EXPECT_EQ(desk.store.size(), 0) << "loading a file never touches the store";
}

TEST_F(DefFiles, RoundTripKeepsTheWholePanel)
{
    desk.ctl("txtDBLocation").setText(QStringLiteral("  /srv/ship  "));
    desk.ctl("chkDriverTitle").setValueText(QStringLiteral("1"));
    desk.ctl("cmbBoxesFrom").setListIndex(3);
    desk.ctl("txtBoxesFrom").setText(QStringLiteral("U_Boxes"));
    desk->panel().dtFromDate1->setDate(QDate(2006, 2, 1));
    desk->SetGetFileParams(3, file());

    Desk other;
    other->SetGetFileParams(4, file());
    EXPECT_EQ(other.ctl("txtDBLocation").text(), QStringLiteral("/srv/ship")) << "blanks at the ends are lost";
    EXPECT_EQ(other.ctl("chkDriverTitle").valueText(), QStringLiteral("1"));
    EXPECT_EQ(other.ctl("cmbBoxesFrom").listIndex(), 3);
    EXPECT_EQ(other.ctl("txtBoxesFrom").text(), QStringLiteral("U_Boxes"));
    EXPECT_EQ(other->panel().dtFromDate1->date(), QDate(2006, 2, 1));
}

TEST_F(DefFiles, NoPrinterLineSelectsTheFirstPrinterWhenThereIsOne)
{
    desk->panel().cmbPrinter->addItems({QStringLiteral("Label_Printer"), QStringLiteral("Office")});
    desk->SetGetFileParams(3, file());
    desk->SetGetFileParams(4, file());
    EXPECT_EQ(desk.ctl("cmbPrinter").listIndex(), 0);
}

TEST_F(DefFiles, AFileSavedWithoutPrintersLoadsWholeOnADeskWithoutPrinters)
{
    desk.ctl("txtSuppCode").setText(QStringLiteral("4711"));
    desk->SetGetFileParams(3, file());
    Desk other;
    ASSERT_EQ(other->panel().cmbPrinter->count(), 0);
    EXPECT_NO_THROW(other->SetGetFileParams(4, file()));
    EXPECT_EQ(other.ctl("cmbPrinter").listIndex(), -1);
    EXPECT_EQ(other.ctl("txtSuppCode").text(), QStringLiteral("4711")) << "rows after the printer row are read";

    writeBytes(file("bad.nds"), "Params.DefPrinter = 3\r\nParams.SuppCode = 9\r\n");
    EXPECT_THROW(other->SetGetFileParams(4, file("bad.nds")), Error) << "an index the list cannot take is still refused";
}

TEST_F(DefFiles, ARefusedValueStopsReadingAndTheFileCanBeOpenedAgain)
{
    writeBytes(file(), "Params.DBLocation = /a\r\nParams.EmailOK = 1\r\nParams.DriverTitle = 9\r\nParams.FromRef1 = 5\r\n");
    EXPECT_THROW(desk->SetGetFileParams(4, file()), Error);
    EXPECT_EQ(desk.ctl("txtDBLocation").text(), QStringLiteral("/a"));
    EXPECT_EQ(desk.ctl("chkEmailOK").valueText(), QStringLiteral("1"));
    EXPECT_EQ(desk.ctl("txtFromRef1").text(), QString()) << "rows after the failure keep their values";
    // The failed run closed the file: writing it now works.
    EXPECT_NO_THROW(desk->SetGetFileParams(3, file()));
}

TEST_F(DefFiles, NumbersBeyondAnyIndexOrStateAreRefused)
{
    // Far outside int: refused like any other index or state the control
    // lacks, never wrapped into one it has.
    for (const char *line : {"Params.FileType = 4444444444444444444444444\r\n",
                             "Params.FileType = -99999999999\r\n",
                             "Params.EmailOK = 4294967297\r\n",
                             "Params.EmailOK = -4294967296\r\n"}) {
        writeBytes(file(), line);
        EXPECT_THROW(desk->SetGetFileParams(4, file()), Error) << line;
    }
    writeBytes(file(), "Params.EmailOK = 1.9e0\r\nParams.FileType = 2.5\r\n");
    EXPECT_NO_THROW(desk->SetGetFileParams(4, file()));
    EXPECT_EQ(desk.ctl("chkEmailOK").valueText(), QStringLiteral("1")) << "the number stops at the letter";
    EXPECT_EQ(desk.ctl("cmbFileType").listIndex(), 2);
}

TEST_F(DefFiles, CommandsUseTheDialogAndReportUnderError)
{
    desk.seam.choose(file("saved.nds"));
    ASSERT_TRUE(desk->click(QStringLiteral("cmdSaveToFile")));
    ASSERT_EQ(desk.seam.dialogs().size(), 1);
    const FileDialogRequest save = desk.seam.dialogs()[0];
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.flags, 2);
    EXPECT_EQ(save.filter, QStringLiteral("All Files (*.*)|*.*|Norvak Definitions (*.nds)|*.nds"));
    EXPECT_EQ(save.filterIndex, 2);
    EXPECT_TRUE(QFile::exists(file("saved.nds")));

    desk.seam.choose(file("missing.nds"));
    ASSERT_TRUE(desk->click(QStringLiteral("cmdGetFromFile")));
    EXPECT_EQ(desk.seam.dialogs()[1].flags, 4);
    EXPECT_FALSE(desk.seam.dialogs()[1].save);
    ASSERT_EQ(desk.seam.messages().size(), 1);
    EXPECT_EQ(desk.seam.messages()[0].title, QStringLiteral("Error"));
    EXPECT_EQ(desk.seam.messages()[0].flags, 16);

    // Cancel: no message, no file.
    ASSERT_TRUE(desk->click(QStringLiteral("cmdSaveToFile")));
    EXPECT_EQ(desk.seam.messages().size(), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(DefFiles, AnUnwritableTargetIsAnError)
{
    desk.seam.choose(dir.path() + QStringLiteral("/no/such/dir/x.nds"));
    ASSERT_TRUE(desk->click(QStringLiteral("cmdSaveToFile")));
    ASSERT_EQ(desk.seam.messages().size(), 1);
    EXPECT_EQ(desk.seam.messages()[0].title, QStringLiteral("Error"));
}
