#include "imaging/turned_sampler.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include <QImage>

#include "imaging/cut_and_turn.h"
#include "photo_sheet_maker.h"
#include "support/test_support.h"

namespace zubrelt {
namespace {

// Dark bands 10 pixels high every 40 along the axis of a print turned by
// `angle` (clockwise on the screen) about (cx, cy), each pixel the mean of
// 4 x 4 samples, as a scanner sees a turned print's straight lines.
QImage TurnedBands(int width, int height, double cx, double cy, double angle) {
  QImage grey(width, height, QImage::Format_Grayscale8);
  const double a = angle * std::numbers::pi / 180;
  const double c = std::cos(a), s = std::sin(a);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int dark = 0;
      for (int k = 0; k < 16; ++k) {
        const double px = x + (k % 4 + 0.5) / 4 - cx, py = y + (k / 4 + 0.5) / 4 - cy;
        const double v = -px * s + py * c + 1000;  // along the print's height
        if (std::fmod(v, 40.0) < 10) ++dark;
      }
      grey.scanLine(y)[x] = static_cast<uchar>(240 - dark * 200 / 16);
    }
  }
  return grey;
}

QImage GreyRampIndexed(const QImage& grey) {
  QImage indexed(grey.size(), QImage::Format_Indexed8);
  indexed.setColorTable(test::GreyRamp());
  for (int y = 0; y < grey.height(); ++y) {
    std::copy_n(grey.constScanLine(y), grey.width(), indexed.scanLine(y));
  }
  return indexed;
}

// The same picture in each format the sheet may come in.
QImage InFormat(const QImage& grey, QImage::Format format) {
  if (format == QImage::Format_Indexed8) return GreyRampIndexed(grey);
  return grey.convertToFormat(format);
}

const QImage::Format kFormats[] = {QImage::Format_RGB888, QImage::Format_RGB32,
                                   QImage::Format_Grayscale8, QImage::Format_Indexed8};

TEST(SampleTurnedCut, APrintTurnedByAKnownAngleComesOutLevelInEveryFormat) {
  for (const double angle : {2.0, -3.0, 0.7, 12.5}) {
    const QImage grey = TurnedBands(420, 420, 210.3, 205.8, angle);
    const TurnedCut level{PixelRect{60, 50, 360, 350}, angle};
    // Uncut, the bands keep the print's slope: the measure sees the turn,
    // and its sign. (Turned far, a band crosses the rows of the next.)
    if (std::abs(angle) < 5) {
      EXPECT_NEAR(sheets::StripeTiltDegrees(grey.copy(60, 50, 300, 300)), angle, 0.05) << angle;
    }
    for (const QImage::Format format : kFormats) {
      SCOPED_TRACE(std::to_string(angle) + " degrees, format " + std::to_string(format));
      const QImage cut = SampleTurnedCut(InFormat(grey, format), level);
      ASSERT_EQ(cut.format(), format);
      ASSERT_EQ(cut.size(), QSize(300, 300));
      EXPECT_NEAR(sheets::StripeTiltDegrees(cut), 0, 0.03);
      // Grey stays grey: no channel drifts from the others.
      const QImage rgb = cut.convertToFormat(QImage::Format_RGB32);
      for (int y = 0; y < rgb.height(); y += 7) {
        const QRgb p = rgb.pixel(150, y);
        ASSERT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << y;
      }
    }
  }
}

// Noise in every byte: a sampler that blurs or shifts by a pixel shows.
QImage Noise(int width, int height, QImage::Format format) {
  QImage grey(width, height, QImage::Format_Grayscale8);
  std::uint32_t state = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      grey.scanLine(y)[x] = static_cast<uchar>(state >> 24);
    }
  }
  if (format == QImage::Format_Grayscale8 || format == QImage::Format_Indexed8) {
    return InFormat(grey, format);
  }
  // Colour, each channel its own.
  QImage colour(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < 3 * width; ++x) {
      state = state * 1664525u + 1013904223u;
      colour.scanLine(y)[x] = static_cast<uchar>(state >> 24);
    }
  }
  return colour.convertToFormat(format);
}

TEST(SampleTurnedCut, AtZeroDegreesIsAPlainCopyWithWhiteOffTheSheet) {
  const PixelRect rects[] = {{3, 4, 20, 17}, {-5, -3, 9, 6}, {14, 10, 40, 30}, {-30, 2, -10, 9}};
  for (const QImage::Format format : kFormats) {
    const QImage sheet = Noise(24, 18, format);
    for (const PixelRect& r : rects) {
      SCOPED_TRACE("format " + std::to_string(format) + " rect " + std::to_string(r.Left) + "," +
                   std::to_string(r.Top));
      const QImage cut = SampleTurnedCut(sheet, TurnedCut{r, 0});
      ASSERT_EQ(cut.format(), format);
      ASSERT_EQ(cut.size(), QSize(int(r.Width()), int(r.Height())));
      EXPECT_EQ(cut.convertToFormat(QImage::Format_RGB888), test::ExpectedCut(sheet, r));
    }
  }
}

TEST(SampleTurnedCut, KeepsDetailWhereSamplesFallOnPixels) {
  // A quarter turn about the centre of an even square puts every sample on
  // a pixel's centre: a blurring sampler greys the one-pixel checks.
  QImage checks(8, 8, QImage::Format_Grayscale8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) checks.scanLine(y)[x] = ((x + y) % 2) ? 255 : 0;
  }
  const QImage turned = SampleTurnedCut(checks, TurnedCut{PixelRect{2, 2, 6, 6}, 90});
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Clockwise: the print's top lies along the sheet's right, so the
      // picture's (x, y) comes from the sheet's (5 - y, 2 + x).
      EXPECT_EQ(turned.scanLine(y)[x], checks.scanLine(2 + x)[5 - y]) << x << "," << y;
    }
  }
}

TEST(SampleTurnedCut, PlacesOffTheSheetAreWhiteInEveryFormat) {
  for (const QImage::Format format : kFormats) {
    QImage black = InFormat(QImage(30, 30, QImage::Format_Grayscale8), format);
    black.fill(0);
    if (format == QImage::Format_RGB32) black.fill(qRgb(0, 0, 0));
    // Across the sheet's corner, turned: the far corner of the cut is off
    // the sheet, the near one on it.
    const QImage cut = SampleTurnedCut(black, TurnedCut{PixelRect{-20, -20, 10, 10}, 8});
    ASSERT_EQ(cut.format(), format);
    EXPECT_EQ(cut.pixel(0, 0), qRgb(255, 255, 255)) << format;
    EXPECT_EQ(cut.pixel(29, 29), qRgb(0, 0, 0)) << format;
  }
}

TEST(CutTurnedRect, UprightIsCutRectAndTurnedKeepsTheCutsFormat) {
  const QImage sheet = Noise(40, 30, QImage::Format_RGB888);
  const PixelRect rect{5, 6, 30, 25};
  EXPECT_EQ(CutTurnedRect(sheet, TurnedCut{rect, 0}), CutRect(sheet, rect));
  // A grey sheet's cut is grey, turned or not; any other comes as RGB888.
  const QImage grey = Noise(40, 30, QImage::Format_Grayscale8);
  const QImage turned = CutTurnedRect(grey, TurnedCut{rect, 2});
  EXPECT_EQ(turned.format(), CutFormat(grey));
  EXPECT_EQ(turned, SampleTurnedCut(grey, TurnedCut{rect, 2}));
  const QImage colour = Noise(40, 30, QImage::Format_RGB32);
  const QImage turnedColour = CutTurnedRect(colour, TurnedCut{rect, 2});
  EXPECT_EQ(turnedColour.format(), QImage::Format_RGB888);
  EXPECT_EQ(turnedColour,
            SampleTurnedCut(colour, TurnedCut{rect, 2}).convertToFormat(QImage::Format_RGB888));
}

}  // namespace
}  // namespace zubrelt
