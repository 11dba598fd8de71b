/*
 * Draws ID prints with a known backdrop and checks what is measured against it. BackdropRegionsOf
 * turns a photo size and a HeadMeasure into rectangles above, left and right of the head;
 * MeasureBackdrop takes a photo with such a head and gives a colour or a doubt. The head comes
 * from DrawnHeadIn, not from face detection, so it has to be asked for with the same size and head
 * share as the drawing. Each test draws its own pictures and shares no state with the others.
 */
#include "imaging/backdrop_measure.h"

#include <cstdint>
#include <random>

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include "support/drawn_head.h"

// The backdrop measured round the head of drawn ID prints: where it is looked
// for, what it is found to be under hair, falling light and the head's
// shadow, and when it cannot be told.

namespace zubrelt {
namespace {

using test::DrawIdPrint;
using test::DrawnHeadIn;
using test::PrintLook;

LabColour LabOf(QColor colour) { return LabOfRgb(colour.red(), colour.green(), colour.blue()); }

// The factor works on the RGB bytes, before the conversion to Lab, and each product is cut to a
// whole number: 240 dimmed by 0.12 is 211.2, so 211.
LabColour Dimmed(QColor colour, double by) {
  return LabOfRgb(int(colour.red() * (1 - by)), int(colour.green() * (1 - by)),
                  int(colour.blue() * (1 - by)));
}

TEST(BackdropRegions, LieOnTheBackdropAloneBesideAndAboveTheHead) {
  const struct {
    QSize size;
    double headShare;
  } cases[] = {
      {.size = QSize(300, 400), .headShare = 0.6},  {.size = QSize(358, 441), .headShare = 0.66},
      {.size = QSize(480, 640), .headShare = 0.5},  {.size = QSize(120, 160), .headShare = 0.6},
      {.size = QSize(900, 1200), .headShare = 0.7},
  };
  const QColor backdrop(200, 30, 40);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
    // The exact colour comparison below needs a flat backdrop, so neither falloff nor shadow is
    // asked for here.
    const QImage print =
        DrawIdPrint({.backdrop = backdrop, .size = c.size, .headShare = c.headShare});
    const BackdropRegions regions = BackdropRegionsOf(c.size, DrawnHeadIn(c.size, c.headShare));
    EXPECT_FALSE(regions.above.isEmpty());
    EXPECT_FALSE(regions.left.isEmpty());
    EXPECT_FALSE(regions.right.isEmpty());
    EXPECT_FALSE(regions.above.intersects(regions.left) || regions.above.intersects(regions.right));
    int other = 0;
    for (const QRect& r : {regions.above, regions.left, regions.right}) {
      // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
      // both loops. An empty rectangle would be walked zero times and count nothing, which is why
      // emptiness is checked first.
      for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) other += print.pixelColor(x, y) != backdrop;
      }
    }
    EXPECT_EQ(other, 0) << "pixels of hair, face or shoulders looked at";
  }
}

TEST(BackdropRegions, LeaveOutWhatThePhotoHasNoRoomFor) {
  const QSize size(300, 400);
  HeadMeasure head = DrawnHeadIn(size);
  head.Crown = 0;  // the hair runs off the top
  EXPECT_TRUE(BackdropRegionsOf(size, head).above.isEmpty());
  EXPECT_FALSE(BackdropRegionsOf(size, head).left.isEmpty());
  head = DrawnHeadIn(size);
  // Both edges move by the same 80 pixels, so the face keeps its width and only the margins
  // change: the right one vanishes and the left one grows.
  head.FaceLeft += 80;  // the head far to the right
  head.FaceRight += 80;
  const BackdropRegions moved = BackdropRegionsOf(size, head);
  EXPECT_TRUE(moved.right.isEmpty());
  EXPECT_GT(moved.left.width(), BackdropRegionsOf(size, DrawnHeadIn(size)).left.width());
  // With two faces no region is given, even though the same head measures still left room on the
  // left.
  head.Faces = 2;
  const BackdropRegions none = BackdropRegionsOf(size, head);
  EXPECT_TRUE(none.above.isEmpty() && none.left.isEmpty() && none.right.isEmpty());
}

TEST(BackdropMeasure, FindsTheLitBackdropUnderHairFallingLightAndAShadow) {
  const struct {
    const char* what;
    PrintLook look;
    double dimmedBy;  // the backdrop's colour at most this much darker
  } cases[] = {
      {.what = "light blue, plain", .look = {.backdrop = QColor(150, 200, 240)}, .dimmedBy = 0},
      {.what = "light blue, the light falling off by 12 % across, a shadow 30 % deep",
       .look = {.backdrop = QColor(150, 200, 240), .falloff = 0.12, .shadow = 0.3},
       .dimmedBy = 0.12},
      {.what = "red, hair spilling into the margins",
       .look = {.backdrop = QColor(200, 30, 40), .hair = 0.1},
       .dimmedBy = 0},
      {.what = "white, a shadow 35 % deep, big hair",
       .look = {.backdrop = QColor(255, 255, 255), .shadow = 0.35, .hair = 0.09},
       .dimmedBy = 0},
      {.what = "blue, the head two thirds of the photo, the light falling off",
       .look = {.backdrop = QColor(100, 197, 255),
                .size = QSize(358, 441),
                .falloff = 0.1,
                .headShare = 0.66},
       .dimmedBy = 0.1},
      {.what = "light grey, fair hair",
       .look = {.backdrop = QColor(240, 240, 240), .hairColour = QColor(200, 170, 110)},
       .dimmedBy = 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage print = DrawIdPrint(c.look);
    const BackdropSample sample =
        MeasureBackdrop(print, DrawnHeadIn(c.look.size, c.look.headShare));
    // The colour checks mean something only for a measured sample, so the test stops here
    // otherwise and prints the doubt as its enum number.
    ASSERT_TRUE(sample.Measured()) << static_cast<int>(sample.doubt);
    const LabColour lit = LabOf(c.look.backdrop);
    // With dimmedBy 0 the channels pass through unchanged and dim equals lit. The checks below
    // then tighten to an L within 0.5 of the lit one and a colour difference of at most 1.
    const LabColour dim = Dimmed(c.look.backdrop, c.dimmedBy);
    // Between the backdrop where the light falls off most and where it is
    // brightest, and nearer the brightest.
    EXPECT_LE(sample.colour.L, lit.L + 0.5);
    EXPECT_GE(sample.colour.L, (lit.L + dim.L) / 2 - 0.5);
    EXPECT_LE(DeltaE(sample.colour, lit), DeltaE(dim, lit) / 2 + 1);
    EXPECT_GT(sample.area, 0);
  }
}

TEST(BackdropMeasure, SaysWhenTheBackdropCannotBeTold) {
  const QSize size(300, 400);
  const QImage plain = DrawIdPrint({.size = size});
  // A HeadMeasure left at its defaults stands for a photo in which no face was found.
  HeadMeasure noFace;
  HeadMeasure twoFaces = DrawnHeadIn(size);
  twoFaces.Faces = 2;
  // A head that fills the photo from edge to edge leaves no margin.
  HeadMeasure filling = DrawnHeadIn(size);
  // The face edges at 20 and 280 leave 20 pixels on either side of a 300-pixel width, and the
  // crown at 0 leaves nothing above. The face count stays as drawn, so the doubt expected is
  // TooLittle and not NoHead.
  filling.Crown = 0;
  filling.FaceLeft = 20;
  filling.FaceRight = 280;
  // A scene behind the head: every pixel another colour.
  QImage scene = plain.copy();
  // The fixed seed gives the same number sequence in every run, so the scene cannot pass once and
  // fail the next time.
  std::mt19937 dice(7);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      // This colour has to equal the default backdrop of PrintLook, because plain is drawn without
      // naming one. Should that default change, no pixel would be replaced here or in twoTone, and
      // both would stay plain prints.
      if (plain.pixelColor(x, y) != QColor(150, 200, 240)) continue;
      scene.setPixelColor(x, y, QColor(int(dice() % 256), int(dice() % 256), int(dice() % 256)));
    }
  }
  // Two backdrops: pale blue left of the middle, red right of it.
  QImage twoTone = plain.copy();
  for (int y = 0; y < size.height(); ++y) {
    for (int x = size.width() / 2; x < size.width(); ++x) {
      if (plain.pixelColor(x, y) == QColor(150, 200, 240))
        twoTone.setPixelColor(x, y, QColor(200, 30, 40));
    }
  }
  const struct {
    const char* what;
    // A reference, so the pictures have to outlive the table.
    const QImage& photo;
    HeadMeasure head;
    BackdropDoubt doubt;
  } cases[] = {
      {.what = "no face", .photo = plain, .head = noFace, .doubt = BackdropDoubt::NoHead},
      {.what = "two faces", .photo = plain, .head = twoFaces, .doubt = BackdropDoubt::NoHead},
      {.what = "the head fills the photo",
       .photo = plain,
       .head = filling,
       .doubt = BackdropDoubt::TooLittle},
      {.what = "a scene",
       .photo = scene,
       .head = DrawnHeadIn(size),
       .doubt = BackdropDoubt::NotUniform},
      {.what = "two backdrops",
       .photo = twoTone,
       .head = DrawnHeadIn(size),
       .doubt = BackdropDoubt::NotUniform},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BackdropSample sample = MeasureBackdrop(c.photo, c.head);
    EXPECT_FALSE(sample.Measured());
    EXPECT_EQ(sample.doubt, c.doubt);
  }
  // A null picture gives NoHead as well, although the head passed with it is a usable one.
  EXPECT_EQ(MeasureBackdrop(QImage(), DrawnHeadIn(size)).doubt, BackdropDoubt::NoHead);
}

TEST(BackdropMeasure, ReadsEveryPictureFormatAlike) {
  const PrintLook look{.backdrop = QColor(220, 20, 60), .falloff = 0.06, .shadow = 0.2};
  const QImage print = DrawIdPrint(look);
  const HeadMeasure head = DrawnHeadIn(look.size);
  const BackdropSample packed = MeasureBackdrop(print, head);
  ASSERT_TRUE(packed.Measured());
  for (const QImage::Format format :
       {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGBX8888}) {
    // The conversion keeps the 8-bit channels and changes only their layout in memory, so the
    // results are compared as equal doubles. Reading bytes in the wrong order would swap red and
    // blue, which differ widely in this backdrop.
    const BackdropSample other = MeasureBackdrop(print.convertToFormat(format), head);
    EXPECT_EQ(other.doubt, packed.doubt);
    EXPECT_DOUBLE_EQ(other.colour.L, packed.colour.L);
    EXPECT_DOUBLE_EQ(other.colour.a, packed.colour.a);
    EXPECT_DOUBLE_EQ(other.colour.b, packed.colour.b);
  }
}

TEST(BackdropMeasure, ALargePhotoIsSampledOnACoarserGridToTheSameColour) {
  const PrintLook small{.backdrop = QColor(100, 197, 255), .falloff = 0.08, .shadow = 0.25};
  PrintLook large = small;
  large.size = QSize(1500, 2000);
  const BackdropSample a = MeasureBackdrop(DrawIdPrint(small), DrawnHeadIn(small.size));
  BackdropParameters few;
  // The large photo has 1500 * 2000 = 3,000,000 pixels, so a limit of 4000 samples makes the grid
  // coarse; the small one is measured with the default parameters.
  few.mostSamples = 4000;
  const BackdropSample b = MeasureBackdrop(DrawIdPrint(large), DrawnHeadIn(large.size), few);
  ASSERT_TRUE(a.Measured() && b.Measured());
  // The two pictures are sampled at different points of a falling light, so a small difference is
  // allowed.
  EXPECT_LE(DeltaE(a.colour, b.colour), 1.5);
}

}  // namespace
}  // namespace zubrelt
