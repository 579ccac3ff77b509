// Barcode pictures read back by a real scanner program (zbarimg): the code
// comes back exactly. (The pictures' own bytes are held by the label page's
// tests.)

#include "Caught.h"
#include "TestSupport.h"
#include "ToolRun.h"
#include "labels/Barcode.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nv;
using namespace nv::labels;

namespace {

struct Pictures : ::testing::Test {
    QTemporaryDir dir;
    QString file(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
};

} // namespace

TEST_F(Pictures, ScannerReadsBackEveryKindOfConsignmentCode)
{
    const QStringList codes = {"5000-01",  "5000-02",       "1234567890-10",      "0000123-01",
                               "5000-100", "987654321-999", "999999999999999-100"};
    QStringList files;
    for (int i = 0; i < codes.size(); ++i) {
        files << file(QStringLiteral("c%1.bmp").arg(i));
        WriteBarcodePicture(codes[i], files.last());
    }
    EXPECT_EQ(test::scanBarcodes(files), codes);
}

TEST_F(Pictures, TextTheBarsCannotCarryMakesNoPictureAndAnUnwritableFileIsAnError)
{
    // No text, or Hebrew: the library's answer is passed over, and no
    // picture (not even an older one of that name) stands for the code.
    const QString target = file(QStringLiteral("nvbar01.bmp"));
    for (const QString &text : {QString(), QStringLiteral("5000-א1")}) {
        test::writeBytes(target, "an older picture");
        EXPECT_NO_THROW(WriteBarcodePicture(text, target)) << text.toStdString();
        EXPECT_FALSE(QFile::exists(target)) << text.toStdString();
    }
    const QString missingFolder = dir.path() + QStringLiteral("/no such folder/nvbar01.bmp");
    const Error e = test::caught([&] { WriteBarcodePicture(QStringLiteral("5000-01"), missingFolder); });
    EXPECT_EQ(e.number(), 75) << e.what();
    EXPECT_TRUE(e.description().contains(missingFolder)) << e.what();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        << "no picture, half or whole, and no work folder";
}
