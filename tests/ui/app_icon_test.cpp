#include <set>

#include <gtest/gtest.h>

#include <QImage>

#include "ui/app_icon.h"

namespace zubrelt::test {
namespace {

TEST(AppIcon, IsA32By32PictureInAtMost16Colours) {
  const QIcon icon = AppIcon();
  ASSERT_FALSE(icon.isNull());
  const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(image.size(), QSize(32, 32));
  std::set<QRgb> colours;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) colours.insert(image.pixel(x, y));
  }
  EXPECT_LE(colours.size(), 16u);
  // The crop frame in the tool's blue stands around the portrait.
  EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 255));
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

}  // namespace
}  // namespace zubrelt::test
