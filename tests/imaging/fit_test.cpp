#include "imaging/fit.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include "support/test_support.h"

namespace zubrelt {
namespace {

struct RectCase {
  int w, h, cw, ch;
  QRect expected;
};

TEST(PreviewRect, FitsAndCentresThePicture) {
  const RectCase cases[] = {
      // 3:4, the default crop
      {.w = 144, .h = 192, .cw = 140, .ch = 188, .expected = QRect(0, 1, 140, 186)},
      // landscape
      {.w = 400, .h = 300, .cw = 140, .ch = 188, .expected = QRect(0, 41, 140, 105)},
      // enlarged
      {.w = 1, .h = 1, .cw = 140, .ch = 188, .expected = QRect(0, 24, 140, 140)},
      // exactly the box: 140 wide in doubles
      {.w = 140, .h = 188, .cw = 140, .ch = 188, .expected = QRect(0, 0, 140, 188)},
      // tall and narrow
      {.w = 100, .h = 1000, .cw = 140, .ch = 188, .expected = QRect(61, 0, 18, 188)},
      // wide and flat
      {.w = 1000, .h = 100, .cw = 140, .ch = 188, .expected = QRect(0, 87, 140, 14)},
      // too flat to show a row
      {.w = 5000, .h = 1, .cw = 140, .ch = 188, .expected = QRect(0, 94, 140, 0)},
      // wide box: height limits
      {.w = 300, .h = 200, .cw = 300, .ch = 100, .expected = QRect(75, 0, 150, 100)},
      // narrow box: width limits
      {.w = 100, .h = 120, .cw = 50, .ch = 188, .expected = QRect(0, 64, 50, 60)},
  };
  for (const auto& c : cases) {
    const QRect r = PreviewRect(c.w, c.h, c.cw, c.ch);
    // Compared field by field: QRect's == treats all empty rects as equal.
    EXPECT_EQ(
        (std::vector<int>{r.x(), r.y(), r.width(), r.height()}),
        (std::vector<int>{c.expected.x(), c.expected.y(), c.expected.width(), c.expected.height()}))
        << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch;
  }
}

TEST(PreviewRect, PicturesWithoutPixelsGiveAnEmptyRect) {
  EXPECT_TRUE(PreviewRect(0, 0).isEmpty());
  EXPECT_TRUE(PreviewRect(0, 10).isEmpty());
  EXPECT_TRUE(PreviewRect(10, 0).isEmpty());
  EXPECT_TRUE(PreviewRect(-4, 10).isEmpty());
}

// The target as rows of letters, one letter per known colour, '?' otherwise.
std::vector<std::string> Letters(const QImage& target, const std::map<QRgb, char>& names) {
  std::vector<std::string> rows;
  for (int y = 0; y < target.height(); ++y) {
    std::string row;
    for (int x = 0; x < target.width(); ++x) {
      const auto it = names.find(target.pixel(x, y) | 0xff000000u);
      row += it == names.end() ? '?' : it->second;
    }
    rows.push_back(row);
  }
  return rows;
}

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kGrey = qRgb(128, 128, 128);
const QRgb kBackground = qRgb(255, 255, 225);
const std::map<QRgb, char> kNames = {
    {kRed, 'R'}, {kGreen, 'G'}, {kBlue, 'B'}, {kGrey, 'K'}, {kBackground, '.'}};

// "RGB" over "KRG".
QImage ThreeByTwo() {
  QImage picture(3, 2, QImage::Format_RGB888);
  picture.setPixel(0, 0, kRed);
  picture.setPixel(1, 0, kGreen);
  picture.setPixel(2, 0, kBlue);
  picture.setPixel(0, 1, kGrey);
  picture.setPixel(1, 1, kRed);
  picture.setPixel(2, 1, kGreen);
  return picture;
}

TEST(DrawPreview, DoublesEveryPixelOfAHalfSizePicture) {
  const QImage picture = ThreeByTwo();
  QImage target(6, 4, QImage::Format_RGB888);
  target.fill(kBackground);
  DrawPreview(picture, target);
  EXPECT_EQ(Letters(target, kNames),
            (std::vector<std::string>{"RRGGBB", "RRGGBB", "KKRRGG", "KKRRGG"}));
}

TEST(DrawPreview, PicksTheNearestPixelFromAPalettePictureAndKeepsTheBackground) {
  // 3 x 1 into 7 x 3: drawn 7 x 2 at the top; column dx shows dx * 3 / 7.
  QImage picture(3, 1, QImage::Format_Indexed8);
  picture.setColorTable({kBlue, kRed, kGreen});
  picture.scanLine(0)[0] = 1;
  picture.scanLine(0)[1] = 2;
  picture.scanLine(0)[2] = 0;
  QImage target(7, 3, QImage::Format_ARGB32);
  target.fill(kBackground);
  DrawPreview(picture, target);
  EXPECT_EQ(Letters(target, kNames), (std::vector<std::string>{"RRRGGBB", "RRRGGBB", "......."}));
}

TEST(DrawPreview, EnlargesASinglePixelIntoTheCentredSquare) {
  QImage picture(1, 1, QImage::Format_RGB888);
  picture.setPixel(0, 0, kRed);
  QImage target(kPreviewWidth, kPreviewHeight, QImage::Format_RGB888);
  target.fill(kBackground);
  DrawPreview(picture, target);
  for (int y = 0; y < kPreviewHeight; ++y) {
    const bool inside = y >= 24 && y < 164;
    EXPECT_EQ(Letters(target, kNames)[static_cast<std::size_t>(y)],
              std::string(kPreviewWidth, inside ? 'R' : '.'))
        << "row " << y;
  }
}

// A decoded JPEG drawn into the view's 32-bit box takes a shorter way than
// other formats; it must draw the same pixels, enlarging or reducing, and
// read nothing past the picture's last pixel where its rows have no padding
// (4 and 144 pixels wide, the second the default cut: under the sanitizers).
TEST(DrawPreview, ADecodedPictureInA32BitBoxDrawsAsAnyOther) {
  for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_Grayscale8}) {
    for (const QSize size : {QSize(3, 2), QSize(849, 1132), QSize(1200, 90), QSize(1, 1),
                             QSize(4, 3), QSize(144, 192)}) {
      SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                   (format == QImage::Format_Grayscale8 ? " grey" : " colour"));
      QImage picture(size, format);
      for (int y = 0; y < size.height(); ++y) {
        uchar* row = picture.scanLine(y);
        for (int i = 0; i < picture.bytesPerLine(); ++i) {
          row[i] = static_cast<uchar>((i * 7 + y * 13) ^ (i >> 3));
        }
      }
      QImage expected(kPreviewWidth, kPreviewHeight, QImage::Format_RGB888);
      expected.fill(kBackground);
      DrawPreview(picture, expected);
      QImage drawn(kPreviewWidth, kPreviewHeight, QImage::Format_ARGB32);
      drawn.fill(kBackground);
      DrawPreview(picture, drawn);
      EXPECT_EQ(drawn, expected.convertToFormat(QImage::Format_ARGB32));
    }
  }
}

TEST(ScaleNearest, DropsAndRepeatsWholePixelsAsDrawPreviewDoes) {
  const QImage picture = ThreeByTwo();
  const std::vector<std::string> expected = {"RRGGBB", "RRGGBB", "KKRRGG", "KKRRGG"};
  const QImage enlarged = ScaleNearest(picture, 6, 4);
  EXPECT_EQ(enlarged.format(), QImage::Format_RGB888);
  EXPECT_EQ(Letters(enlarged, kNames), expected);
  // Shrinking keeps column d * 3 / 2 and row d * 2 / 1: 0 and 1, row 0.
  EXPECT_EQ(Letters(ScaleNearest(picture, 2, 1), kNames), std::vector<std::string>{"RG"});
  // The same pixels as the photo boxes' drawing of a picture that fills the box.
  QImage box(6, 4, QImage::Format_RGB888);
  box.fill(kBackground);
  DrawPreview(picture, box);
  EXPECT_EQ(box, enlarged);
}

TEST(ScaleNearest, APaletteOrEmptyPicture) {
  QImage palette(2, 1, QImage::Format_Indexed8);
  palette.setColorTable({kRed, kBlue});
  palette.setPixel(0, 0, 1);
  palette.setPixel(1, 0, 0);
  EXPECT_EQ(Letters(ScaleNearest(palette, 4, 1), kNames), std::vector<std::string>{"BBRR"});
  EXPECT_TRUE(ScaleNearest(QImage(), 4, 4).isNull());
  EXPECT_TRUE(ScaleNearest(palette, 0, 4).isNull());
}

// The fit view of rows read on demand is the fit view of the picture they
// make, reduced or enlarged, colour or grey; only the rows it shows are read,
// each once, top to bottom.
TEST(FittedViewOfRows, IsTheFittedViewOfThePictureTheRowsMake) {
  const QSize area(360, 480);
  const struct {
    const char* name;
    QImage picture;
  } cases[] = {
      {.name = "a colour sheet reduced", .picture = test::MakeTestPicture(1240, 1754, 3)},
      {.name = "a grey sheet reduced", .picture = test::MakeGreyPicture(1240, 1754, 4)},
      {.name = "a small picture enlarged", .picture = test::MakeTestPicture(90, 50, 5)},
      {.name = "a wide picture", .picture = test::MakeTestPicture(2000, 300, 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> read;
    const QImage fitted =
        FittedViewOfRows(c.picture.size(), c.picture.format(), area, [&](int y, uchar* out) {
          read.push_back(y);
          const int depth = c.picture.format() == QImage::Format_Grayscale8 ? 1 : 3;
          std::memcpy(out, c.picture.constScanLine(y),
                      static_cast<std::size_t>(c.picture.width() * depth));
        });
    const QImage expected = FittedView(c.picture, area);
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(fitted.format(), expected.format());
    EXPECT_EQ(fitted, expected);
    EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
    EXPECT_EQ(std::adjacent_find(read.begin(), read.end()), read.end()) << "a row read twice";
    EXPECT_LE(read.size(), static_cast<std::size_t>(expected.height()));
  }
  EXPECT_TRUE(FittedViewOfRows(QSize(), QImage::Format_RGB888, area, [](int, uchar*) {}).isNull());
}

TEST(DrawPreview, AnEmptyPictureDrawsNothing) {
  QImage target(4, 4, QImage::Format_RGB888);
  target.fill(kBackground);
  DrawPreview(QImage(), target);
  EXPECT_EQ(Letters(target, kNames), (std::vector<std::string>(4, "....")));
}

}  // namespace
}  // namespace zubrelt
