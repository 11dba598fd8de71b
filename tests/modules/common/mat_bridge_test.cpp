#include "modules/common/mat_bridge.h"

#include <gtest/gtest.h>

#include <QImage>
#include <opencv2/imgproc.hpp>

#include "modules/common/paper_units.h"

// The modules' one bridge from QImage to OpenCV: which formats are read in
// place, which are converted, and that what OpenCV sees is the picture.

namespace zubrelt {
namespace {

// A small picture whose every pixel differs from its neighbours.
QImage Picture(QImage::Format format) {
  QImage picture(7, 5, QImage::Format_RGB888);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgb(30 * x, 40 * y, 9 * x + y));
  }
  return picture.convertToFormat(format);
}

cv::Vec3b Rgb(QRgb c) {
  return {static_cast<uchar>(qRed(c)), static_cast<uchar>(qGreen(c)), static_cast<uchar>(qBlue(c))};
}

QImage GreyPalette() {
  QImage grey(6, 4, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int i = 0; i < 256; ++i) table.push_back(qRgb(i, i, i));
  grey.setColorTable(table);
  for (int y = 0; y < grey.height(); ++y) {
    for (int x = 0; x < grey.width(); ++x) grey.setPixel(x, y, static_cast<uint>(40 * y + x));
  }
  return grey;
}

struct ViewCase {
  const char* name;
  QImage picture;
  int type;      // what OpenCV sees
  bool inPlace;  // the picture's own pixels, no copy
  int toRgb = -1;
};

class GreyOrRgbViewCase : public ::testing::TestWithParam<ViewCase> {};

TEST_P(GreyOrRgbViewCase, ReadsGreyAsGreyAndTheRestAsRgb) {
  const ViewCase& c = GetParam();
  const MatView view = GreyOrRgbView(c.picture);
  EXPECT_EQ(view.mat.type(), c.type);
  EXPECT_EQ(view.mat.data == c.picture.constBits(), c.inPlace);
  EXPECT_EQ(view.toRgb, -1);
  ASSERT_EQ(view.mat.size(), cv::Size(c.picture.width(), c.picture.height()));
  for (int y = 0; y < c.picture.height(); ++y) {
    for (int x = 0; x < c.picture.width(); ++x) {
      const QRgb want = c.picture.pixel(x, y);
      if (c.type == CV_8UC1) {
        EXPECT_EQ(view.mat.at<uchar>(y, x), qRed(want));  // a grey
      } else {
        EXPECT_EQ(view.mat.at<cv::Vec3b>(y, x), Rgb(want));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, GreyOrRgbViewCase,
    ::testing::Values(
        ViewCase{.name = "Rgb888",
                 .picture = Picture(QImage::Format_RGB888),
                 .type = CV_8UC3,
                 .inPlace = true},
        ViewCase{.name = "Grey",
                 .picture = Picture(QImage::Format_Grayscale8),
                 .type = CV_8UC1,
                 .inPlace = true},
        ViewCase{.name = "GreyPalette", .picture = GreyPalette(), .type = CV_8UC1, .inPlace = true},
        ViewCase{.name = "Argb32",
                 .picture = Picture(QImage::Format_ARGB32),
                 .type = CV_8UC3,
                 .inPlace = false}),
    [](const ::testing::TestParamInfo<ViewCase>& each) { return each.param.name; });

// A palette of colours is no grey: its indexes would read as nonsense greys.
TEST(GreyOrRgbView, ConvertsAColourPalette) {
  QImage indexed = GreyPalette();
  indexed.setColor(3, qRgb(200, 0, 0));
  EXPECT_FALSE(IsGreyPalette(indexed));
  EXPECT_EQ(GreyOrRgbView(indexed).mat.type(), CV_8UC3);
}

// 32-bit RGB is read in place as B, G, R, A, and says how to turn it.
TEST(ColourView, ReadsRgb32InPlaceAndOthersAsRgb) {
  const QImage rgb32 = Picture(QImage::Format_RGB32);
  const MatView view = ColourView(rgb32);
  ASSERT_EQ(view.mat.type(), CV_8UC4);
  EXPECT_EQ(view.mat.data, rgb32.constBits());
  cv::Mat rgb;
  cv::cvtColor(view.mat, rgb, view.toRgb);
  const QRgb want = rgb32.pixel(4, 3);
  EXPECT_EQ(rgb.at<cv::Vec3b>(3, 4), Rgb(want));

  const MatView grey = ColourView(Picture(QImage::Format_Grayscale8));
  EXPECT_EQ(grey.mat.type(), CV_8UC3);
  EXPECT_EQ(grey.toRgb, -1);
}

// A part of the picture in grey, which outlives the picture.
TEST(GreyCopy, CopiesOneRectangleInGrey) {
  cv::Mat part;
  QImage expected;
  {
    const QImage picture = Picture(QImage::Format_RGB888);
    part = GreyCopy(picture, PixelRect{2, 1, 6, 4});
    expected = picture.copy(2, 1, 4, 3).convertToFormat(QImage::Format_Grayscale8);
  }
  ASSERT_EQ(part.size(), cv::Size(4, 3));
  ASSERT_EQ(part.type(), CV_8UC1);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(part.at<uchar>(y, x), expected.constScanLine(y)[x]);
  }
}

TEST(PaperUnits, RoundsALengthOnPaperToWholePixels) {
  EXPECT_EQ(WholePixels(25.4, 300), 300);
  EXPECT_EQ(WholePixels(1.7, 300), 20);  // 20.08
  EXPECT_EQ(WholePixels(0.3, 300), 4);   // 3.54
  EXPECT_DOUBLE_EQ(PixelsPerMillimetre(254), 10);
}

}  // namespace
}  // namespace zubrelt
