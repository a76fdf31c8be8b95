// The picture loader against a temporary folder: BMP files through the
// host's reader, other formats through Qt's, and nothing for what is missing
// or broken.
#include "frame/pictures/PictureLoading.h"

#include "TempFolder.h"
#include "HugeFile.h"
#include "host/Bmp.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>

namespace {

TEST(PublicTypes, LoadPictureIfExistsGivesNothingForMissingOrBrokenFiles)
{
    testing_support::TempFolder temp;
    host::Image image(3, 2, 0x00112233u);
    image.at(2, 1) = 0x00FF0000u;
    ASSERT_TRUE(host::writeBmp24(temp / "Pic.bmp", image));

    const window::Picture picture = frame::LoadPictureIfExists(temp / "pic.BMP");
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(picture.width(), 3);
    EXPECT_EQ(picture.height(), 2);
    EXPECT_EQ(picture.image().at(2, 1), 0xFF0000u);
    EXPECT_EQ(picture.image().at(0, 0), 0x112233u);

    EXPECT_TRUE(frame::LoadPictureIfExists(temp / "missing.bmp").empty());
    std::ofstream(temp / "broken.bmp") << "BM this is not a bitmap";
    EXPECT_TRUE(frame::LoadPictureIfExists(temp / "broken.bmp").empty());
    QImage other(2, 1, QImage::Format_RGB32);
    other.fill(QColor(0x10, 0x20, 0x30));
    ASSERT_TRUE(other.save(QString::fromStdString(temp / "logo.png")));
    const window::Picture png = frame::LoadPictureIfExists(temp / "logo.png");
    ASSERT_EQ(png.width(), 2);
    EXPECT_EQ(png.image().at(1, 0), 0x102030u);

    std::ofstream(temp / "text.png") << "neither is this";
    EXPECT_TRUE(frame::LoadPictureIfExists(temp / "text.png").empty());
}

TEST(PublicTypes, LoadPictureIfExistsGivesNothingForAHugeFile)
{
    testing_support::TempFolder temp;
    // A BMP file the host's reader refused is not read again for another
    // reader; a file of another format is refused by its size.
    for (const char* head : {"BM", "\x89PNG\r\n\x1a\n"}) {
        ASSERT_TRUE(testing_support::putSparseFile(temp / "huge.bmp", head));
        EXPECT_EQ(testing_support::exitWhereNoAllocationFails(
                      [&] { return frame::LoadPictureIfExists(temp / "huge.bmp").empty(); }),
                  0)
            << head;
    }
}

} // namespace
