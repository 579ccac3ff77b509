// Files the carriers and viewers read, the null-safe field helpers, and the
// per-user settings file.

#include "common/Error.h"
#include "common/FieldHelpers.h"
#include "platform/FileSystem.h"
#include "platform/SettingsStore.h"
#include "platform/TextFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "QtPrint.h"

#include <sys/stat.h>

using namespace nv;

TEST(Windows1255, HebrewRoundTripsAndForeignCharactersKeepTheirWidth)
{
    const QString hebrew = QStringLiteral("משלוח שלום 123");
    const QByteArray bytes = toWindows1255(hebrew);
    EXPECT_EQ(bytes.size(), hebrew.size()) << "one byte per character";
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xEE) << "מ in windows-1255";
    EXPECT_EQ(fromWindows1255(bytes), hebrew);

    // A character the code page lacks is one "?", so fixed widths never shift.
    const QString foreign = QStringLiteral("a漢b") + QString::fromUtf8("\xF0\x9F\x93\xA6") + QStringLiteral("c");
    EXPECT_EQ(toWindows1255(foreign), QByteArray("a?b?c"));
}

TEST(Windows1255, InvisibleCharactersTheCodePageLacksStillTakeOneByte)
{
    // Variation selector (the one after most emoji), zero-width joiner,
    // zero-width space, byte order mark: dropped, they would shorten a
    // fixed-width record by one byte each.
    const QString text = QStringLiteral("a") + QChar(0xFE0F) + QStringLiteral("b") + QChar(0x200D) + QChar(0x200B)
                         + QStringLiteral("c") + QChar(0xFEFF);
    EXPECT_EQ(toWindows1255(text), QByteArray("a?b??c?"));
    const QString heart = QString::fromUtf8("\xE2\x9D\xA4\xEF\xB8\x8F"); // U+2764 U+FE0F
    EXPECT_EQ(toWindows1255(FixLen(heart + QStringLiteral(" love"), 10)).size(), 10);
    // What the code page has is still written as itself, marks included.
    EXPECT_EQ(toWindows1255(QString(QChar(0x200E))), QByteArray("\xFD"));
}

TEST(TextFiles, EveryLineEndsWithCarriageReturnLineFeed)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/out.txt");
    {
        TextWriter w(path);
        w.writeLine(QStringLiteral("שורה"));
        w.write(QStringLiteral("a"));
        w.writeLine(QStringLiteral("b"));
        w.close();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xf9\xe5\xf8\xe4\r\nab\r\n"));
    EXPECT_EQ(readTextLines(path), (QStringList{QStringLiteral("שורה"), QStringLiteral("ab")}));
}

TEST(TextFiles, RewritingEmptiesTheOldContentAndMissingFilesAreErrors)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/x.txt");
    { TextWriter w(path); w.writeLine(QStringLiteral("long old content")); }
    { TextWriter w(path); w.writeLine(QStringLiteral("new")); }
    EXPECT_EQ(readTextLines(path), QStringList{QStringLiteral("new")});
    try {
        readTextLines(dir.path() + QStringLiteral("/none.txt"));
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(e.number(), 53);
    }
    EXPECT_THROW(TextWriter(dir.path() + QStringLiteral("/no/such/dir/f.txt")), Error);
}

TEST(TextFiles, LinesWithBareLineFeedsOrCarriageReturnsAreStillLines)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/mixed.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("one\ntwo\r\nthree\rfour");
    f.close();
    EXPECT_EQ(readTextLines(path), (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four")}));
}

TEST(DeskPaths, BackslashesNameRealFolders)
{
    QTemporaryDir dir;
    const QString desk = dir.path() + QStringLiteral("\\sub\\\\f.txt");
    EXPECT_EQ(fs::nativePath(desk), dir.path() + QStringLiteral("/sub//f.txt"));
    EXPECT_FALSE(fs::fileExists(desk));
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    { TextWriter w(desk); w.writeLine(QStringLiteral("x")); }
    EXPECT_TRUE(fs::fileExists(desk));
    EXPECT_FALSE(fs::fileExists(dir.path() + QStringLiteral("\\sub"))) << "a folder is not a file";
    EXPECT_TRUE(fs::folderExists(dir.path() + QStringLiteral("\\sub")));
    fs::deleteFile(desk);
    EXPECT_FALSE(fs::fileExists(desk));
    EXPECT_NO_THROW(fs::deleteFile(desk)) << "deleting what is not there is no error";
}

TEST(DeskPaths, TemporaryFolderFollowsTemp)
{
    const QByteArray old = qgetenv("TEMP");
    qputenv("TEMP", "/var/tmp/nv/");
    EXPECT_EQ(fs::tempFolder(), QStringLiteral("/var/tmp/nv"));
    qunsetenv("TEMP");
    EXPECT_FALSE(fs::tempFolder().isEmpty());
    if (!old.isEmpty())
        qputenv("TEMP", old);
}

TEST(FieldHelpers, NullAndPlaceholderReadAsEmpty)
{
    EXPECT_EQ(NullToStr(QVariant()), QString());
    EXPECT_EQ(NullToStr(QStringLiteral("?")), QString());
    EXPECT_EQ(NullToStr(QStringLiteral("??")), QStringLiteral("??"));
    EXPECT_EQ(NullToStr(5000.0), QStringLiteral("5000"));
    EXPECT_EQ(NullToStr(QDateTime(QDate(2006, 3, 4), QTime(0, 0))), QStringLiteral("04/03/2006"));
    EXPECT_EQ(NullToTrimStr(QStringLiteral("  דואר  ")), QStringLiteral("דואר"));
    EXPECT_EQ(NullToTrimStr(QVariant()), QString());
}

TEST(FieldHelpers, CarriageReturnsGainLineFeeds)
{
    EXPECT_EQ(CRToCRLF(QStringLiteral("a\rb")), QStringLiteral("a\r\nb"));
    EXPECT_EQ(CRToCRLF(QStringLiteral("a\r\nb")), QStringLiteral("a\r\n\nb"));
    EXPECT_EQ(CRToCRLF(QStringLiteral("a\nb")), QStringLiteral("a\nb"));
}

TEST(FieldHelpers, NumbersFromFields)
{
    EXPECT_EQ(Field2Num(QVariant()), 0);
    EXPECT_EQ(Field2Num(QStringLiteral("12.5")), 12.5);
    EXPECT_EQ(Field2Num(QStringLiteral("abc")), 0);
    EXPECT_EQ(Field2Int(2.5), 2) << "halves go to even";
    EXPECT_EQ(Field2Int(3.5), 4);
    EXPECT_EQ(Field2Int(QVariant()), 0);
    EXPECT_THROW(Field2Int(40000), Error);
    EXPECT_EQ(Val(QStringLiteral("  12ab")), 12);
    EXPECT_EQ(Val(QStringLiteral("x12")), 0);
    EXPECT_TRUE(IsNumeric(QStringLiteral(" 9 ")));
    EXPECT_FALSE(IsNumeric(QStringLiteral("9a")));
    EXPECT_FALSE(IsNumeric(QString()));
    EXPECT_EQ(NumText(10), QStringLiteral("10"));
    EXPECT_EQ(NumText(-1), QStringLiteral("-1"));
    EXPECT_EQ(NumText(1.5), QStringLiteral("1.5"));
}

TEST(UserSettings, AbsentIsNotEmptyAndTheFileIsPrivate)
{
    QTemporaryDir home;
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    {
        UserSettingsStore s;
        EXPECT_FALSE(s.read(QStringLiteral("NVSHIP"), QStringLiteral("Params"), QStringLiteral("ConnPWD")).has_value());
        s.save(QStringLiteral("NVSHIP"), QStringLiteral("Params"), QStringLiteral("ConnPWD"), QString());
        s.save(QStringLiteral("NVSHIP"), QStringLiteral("Params"), QStringLiteral("Name"), QStringLiteral("שם = ערך; עם סימנים"));
        const auto pwd = s.read(QStringLiteral("NVSHIP"), QStringLiteral("Params"), QStringLiteral("ConnPWD"));
        ASSERT_TRUE(pwd.has_value());
        EXPECT_TRUE(pwd->isEmpty());
        EXPECT_EQ(s.getSetting(QStringLiteral("NVSHIP"), QStringLiteral("Params"), QStringLiteral("Name"), QString()),
                  QStringLiteral("שם = ערך; עם סימנים"));
        EXPECT_EQ(s.getSetting(QStringLiteral("NVSHIP"), QStringLiteral("Params"), QStringLiteral("Other"), QStringLiteral("d")),
                  QStringLiteral("d"));

        const QString file = UserSettingsStore::fileFor(QStringLiteral("NVSHIP"));
        EXPECT_TRUE(file.startsWith(home.path())) << file.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    qputenv("XDG_CONFIG_HOME", old);
}
