// Files the carriers and viewers read, the null-safe field helpers, the
// per-user settings file, and the Hebrew the desk's dialogs and faults speak.

#include "Caught.h"
#include "common/ClerkText.h"
#include "common/Error.h"
#include "common/FieldHelpers.h"
#include "platform/DesktopSeam.h"
#include "platform/HebrewUi.h"
#include "platform/LogLocation.h"
#include "platform/PgPass.h"
#include "platform/FileSystem.h"
#include "platform/SettingsStore.h"
#include "platform/TextFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

#include "QtPrint.h"

#include <sys/stat.h>

#include <functional>

using namespace nv;
using namespace Qt::StringLiterals;

TEST(Windows1255, HebrewRoundTripsAndEveryCharacterTheCodePageLacksIsOneByte)
{
    const QString hebrew = u"משלוח שלום 123"_s;
    const QByteArray bytes = toWindows1255(hebrew);
    EXPECT_EQ(bytes.size(), hebrew.size()) << "one byte per character";
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xEE) << "מ in windows-1255";
    EXPECT_EQ(fromWindows1255(bytes), hebrew);

    // A character the code page lacks is one "?", so fixed widths never
    // shift: foreign letters, a character beyond 16 bits, and the invisible
    // ones (variation selector, zero-width joiner and space, byte order mark).
    EXPECT_EQ(toWindows1255(u"a漢b"_s + QString::fromUtf8("\xF0\x9F\x93\xA6") + u"c"_s), QByteArray("a?b?c"));
    const QString text = u"a"_s + QChar(0xFE0F) + u"b"_s + QChar(0x200D) + QChar(0x200B) + u"c"_s + QChar(0xFEFF);
    EXPECT_EQ(toWindows1255(text), QByteArray("a?b??c?"));
    const QString heart = QString::fromUtf8("\xE2\x9D\xA4\xEF\xB8\x8F"); // U+2764 U+FE0F
    EXPECT_EQ(toWindows1255(FixLen(heart + u" love"_s, 10)).size(), 10);
    // What the code page has is still written as itself, marks included.
    EXPECT_EQ(toWindows1255(QString(QChar(0x200E))), QByteArray("\xFD"));
}

namespace {

struct Files : ::testing::Test {
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.path() + QString::fromLatin1(name); }
};

} // namespace

TEST_F(Files, EveryLineWrittenEndsInCrLfAndAnyLineEndReadsAsOne)
{
    {
        TextWriter w(path("/out.txt"));
        w.writeLine(u"שורה"_s);
        w.write(u"a"_s);
        w.writeLine(u"b"_s);
        w.close();
    }
    QFile f(path("/out.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    EXPECT_EQ(f.readAll(), QByteArray("\xf9\xe5\xf8\xe4\r\nab\r\n"));
    EXPECT_EQ(readTextLines(path("/out.txt")), (QStringList{u"שורה"_s, u"ab"_s}));
    f.resize(0);
    f.write("one\ntwo\r\nthree\rfour");
    f.close();
    EXPECT_EQ(readTextLines(path("/out.txt")), (QStringList{u"one"_s, u"two"_s, u"three"_s, u"four"_s}));

    // Rewriting empties the old content; missing files are errors.
    TextWriter(path("/x.txt")).writeLine(u"long old content"_s);
    TextWriter(path("/x.txt")).writeLine(u"new"_s);
    EXPECT_EQ(readTextLines(path("/x.txt")), QStringList{u"new"_s});
    EXPECT_EQ(test::caught([&] { readTextLines(path("/none.txt")); }).number(), err::FileNotFound);
    EXPECT_THROW(TextWriter(path("/no/such/dir/f.txt")), Error);
}

TEST_F(Files, DeskPathsWithBackslashesNameRealFolders)
{
    const QString desk = path("\\sub\\\\f.txt");
    EXPECT_EQ(fs::nativePath(desk), path("/sub//f.txt"));
    EXPECT_FALSE(fs::fileExists(desk));
    QDir(dir.path()).mkdir(u"sub"_s);
    TextWriter(desk).writeLine(u"x"_s);
    EXPECT_TRUE(fs::fileExists(desk));
    EXPECT_FALSE(fs::fileExists(path("\\sub"))) << "a folder is not a file";
    EXPECT_TRUE(fs::folderExists(path("\\sub")));
    fs::deleteFile(desk);
    EXPECT_FALSE(fs::fileExists(desk));
    EXPECT_NO_THROW(fs::deleteFile(desk)) << "deleting what is not there is no error";
}

TEST(DeskPaths, TemporaryFolderFollowsTemp)
{
    const QByteArray old = qgetenv("TEMP");
    qputenv("TEMP", "/var/tmp/nv/");
    EXPECT_EQ(fs::tempFolder(), u"/var/tmp/nv"_s);
    qunsetenv("TEMP");
    EXPECT_FALSE(fs::tempFolder().isEmpty());
    if (!old.isEmpty())
        qputenv("TEMP", old);
}

TEST(FieldHelpers, NullAndPlaceholderReadAsEmptyAndCarriageReturnsGainLineFeeds)
{
    EXPECT_EQ(NullToStr(QVariant()), QString());
    EXPECT_EQ(NullToStr(u"?"_s), QString());
    EXPECT_EQ(NullToStr(u"??"_s), u"??"_s);
    EXPECT_EQ(NullToStr(5000.0), u"5000"_s);
    EXPECT_EQ(NullToStr(QDateTime(QDate(2006, 3, 4), QTime(0, 0))), u"04/03/2006"_s);
    EXPECT_EQ(NullToTrimStr(u"  דואר  "_s), u"דואר"_s);
    EXPECT_EQ(NullToTrimStr(QVariant()), QString());

    EXPECT_EQ(CRToCRLF(u"a\rb"_s), u"a\r\nb"_s);
    EXPECT_EQ(CRToCRLF(u"a\r\nb"_s), u"a\r\n\nb"_s);
    EXPECT_EQ(CRToCRLF(u"a\nb"_s), u"a\nb"_s);
}

TEST(FieldHelpers, NumbersFromFields)
{
    EXPECT_EQ(Field2Num(QVariant()), 0);
    EXPECT_EQ(Field2Num(u"12.5"_s), 12.5);
    EXPECT_EQ(Field2Num(u"abc"_s), 0);
    EXPECT_EQ(Field2Int(2.5), 2) << "halves go to even";
    EXPECT_EQ(Field2Int(3.5), 4);
    EXPECT_EQ(Field2Int(QVariant()), 0);
    EXPECT_THROW(Field2Int(40000), Error);
    EXPECT_EQ(Val(u"  12ab"_s), 12);
    EXPECT_EQ(Val(u"x12"_s), 0);
    EXPECT_TRUE(IsNumeric(u" 9 "_s));
    EXPECT_FALSE(IsNumeric(u"9a"_s));
    EXPECT_FALSE(IsNumeric(QString()));
    EXPECT_EQ(NumText(10), u"10"_s);
    EXPECT_EQ(NumText(-1), u"-1"_s);
    EXPECT_EQ(NumText(1.5), u"1.5"_s);
}

TEST(LogLocation, ServersAreToldFromFoldersAndShownWithoutTheirPassword)
{
    using nv::db::displayLocation;
    using nv::db::isServerLocation;
    for (const char *folder : {"c:\\norvak", "/srv/ship=log", "host", "\\\\server\\share", ""})
        EXPECT_FALSE(isServerLocation(QString::fromUtf8(folder))) << folder;
    EXPECT_EQ(displayLocation(QStringLiteral("postgresql://ship:s3cr%40t@db.local:5433/nvship")), QStringLiteral("ship@db.local:5433/nvship"));
    EXPECT_EQ(displayLocation(QStringLiteral("host=db.local dbname=nvship user=ship password='a b'")), QStringLiteral("ship@db.local/nvship"));
    EXPECT_TRUE(isServerLocation(QStringLiteral("  POSTGRES://db/nvship")));
}

// The password goes into libpq's file, replacing the line for the same
// server, database and user, and the file is the user's alone.
TEST(LogLocation, APasswordIsSetAsideIntoThePasswordFileAndNeverThroughALink)
{
    const auto writeBytes = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    };
    const auto readBytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pgpass"));
    qputenv("PGPASSFILE", QFile::encodeName(file));
    writeBytes(file, "other:5432:*:*:keep\n");
    EXPECT_EQ(nv::db::setPasswordAside(QStringLiteral("postgresql://ship:old@db:5433/nvship")), QStringLiteral("postgresql://ship@db:5433/nvship"));
    EXPECT_EQ(nv::db::setPasswordAside(QStringLiteral("host=db port=5433 dbname=nvship user=ship password='n:e\\\\w'")),
              QStringLiteral("host=db port=5433 dbname=nvship user=ship"));
    EXPECT_EQ(readBytes(file), QByteArray("other:5432:*:*:keep\ndb:5433:nvship:ship:n\\:e\\\\w\n"));
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_EQ(nv::db::setPasswordAside(QStringLiteral("postgresql://ship@db/nvship")), QStringLiteral("postgresql://ship@db/nvship"));

    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    writeBytes(elsewhere, "x");
    QFile::remove(file);
    ASSERT_TRUE(QFile::link(elsewhere, file));
    EXPECT_THROW(nv::db::setPasswordAside(QStringLiteral("postgresql://ship:pw@db/nvship")), nv::Error);
    EXPECT_EQ(readBytes(elsewhere), QByteArray("x"));
    qunsetenv("PGPASSFILE");
}

TEST(UserSettings, AbsentIsNotEmptyAndTheFileIsPrivate)
{
    QTemporaryDir home;
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    {
        UserSettingsStore s;
        const auto read = [&](const char *key) { return s.read(u"NVSHIP"_s, u"Params"_s, QString::fromLatin1(key)); };
        EXPECT_FALSE(read("ConnPWD").has_value());
        s.save(u"NVSHIP"_s, u"Params"_s, u"ConnPWD"_s, QString());
        s.save(u"NVSHIP"_s, u"Params"_s, u"Name"_s, u"שם = ערך; עם סימנים"_s);
        ASSERT_TRUE(read("ConnPWD").has_value());
        EXPECT_TRUE(read("ConnPWD")->isEmpty());
        EXPECT_EQ(s.getSetting(u"NVSHIP"_s, u"Params"_s, u"Name"_s, QString()), u"שם = ערך; עם סימנים"_s);
        EXPECT_EQ(s.getSetting(u"NVSHIP"_s, u"Params"_s, u"Other"_s, u"d"_s), u"d"_s);

        const QString file = UserSettingsStore::fileFor(u"NVSHIP"_s);
        EXPECT_TRUE(file.startsWith(home.path())) << file.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    qputenv("XDG_CONFIG_HOME", old);
}

// ---- Hebrew throughout -------------------------------------------------------

TEST(HebrewUi, ArialIsOneFaceForHebrewLatinAndDigits)
{
    hebrew::prepareApplication();
    const QFont arial(u"Arial"_s, 10);
    EXPECT_TRUE(QFontDatabase::writingSystems(QFontInfo(arial).family()).contains(QFontDatabase::Hebrew))
        << QFontInfo(arial).family().toStdString();
    QTextLayout line(u"משלוח 10000-01 to Tel Aviv, טלפון 03-5551234"_s, arial);
    line.beginLayout();
    line.createLine();
    line.endLayout();
    QSet<QString> faces;
    for (const QGlyphRun &run : line.glyphRuns())
        faces << run.rawFont().familyName();
    EXPECT_EQ(faces.size(), 1) << QStringList(faces.values()).join(u", "_s).toStdString();
}

TEST(HebrewUi, FilterLabelsShowTheirPatternsOnce)
{
    EXPECT_EQ(DesktopSeam::qtFilters(u"All Files (*.*)|*.*|Norvak Definitions (*.nds)|*.nds"_s),
              (QStringList{u"All Files (*.*)"_s, u"Norvak Definitions (*.nds)"_s}));
    // A label naming the kinds, not the patterns, still gets them.
    EXPECT_EQ(DesktopSeam::qtFilters(u"Image files (GIF,JPG,PNG)|*.GIF;*.JPG;*.JPEG;*.PNG|Logs|*.htm"_s),
              (QStringList{u"Image files (GIF,JPG,PNG) (*.GIF *.JPG *.JPEG *.PNG)"_s, u"Logs (*.htm)"_s}));
}

// The buttons of the box `show` opens, read while it is up, then closed.
QStringList buttonsOfBox(const std::function<void()> &show, Qt::LayoutDirection *direction = nullptr)
{
    QStringList texts;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton *b : box->buttons())
            texts << b->text().remove(u'&');
        if (direction)
            *direction = box->layoutDirection();
        box->done(QMessageBox::No);
    });
    show();
    return texts;
}

TEST(HebrewUi, MessageBoxesReadRightToLeftWithHebrewButtons)
{
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + u"/qtbase_he.qm"_s))
        GTEST_SKIP() << "Qt's Hebrew catalogue is not installed";
    DesktopSeam seam;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QStringList yesNo = buttonsOfBox([&] { seam.msgBox(u"להתחיל באיפוס???"_s, mb::YesNo | mb::Question, u"שימו לב"_s); },
                                     &direction);
    yesNo.sort();
    EXPECT_EQ(yesNo, (QStringList{u"כן"_s, u"לא"_s}));
    EXPECT_EQ(direction, Qt::RightToLeft);
    EXPECT_EQ(buttonsOfBox([&] { seam.msgBox(u"הודעה"_s, mb::OKOnly, u"הודעה"_s); }), QStringList{u"אישור"_s});
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight) << "the host's own direction is the host's";
}

TEST(ClerkText, DriverTextsComeUnderAHebrewSentenceAndHebrewOnesStayAsTheyAre)
{
    EXPECT_EQ(clerkText(failure::LogBook, Error(err::ConversionError, u"Data type conversion error."_s)),
              u"תקלה ביומן המשלוחים:\r\nData type conversion error."_s);
    const QString hebrew = u"לא הוגדרה מחיצת הגדרות"_s;
    EXPECT_EQ(clerkText(failure::LogBook, Error(err::PathNotFound, hebrew)), hebrew);
    EXPECT_EQ(clerkText(failure::Mail, QString()), failure::Mail);
}
