#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include <QByteArray>
#include <QImage>
#include <QList>

#include <gtest/gtest.h>

#include "imaging/area_scale.h"
#include "imaging/bmp_reader.h"
#include "imaging/cut_and_turn.h"
#include "imaging/fit.h"
#include "imaging/jpeg_codec.h"
#include "support/test_support.h"

// A grey scan stays one byte a pixel from the bitmap reader to the encoder;
// every picture made of it is the grey form of what the widened sheet gives,
// and every JPEG the same bytes.

namespace zubrelt::test {
namespace {

std::string Describe(const PixelRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) +
         "," + std::to_string(r.Bottom);
}

// The palette's colour of every index, black past its end: what the reader
// must make of an 8-bit bitmap that is not grey.
QImage ThroughPalette(const QImage& indexes, const QList<QRgb>& palette) {
  QImage rgb(indexes.size(), QImage::Format_RGB888);
  for (int y = 0; y < indexes.height(); ++y) {
    const uchar* in = indexes.constScanLine(y);
    uchar* out = rgb.scanLine(y);
    for (int x = 0; x < indexes.width(); ++x, out += 3) {
      const QRgb c = in[x] < palette.size() ? palette[in[x]] : qRgb(0, 0, 0);
      out[0] = static_cast<uchar>(qRed(c));
      out[1] = static_cast<uchar>(qGreen(c));
      out[2] = static_cast<uchar>(qBlue(c));
    }
  }
  return rgb;
}

QList<QRgb> RampWith(int index, QRgb colour) {
  QList<QRgb> palette = GreyRamp();
  palette[index] = colour;
  return palette;
}

TEST(GreySheet, OnlyThePaletteOfTheGreysInOrderStaysGrey) {
  const QImage indexes = MakeGreyPicture(37, 23, 3);
  const struct {
    const char* name;
    QList<QRgb> palette;
    bool grey;
  } cases[] = {
      {.name = "the greys in order", .palette = GreyRamp(), .grey = true},
      {.name = "one grey tinted", .palette = RampWith(200, qRgb(200, 200, 201)), .grey = false},
      {.name = "black not black", .palette = RampWith(0, qRgb(0, 1, 0)), .grey = false},
      {.name = "white not white", .palette = RampWith(255, qRgb(254, 255, 255)), .grey = false},
      {.name = "one entry short", .palette = GreyRamp().mid(0, 255), .grey = false},
      {.name = "the greys reversed",
       .palette =
           [] {
             QList<QRgb> reversed;
             for (int i = 255; i >= 0; --i) reversed.append(qRgb(i, i, i));
             return reversed;
           }(),
       .grey = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage decoded = DecodeBmp(MakeBmp8(indexes, c.palette));
    if (c.grey) {
      ASSERT_EQ(decoded.format(), QImage::Format_Grayscale8);
      EXPECT_EQ(decoded, indexes);
    } else {
      ASSERT_EQ(decoded.format(), QImage::Format_RGB888);
      EXPECT_EQ(decoded, ThroughPalette(indexes, c.palette));
    }
  }
}

// Run-length coded grey: the indexes stay, and what the stream skips is
// black, as in the widened picture.
TEST(GreySheet, RunLengthCodedGreyStaysGreyWithSkippedPixelsBlack) {
  // 4 x 2, bottom-up: a run of three 7s and an early end of line; then three
  // pixels as they are (padded to an even count of bytes) and the end.
  const QByteArray stream = QByteArray::fromHex(
      "0307"
      "0000"
      "0003c8ff3000"
      "0001");
  auto bitmap = [&stream](const QList<QRgb>& palette) {
    QByteArray bmp = MakeBmp8(MakeGreyPicture(4, 2), palette);
    const int headers = 14 + 40 + 4 * static_cast<int>(palette.size());
    bmp.truncate(headers);
    bmp += stream;
    bmp[30] = 1;  // run-length coded, 8 bits
    return bmp;
  };
  const QImage grey = DecodeBmp(bitmap(GreyRamp()));
  ASSERT_EQ(grey.format(), QImage::Format_Grayscale8);
  const uchar top[] = {0xc8, 0xff, 0x30, 0};
  const uchar bottom[] = {7, 7, 7, 0};
  EXPECT_TRUE(std::equal(std::begin(top), std::end(top), grey.constScanLine(0)));
  EXPECT_TRUE(std::equal(std::begin(bottom), std::end(bottom), grey.constScanLine(1)));
  const QImage widened = DecodeBmp(bitmap(RampWith(100, qRgb(1, 2, 3))));
  ASSERT_EQ(widened.format(), QImage::Format_RGB888);
  EXPECT_EQ(WidenGrey(grey), widened);
}

// The cut, its turns, the photo size and the encoder on a grey sheet against
// the same on the sheet widened first, as every sheet was before.
TEST(GreySheet, EveryCutTurnScaleAndJpegIsTheWidenedSheets) {
  const QImage grey = MakeGreyPicture(61, 47, 5);
  const QImage widened = WidenGrey(grey);
  const PixelRect rects[] = {
      {3, 2, 40, 45},    // inside, more rows than the encoder takes a call
      {-5, -4, 20, 13},  // over the top-left corner: white outside
      {50, 30, 70, 52},  // over the bottom-right corner
      {70, 60, 75, 66},  // wholly off the sheet
      {0, 0, 61, 47},    // the whole sheet
  };
  for (const PixelRect& rect : rects) {
    QImage cutGrey = CutRect(grey, rect);
    QImage cutWide = CutRect(widened, rect);
    for (int turns = 0; turns < 4; ++turns) {
      SCOPED_TRACE(Describe(rect) + " turned " + std::to_string(turns));
      ASSERT_EQ(cutGrey.format(), QImage::Format_Grayscale8);
      ASSERT_EQ(WidenGrey(cutGrey), cutWide);
      for (const auto& [quality, dpi] : {std::pair{100, 0}, std::pair{75, 300}, std::pair{1, 0}}) {
        EXPECT_EQ(EncodeJpeg(cutGrey, static_cast<std::uint8_t>(quality),
                             static_cast<std::uint16_t>(dpi)),
                  EncodeJpeg(cutWide, static_cast<std::uint8_t>(quality),
                             static_cast<std::uint16_t>(dpi)))
            << "quality " << quality;
      }
      const QImage photoGrey = ScaleToCover(cutGrey, 13, 17);
      ASSERT_EQ(photoGrey.format(), QImage::Format_Grayscale8);
      EXPECT_EQ(WidenGrey(photoGrey), ScaleToCover(cutWide, 13, 17));
      EXPECT_EQ(EncodeJpeg(photoGrey, 80), EncodeJpeg(ScaleToCover(cutWide, 13, 17), 80));
      cutGrey = TurnClockwise(cutGrey);
      cutWide = TurnClockwise(cutWide);
    }
  }
  // The encoder itself against cjpeg, which never saw a grey picture.
  const QImage cut = CutRect(grey, PixelRect{1, 1, 34, 40});
  EXPECT_EQ(EncodeJpeg(cut, 85), CjpegOracle(WidenGrey(cut), 85));
}

TEST(GreySheet, TheWholeCopyAndTheFittedViewStayGrey) {
  const QImage grey = MakeGreyPicture(53, 31, 9);
  const QImage copy = WholePictureCopy(grey);
  ASSERT_EQ(copy.format(), QImage::Format_Grayscale8);
  EXPECT_EQ(copy, grey);
  EXPECT_NE(copy.constBits(), grey.constBits());
  for (const auto& [w, h] : {std::pair{20, 11}, std::pair{53, 31}, std::pair{120, 70}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    const QImage fitted = ScaleNearest(grey, w, h);
    ASSERT_EQ(fitted.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(WidenGrey(fitted), ScaleNearest(WidenGrey(grey), w, h));
  }
}

// A cut written in place must be the picture's own: one that anybody else
// still holds is never written over.
TEST(CutRectInto, WritesOverOnlyAPictureOfItsSizeAndFormatThatNobodyShares) {
  const QImage sheet = MakeTestPicture(80, 60, 4);
  const QImage grey = MakeGreyPicture(80, 60, 4);
  const struct {
    const char* name;
    const QImage* source;
    PixelRect first = {1, 2, 31, 42};  // the cut written over
    PixelRect second;
    bool held = false;
    bool reused;
  } cases[] = {
      {.name = "same size", .source = &sheet, .second = {2, 2, 32, 42}, .reused = true},
      {.name = "same size, grey", .source = &grey, .second = {0, 9, 30, 49}, .reused = true},
      {.name = "same size, off the edge",
       .source = &sheet,
       .second = {-4, 30, 26, 70},
       .reused = true},
      {.name = "same size, still held",
       .source = &sheet,
       .second = {2, 2, 32, 42},
       .held = true,
       .reused = false},
      {.name = "another size", .source = &sheet, .second = {1, 2, 31, 43}, .reused = false},
      {.name = "turned size", .source = &sheet, .second = {1, 2, 41, 32}, .reused = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QImage into = CutRect(*c.source, c.first);
    const QImage firstCut = into.copy();
    QImage holder;
    if (c.held) holder = into;
    // A picture's serial number stays while its pixels are written over; a
    // new picture may still land at the old one's address.
    const qint64 before = into.cacheKey() >> 32;
    CutRectInto(*c.source, c.second, into);
    EXPECT_EQ(into, CutRect(*c.source, c.second));
    EXPECT_EQ(into.cacheKey() >> 32 == before, c.reused);
    if (c.held) {
      EXPECT_EQ(holder, firstCut);
    }
  }
  // A grey cut is never written into a colour picture of its size.
  QImage colour = CutRect(sheet, PixelRect{0, 0, 10, 10});
  CutRectInto(grey, PixelRect{0, 0, 10, 10}, colour);
  EXPECT_EQ(colour.format(), QImage::Format_Grayscale8);
  EXPECT_EQ(colour, grey.copy(0, 0, 10, 10));
}

TEST(TurnClockwiseInto, WritesOverAFreePictureAndNeverItsOwnSource) {
  for (const QImage& picture : {MakeTestPicture(23, 14, 2), MakeGreyPicture(23, 14, 2)}) {
    SCOPED_TRACE(picture.format());
    const QImage expected = ExpectedTurn(picture.convertToFormat(QImage::Format_RGB888), 1);
    QImage into = TurnClockwise(TurnClockwise(TurnClockwise(picture)));  // 14 x 23 already
    ASSERT_EQ(into.size(), expected.size());
    const qint64 before = into.cacheKey() >> 32;
    TurnClockwiseInto(picture, into);
    EXPECT_EQ(into.cacheKey() >> 32, before);
    EXPECT_EQ(into.convertToFormat(QImage::Format_RGB888), expected);
    EXPECT_EQ(into.format(), picture.format());
    // Turned into itself: the source is read whole before anything is written.
    QImage self = picture;
    self.detach();
    TurnClockwiseInto(self, self);
    EXPECT_EQ(self.convertToFormat(QImage::Format_RGB888), expected);
  }
}

}  // namespace
}  // namespace zubrelt::test
