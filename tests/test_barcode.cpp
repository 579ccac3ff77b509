// Barcode pictures read back by a real scanner program (zbarimg): the code
// comes back exactly, also at the size a label printer renders it.

#include "Caught.h"
#include "TestSupport.h"
#include "ToolRun.h"
#include "labels/Barcode.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include "QtPrint.h"

using namespace nv;
using namespace nv::labels;

namespace {

QStringList scan(const QStringList &files) { return test::scanBarcodes(files); }

qint32 le32(const QByteArray &b, int at) { return qFromLittleEndian<qint32>(b.constData() + at); }

struct Pictures : ::testing::Test {
    QTemporaryDir dir;
    QString file(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    QString make(const QString &code, const QString &name = QStringLiteral("nvbar01.bmp"))
    {
        WriteBarcodePicture(code, file(name));
        return file(name);
    }
};

// How the picture lands on paper: the label's 166 x 60 CSS pixels (96 to the
// inch) drawn at the printer's dots per inch without smoothing, centred on a
// blank strip of a 100 mm label as the label's cell centres it.
QImage printed(const QString &bmp, int dpi)
{
    const QImage bars = QImage(bmp).scaled(BarcodeShownWidth * dpi / 96, BarcodeShownHeight * dpi / 96,
                                           Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage label(dpi * 100 / 25, bars.height() + dpi / 8, QImage::Format_RGB32);
    label.fill(Qt::white);
    QPainter p(&label);
    p.drawImage((label.width() - bars.width()) / 2, (label.height() - bars.height()) / 2, bars);
    return label;
}

} // namespace

TEST_F(Pictures, ScannerReadsBackEveryKindOfConsignmentCode)
{
    const QStringList codes = {"5000-01",  "5000-02",       "1234567890-10",      "0000123-01",
                               "5000-100", "987654321-999", "999999999999999-100"};
    QStringList files;
    for (int i = 0; i < codes.size(); ++i)
        files << make(codes[i], QStringLiteral("c%1.bmp").arg(i));
    EXPECT_EQ(scan(files), codes);
}

TEST_F(Pictures, HeaderSays200DpiAndThePictureHasTheLabelBoxProportions)
{
    const QByteArray b = test::readBytes(make(QStringLiteral("999999999999999-100")));
    ASSERT_GE(b.size(), 54);
    EXPECT_EQ(b.left(2), QByteArray("BM"));
    EXPECT_EQ(le32(b, 38), 7874) << "horizontal pixels per metre";
    EXPECT_EQ(le32(b, 42), 7874) << "vertical pixels per metre";

    const int width = le32(b, 18), height = std::abs(le32(b, 22));
    EXPECT_EQ(width % BarcodePixelsPerModule, 0) << "whole modules only";
    EXPECT_NEAR(double(width) / height, double(BarcodeShownWidth) / BarcodeShownHeight, 0.03);
}

TEST_F(Pictures, BarsOnlyFromEdgeToEdgeNoTextUnderThem)
{
    const QImage img = QImage(make(QStringLiteral("5000-01"))).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(img.isNull());
    // Every column is one colour from top to bottom: nothing is written under
    // the bars.
    for (int x = 0; x < img.width(); ++x) {
        const bool black = qGray(img.pixel(x, 0)) < 128;
        for (int y = 1; y < img.height(); ++y)
            ASSERT_EQ(qGray(img.pixel(x, y)) < 128, black) << "column " << x << " row " << y;
    }
    // No width of the small label box goes to margins: the start and the
    // stop pattern touch the edges.
    EXPECT_LT(qGray(img.pixel(0, 0)), 128);
    EXPECT_LT(qGray(img.pixel(img.width() - 1, 0)), 128);
}

TEST_F(Pictures, ReadableAtTheLabelSizeOnCommonPrinters)
{
    for (const QString &code : {QStringLiteral("5000-01"), QStringLiteral("1234567890-10"),
                                QStringLiteral("999999999999999-100")}) {
        const QString bmp = make(code);
        QStringList files;
        for (int dpi : {203, 300, 600}) {
            const QString out = file(QStringLiteral("printed%1.png").arg(dpi));
            ASSERT_TRUE(printed(bmp, dpi).save(out));
            files << out;
        }
        EXPECT_EQ(scan(files), QStringList({code, code, code})) << code.toStdString();
    }
}

TEST_F(Pictures, ExistingFileIsReplacedAndDeskPathsWork)
{
    const QString target = file(QStringLiteral("nvbar02.bmp"));
    test::writeBytes(target, "old picture");
    WriteBarcodePicture(QStringLiteral("5000-02"), dir.path() + QStringLiteral("\\nvbar02.bmp"));
    EXPECT_EQ(scan({target}), QStringList{QStringLiteral("5000-02")});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("nvbar02.bmp")})
        << "nothing half-written stays beside it";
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
