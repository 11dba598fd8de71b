#include "imaging/picture_memory.h"

#include <cstring>

#include <gtest/gtest.h>

namespace zubrelt {
namespace {

TEST(NewRgbPicture, LargeAndSmallPicturesAreWritableRgbWithAlignedRows) {
  for (const QSize size : {QSize(1, 1), QSize(7, 3), QSize(2481, 1200), QSize(4960, 701)}) {
    QImage picture = NewRgbPicture(size.width(), size.height());
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), size);
    EXPECT_EQ(picture.format(), QImage::Format_RGB888);
    EXPECT_EQ(picture.bytesPerLine() % 4, 0);
    EXPECT_GE(picture.bytesPerLine(), 3 * size.width());
    const uchar* before = picture.constBits();
    // Written in place, not copied away: the decoder writes through bits().
    std::memset(picture.bits(), 0x5A, static_cast<std::size_t>(picture.sizeInBytes()));
    EXPECT_EQ(picture.constBits(), before);
    EXPECT_EQ(picture.pixel(size.width() - 1, size.height() - 1), qRgb(0x5A, 0x5A, 0x5A));
    // A copy outlives the original and holds its pixels.
    const QImage copy = picture.copy();
    picture = QImage();
    EXPECT_EQ(copy.pixel(0, 0), qRgb(0x5A, 0x5A, 0x5A));
  }
  EXPECT_TRUE(NewRgbPicture(0, 5).isNull());
}

}  // namespace
}  // namespace zubrelt
