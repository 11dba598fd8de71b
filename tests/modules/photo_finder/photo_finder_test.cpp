#include "modules/photo_finder/photo_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPen>

#include "photo_sheet_maker.h"
#include "support/photo_sheet.h"

namespace zubrelt {
namespace {

namespace sheets = zubrelt::sheets;

using test::CentredRectFits;
using test::InPhoto;
using test::LargestAreaBySearch;
using test::PrintedPhoto;
using test::SheetPlanOf;
using test::Tilted;

double Iou(const PixelRect& a, const sheets::TruePhoto& t) {
  const double ix = std::max(0, std::min(a.Right, t.right) - std::max(a.Left, t.left));
  const double iy = std::max(0, std::min(a.Bottom, t.bottom) - std::max(a.Top, t.top));
  const double uni = double(a.Width()) * double(a.Height()) +
                     double(t.right - t.left) * double(t.bottom - t.top) - ix * iy;
  return ix * iy / uni;
}

std::string Describe(const std::vector<FoundPhoto>& found) {
  std::string out;
  for (const FoundPhoto& f : found) {
    out += "[" + std::to_string(f.Box.Left) + " " + std::to_string(f.Box.Top) + " " +
           std::to_string(f.Box.Right) + " " + std::to_string(f.Box.Bottom) + "] ";
  }
  return out;
}

// Two rows of three, the second row's photos at uneven heights and each
// turned a little: found left to right, top row first.
sheets::SheetPlan GridPlan() {
  using sheets::Backdrop;
  return SheetPlanOf(
      1500, 1300,
      {PrintedPhoto(260, 330, 1.5, Backdrop::White), PrintedPhoto(740, 310, -2.0, Backdrop::Red),
       PrintedPhoto(1230, 345, 0.5, Backdrop::LightBlue),
       PrintedPhoto(250, 930, -1.0, Backdrop::Dark), PrintedPhoto(745, 975, 2.5, Backdrop::Blue),
       PrintedPhoto(1240, 900, -0.4, Backdrop::White)});
}

void ExpectFoundInOrder(const std::vector<FoundPhoto>& found,
                        const std::vector<sheets::TruePhoto>& truth) {
  ASSERT_EQ(found.size(), truth.size()) << Describe(found);
  for (std::size_t i = 0; i < truth.size(); ++i) {
    EXPECT_GE(Iou(found[i].Box, truth[i]), 0.95) << "photo " << i << ": " << Describe(found);
    // Each shows its paper's edge all round: the finder is sure of it.
    EXPECT_EQ(found[i].Certainty, Certainty::Sure) << "photo " << i << ": " << Describe(found);
  }
}

TEST(FindPhotos, FindsAGridInReadingOrder) {
  const sheets::Sheet sheet = sheets::RenderSheet(GridPlan());
  ExpectFoundInOrder(FindPhotos(sheet.image), sheet.truth);
}

// The finder's figures are read from its parameters: with a least side
// larger than the prints, none of them is a photo.
TEST(FindPhotos, ReadsItsThresholdsFromItsParameters) {
  const sheets::Sheet sheet = sheets::RenderSheet(GridPlan());
  EXPECT_EQ(FindPhotos(sheet.image, FinderParameters{}).size(), sheet.truth.size());
  EXPECT_TRUE(FindPhotos(sheet.image, FinderParameters{.minSide = 600, .maxSide = 2000}).empty());
}

TEST(FindPhotos, FindsTheSamePhotosOnAGreyScan) {
  const sheets::Sheet sheet = sheets::RenderSheet(GridPlan());
  const QImage indexed = sheets::GreyPaletteScan(sheet.image);
  ExpectFoundInOrder(FindPhotos(indexed), sheet.truth);
}

void ExpectSamePhotos(const std::vector<FoundPhoto>& found,
                      const std::vector<FoundPhoto>& expected) {
  ASSERT_EQ(found.size(), expected.size()) << Describe(found);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const FoundPhoto& f = found[i];
    const FoundPhoto& e = expected[i];
    EXPECT_EQ(f.Box, e.Box) << "photo " << i;
    EXPECT_EQ(f.Centre.X, e.Centre.X) << "photo " << i;
    EXPECT_EQ(f.Centre.Y, e.Centre.Y) << "photo " << i;
    EXPECT_EQ(f.Width, e.Width) << "photo " << i;
    EXPECT_EQ(f.Height, e.Height) << "photo " << i;
    EXPECT_EQ(f.AngleDegrees, e.AngleDegrees) << "photo " << i;
    EXPECT_EQ(f.Certainty, e.Certainty) << "photo " << i;
  }
}

// The finder reads a colour sheet where it lies, row by row through its
// stride: rows padded well past their pixels, the padding black, give the
// very same photos as the rows of the sheet the renderer made.
TEST(FindPhotos, FindsTheSamePhotosOnASheetWhoseRowsArePadded) {
  const sheets::Sheet sheet = sheets::RenderSheet(GridPlan());
  const QImage& tight = sheet.image;
  ASSERT_EQ(tight.format(), QImage::Format_RGB888);
  const qsizetype rowBytes = tight.width() * 3;
  const qsizetype stride = rowBytes + 61;
  std::vector<uchar> bytes(static_cast<std::size_t>(stride * tight.height()), 0);
  for (int y = 0; y < tight.height(); ++y) {
    std::copy_n(tight.constScanLine(y), rowBytes, bytes.begin() + y * stride);
  }
  QImage padded(bytes.data(), tight.width(), tight.height(), stride, QImage::Format_RGB888);
  padded.setDotsPerMeterX(tight.dotsPerMeterX());
  padded.setDotsPerMeterY(tight.dotsPerMeterY());
  ASSERT_EQ(padded.bytesPerLine(), stride);

  const std::vector<FoundPhoto> expected = FindPhotos(tight);
  ExpectFoundInOrder(expected, sheet.truth);
  ExpectSamePhotos(FindPhotos(padded), expected);
}

// A strip of a sheet scanned at 600 dpi, as its header says: the photos,
// twice their size at 300 dpi, are found in the sheet's own pixels.
TEST(FindPhotos, FindsThePhotosOfASixHundredDpiScan) {
  using sheets::Backdrop;
  sheets::Sheet sheet = sheets::RenderSheet(
      SheetPlanOf(1300, 7016,
                  {PrintedPhoto(450, 800, 1.0, Backdrop::White, 800, 1100),
                   PrintedPhoto(820, 6100, -2.0, Backdrop::LightBlue, 760, 1000)}));
  constexpr int kSixHundredDpi = 23622;  // pixels per metre
  sheet.image.setDotsPerMeterX(kSixHundredDpi);
  sheet.image.setDotsPerMeterY(kSixHundredDpi);
  const std::vector<FoundPhoto> found = FindPhotos(sheet.image);
  ExpectFoundInOrder(found, sheet.truth);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NEAR(found[0].AngleDegrees, 1.0, 0.5);
  EXPECT_NEAR(found[1].AngleDegrees, -2.0, 0.5);
}

// Six 1-inch photos on an A4 sheet, scanned at 150 and 200 dpi with no
// resolution in the picture: the sheet's size tells it, and all six are
// found in the sheet's own pixels.
class FindsOneInchPhotos : public ::testing::TestWithParam<int> {};

TEST_P(FindsOneInchPhotos, OnAnAFourSheetAtThisResolution) {
  using sheets::Backdrop;
  // One inch is 25 mm by 35 mm: 295 x 413 pixels at 300 dpi.
  std::vector<sheets::PhotoPlan> photos;
  const Backdrop backdrops[] = {Backdrop::White,     Backdrop::Red,  Backdrop::LightBlue,
                                Backdrop::LightBlue, Backdrop::Blue, Backdrop::White};
  for (int i = 0; i < 6; ++i) {
    photos.push_back(PrintedPhoto(500 + (i % 3) * 700, 700 + (i / 3) * 800, (i % 3 - 1) * 1.0,
                                  backdrops[i], 295, 413));
  }
  const sheets::Sheet sheet =
      sheets::RenderSheetAt(SheetPlanOf(sheets::kA4Width, sheets::kA4Height, photos), GetParam());
  ASSERT_EQ(sheet.image.height(), std::lround(sheets::kA4Height * GetParam() / 300.0));
  ExpectFoundInOrder(FindPhotos(sheet.image), sheet.truth);
}

INSTANTIATE_TEST_SUITE_P(Dpi, FindsOneInchPhotos, ::testing::Values(150, 200));

// Sheets with no room for a photo, or nothing like one: none is found, and
// nothing is thrown.
struct OddSheetCase {
  const char* name;
  int width, height;
  int perMetre;  // the picture's resolution; 0 for none
  bool noise;
};

class FindsNoneOnAnOddSheet : public ::testing::TestWithParam<OddSheetCase> {};

TEST_P(FindsNoneOnAnOddSheet, WithoutThrowing) {
  const OddSheetCase& c = GetParam();
  QImage sheet(c.width, c.height, QImage::Format_RGB888);
  sheet.fill(qRgb(240, 240, 236));
  if (c.noise) {
    std::uint32_t state = 12345;
    for (int y = 0; y < sheet.height(); ++y) {
      uchar* row = sheet.scanLine(y);
      for (int x = 0; x < sheet.width() * 3; ++x) {
        state = state * 1664525u + 1013904223u;
        row[x] = static_cast<uchar>(state >> 24);
      }
    }
  }
  if (c.perMetre > 0) {
    sheet.setDotsPerMeterX(c.perMetre);
    sheet.setDotsPerMeterY(c.perMetre);
  }
  std::vector<FoundPhoto> found;
  EXPECT_NO_THROW(found = FindPhotos(sheet));
  EXPECT_TRUE(found.empty()) << Describe(found);
}

INSTANTIATE_TEST_SUITE_P(Sheets, FindsNoneOnAnOddSheet,
                         ::testing::Values(OddSheetCase{"NarrowAndTall", 4, 30000, 0, false},
                                           OddSheetCase{"WideAndLow", 30000, 4, 0, false},
                                           OddSheetCase{"NarrowAtTwelveHundredDpi", 4, 30000, 47244,
                                                        false},
                                           OddSheetCase{"OnePixel", 1, 1, 0, false},
                                           OddSheetCase{"TinyAtOneHundredDpi", 30, 20, 3937, false},
                                           OddSheetCase{"NoisyStrip", 40, 5000, 0, true},
                                           OddSheetCase{"Noise", 800, 900, 0, true}),
                         [](const ::testing::TestParamInfo<OddSheetCase>& each) {
                           return std::string(each.param.name);
                         });

TEST(FindPhotos, FindsNoneOnAnEmptyPicture) { EXPECT_TRUE(FindPhotos(QImage()).empty()); }

struct OnePhotoCase {
  const char* name;
  sheets::PhotoPlan photo;
};

class FindsOnePhoto : public ::testing::TestWithParam<OnePhotoCase> {};

TEST_P(FindsOnePhoto, WithItsBoxAndTurn) {
  const sheets::PhotoPlan& photo = GetParam().photo;
  const sheets::Sheet sheet = sheets::RenderSheet(SheetPlanOf(1000, 1100, {photo}));
  const std::vector<FoundPhoto> found = FindPhotos(sheet.image);
  ASSERT_EQ(found.size(), 1u) << Describe(found);
  EXPECT_GE(Iou(found[0].Box, sheet.truth[0]), 0.95) << Describe(found);
  EXPECT_NEAR(found[0].AngleDegrees, photo.angle, 0.5);
  EXPECT_EQ(found[0].Certainty, Certainty::Sure);
}

using sheets::Backdrop;
INSTANTIATE_TEST_SUITE_P(
    Photos, FindsOnePhoto,
    ::testing::Values(
        OnePhotoCase{"WhiteBackdrop", PrintedPhoto(500, 550, 1.2, Backdrop::White)},
        OnePhotoCase{"LightBlueBackdrop", PrintedPhoto(480, 560, -1.7, Backdrop::LightBlue)},
        OnePhotoCase{"TurnedThreeDegrees", PrintedPhoto(510, 540, 3.0, Backdrop::Red)},
        OnePhotoCase{"TurnedBackThreeDegrees", PrintedPhoto(500, 530, -3.0, Backdrop::Dark)},
        OnePhotoCase{"RunningOffTheLeftEdge", PrintedPhoto(172, 550, 0.0, Backdrop::Blue)},
        OnePhotoCase{"ThreeMillimetresFromTheTop",
                     PrintedPhoto(520, 35 + 235, 0.0, Backdrop::White)},
        OnePhotoCase{"AgainstTheRightEdge",
                     PrintedPhoto(1000 - 181, 520, 0.0, Backdrop::LightBlue)}),
    [](const ::testing::TestParamInfo<OnePhotoCase>& each) {
      return std::string(each.param.name);
    });

TEST(FindPhotos, FindsNoneOnABlankSheet) {
  const sheets::Sheet sheet =
      sheets::RenderSheet(SheetPlanOf(1240, 1754, {}, sheets::SheetKind::Blank));
  EXPECT_EQ(FindPhotos(sheet.image).size(), 0u);
}

TEST(FindPhotos, FindsNoneOnAFormWithAnEmptyPhotoBox) {
  for (std::uint32_t seed : {3u, 4u}) {
    sheets::SheetPlan plan = SheetPlanOf(1240, 1754, {}, sheets::SheetKind::Form);
    plan.seed = seed;
    const sheets::Sheet sheet = sheets::RenderSheet(plan);
    const std::vector<FoundPhoto> found = FindPhotos(sheet.image);
    EXPECT_EQ(found.size(), 0u) << "seed " << seed << ": " << Describe(found);
  }
}

// --- White-backdrop prints on white paper ------------------------------------

// A white-backdrop 1-inch print as a scanner shows it on white paper: no
// shadow, the paper's edge a line a couple of levels deep at most.
sheets::PhotoPlan WhitePrint(double cx, double cy, double angle, std::uint32_t look, int edge) {
  sheets::PhotoPlan photo = PrintedPhoto(cx, cy, angle, Backdrop::White, 300, 420);
  photo.look = look;
  photo.edgeLine = edge;
  photo.shadowStrength = 0;
  return photo;
}

// Two rows of two, 3.5 mm apart, on paper as white as their backdrop.
sheets::Sheet WhiteOnWhiteSheet() {
  const double gap = 41, x0 = 250, y0 = 330;
  std::vector<sheets::PhotoPlan> photos;
  for (int i = 0; i < 4; ++i) {
    photos.push_back(WhitePrint(x0 + (i % 2) * (300 + gap), y0 + (i / 2) * (420 + gap),
                                (i % 2 ? -0.4 : 0.3), 17u + 17u * static_cast<std::uint32_t>(i),
                                i % 3 + 1));
  }
  sheets::SheetPlan plan = SheetPlanOf(900, 1150, photos, sheets::SheetKind::Grid);
  plan.paper = {251, 251, 249};
  plan.lightFall = 0.02;
  plan.noise = 2.5;
  return sheets::RenderSheet(plan);
}

TEST(FindPhotos, FindsWhitePrintsOnWhitePaper) {
  const sheets::Sheet sheet = WhiteOnWhiteSheet();
  const std::vector<FoundPhoto> found = FindPhotos(sheet.image);
  ASSERT_EQ(found.size(), sheet.truth.size()) << Describe(found);
  for (std::size_t i = 0; i < found.size(); ++i) {
    // In reading order, each print on its own, not a part of one or two as one.
    EXPECT_GE(Iou(found[i].Box, sheet.truth[i]), 0.8) << "photo " << i << ": " << Describe(found);
  }
}

// Whatever the finder is unsure of, it never lies over a photo it is sure of:
// on sheets of twenty white prints each, some found sure and some not.
TEST(FindPhotos, AnUncertainPhotoNeverOverlapsASureOne) {
  int uncertain = 0, sure = 0;
  for (int index : {0, 6, 14}) {
    const sheets::Sheet sheet = sheets::RenderSheet(sheets::PlanWhiteOnWhiteSheet(20240614, index));
    const std::vector<FoundPhoto> found = FindPhotos(sheet.image);
    for (const FoundPhoto& u : found) {
      if (u.Certainty != Certainty::Uncertain) continue;
      ++uncertain;
      for (const FoundPhoto& s : found) {
        if (s.Certainty == Certainty::Uncertain) continue;
        const bool apart = u.Box.Right <= s.Box.Left || s.Box.Right <= u.Box.Left ||
                           u.Box.Bottom <= s.Box.Top || s.Box.Bottom <= u.Box.Top;
        EXPECT_TRUE(apart) << "sheet " << index << ": " << Describe({u, s});
      }
    }
    for (const FoundPhoto& s : found) sure += s.Certainty == Certainty::Sure ? 1 : 0;
  }
  // Both kinds were there to be compared.
  EXPECT_GT(uncertain, 0);
  EXPECT_GT(sure, 0);
}

// Three rows of three 1-inch prints on paper as white as their backdrop,
// 3.5 mm apart as they are cut from one sheet of prints, none with a
// shadow and most with no edge line at all: the prints' only evidence is
// their subjects and the faint step of photo paper against office paper.
// `touching` lays the middle column's first two prints edge to edge, a
// block of two.
sheets::Sheet TightWhiteGrid(bool touching) {
  const double w = 300, h = 420, gap = 41;
  std::vector<sheets::PhotoPlan> photos;
  for (int i = 0; i < 9; ++i) {
    const int row = i / 3, col = i % 3;
    const double y = 300 + row * (h + gap) - (touching && col == 1 && row == 0 ? gap : 0);
    photos.push_back(WhitePrint(260 + col * (w + gap), y, (i % 2 ? 0.2 : -0.2),
                                101u + 37u * static_cast<std::uint32_t>(i), i % 4 == 0 ? 2 : 0));
  }
  sheets::SheetPlan plan = SheetPlanOf(1200, 1600, photos, sheets::SheetKind::Grid);
  plan.paper = {250, 250, 248};
  plan.lightFall = 0.02;
  plan.noise = 2.5;
  return sheets::RenderSheet(plan);
}

// Every print of the tight grid is found, each on its own: those whose edges
// barely show at the place their found neighbours predict.
TEST(FindPhotos, FindsEveryPrintOfATightGridOfWhitePrints) {
  const sheets::Sheet sheet = TightWhiteGrid(false);
  const std::vector<FoundPhoto> found = FindPhotos(sheet.image);
  ASSERT_EQ(found.size(), sheet.truth.size()) << Describe(found);
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_GE(Iou(found[i].Box, sheet.truth[i]), 0.85) << "photo " << i << ": " << Describe(found);
  }
}

// A block of two prints edge to edge is never one sure photo: a sure box
// lies over one print alone, so its student cannot be given the other's.
TEST(FindPhotos, NeverReturnsABlockOfTwoPrintsAsOneSurePhoto) {
  const sheets::Sheet sheet = TightWhiteGrid(true);
  const std::vector<FoundPhoto> found = FindPhotos(sheet.image);
  int sure = 0;
  for (const FoundPhoto& f : found) {
    if (f.Certainty == Certainty::Uncertain) continue;
    ++sure;
    int prints = 0;
    for (const sheets::TruePhoto& t : sheet.truth) prints += Iou(f.Box, t) > 0.1 ? 1 : 0;
    EXPECT_LE(prints, 1) << Describe({f});
  }
  EXPECT_GT(sure, 0) << Describe(found);
}

// A student's number as the office prints it under or over a photo: digits
// 3 mm tall in dark strokes, drawn as seven-segment figures so that no font
// is needed, centred on `cx` with their top at `top`.
void PrintNumber(QImage& sheet, double cx, double top, const QString& digits) {
  // Segments a-g of each figure, as lines in a 20 x 36 cell.
  static constexpr double kSegments[7][4] = {{2, 0, 18, 0},   {20, 2, 20, 16}, {20, 20, 20, 34},
                                             {2, 36, 18, 36}, {0, 20, 0, 34},  {0, 2, 0, 16},
                                             {2, 18, 18, 18}};
  static constexpr const char* kLit[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                           "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};
  QPainter p(&sheet);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(30, 30, 34), 4, Qt::SolidLine, Qt::RoundCap));
  const double pitch = 30;
  double x = cx - pitch * static_cast<double>(digits.size()) / 2;
  for (const QChar digit : digits) {
    for (const char* lit = kLit[digit.digitValue()]; *lit; ++lit) {
      const double* line = kSegments[*lit - 'a'];
      p.drawLine(QPointF(x + line[0], top + line[1]), QPointF(x + line[2], top + line[3]));
    }
    x += pitch;
  }
}

// Six 1-inch prints (25 by 35 mm) in two rows, each with its number printed
// 1.2 to 2.4 mm away: under the prints of the first row, over those of the
// second, as the office prints them.
sheets::Sheet LabelledSheet() {
  using sheets::Backdrop;
  const Backdrop backdrops[] = {Backdrop::White, Backdrop::LightBlue, Backdrop::White,
                                Backdrop::Blue,  Backdrop::White,     Backdrop::Red};
  const double gaps[] = {14, 19, 24, 28, 16, 21};  // pixels at 300 dpi, print to text
  std::vector<sheets::PhotoPlan> photos;
  for (int i = 0; i < 6; ++i) {
    sheets::PhotoPlan photo = PrintedPhoto(230 + (i % 3) * 380, 330 + (i / 3) * 640,
                                           (i % 3 - 1) * 0.4, backdrops[i], 295, 413);
    photo.edgeLine = 10;
    photo.shadowStrength = 25;
    photos.push_back(photo);
  }
  sheets::Sheet sheet = sheets::RenderSheet(SheetPlanOf(1230, 1300, photos));
  for (int i = 0; i < 6; ++i) {
    const sheets::TruePhoto& t = sheet.truth[static_cast<std::size_t>(i)];
    const double cx = (t.left + t.right) / 2.0;
    PrintNumber(sheet.image, cx, i < 3 ? t.bottom + gaps[i] : t.top - gaps[i] - 36,
                QStringLiteral("2024%1").arg(1031 + 7 * i));
  }
  return sheet;
}

// The number printed close by is no part of the photo: each box is the
// print's own, so the saved photo does not show the number.
TEST(FindPhotos, LeavesTheNumberPrintedByEachPhotoOutOfItsBox) {
  const sheets::Sheet sheet = LabelledSheet();
  const std::vector<FoundPhoto> found = FindPhotos(sheet.image);
  ASSERT_EQ(found.size(), sheet.truth.size()) << Describe(found);
  for (std::size_t i = 0; i < found.size(); ++i) {
    const PixelRect& box = found[i].Box;
    const sheets::TruePhoto& t = sheet.truth[i];
    EXPECT_LE(std::abs(box.Top - t.top), 5) << "photo " << i << ": " << Describe(found);
    EXPECT_LE(std::abs(box.Bottom - t.bottom), 5) << "photo " << i << ": " << Describe(found);
    EXPECT_LE(std::abs(box.Left - t.left), 5) << "photo " << i << ": " << Describe(found);
    EXPECT_LE(std::abs(box.Right - t.right), 5) << "photo " << i << ": " << Describe(found);
  }
}

// --- The largest rectangle inside a found photo ------------------------------

struct InnerCase {
  double width, height, angle;
  int ratioWidth, ratioHeight;
};

class LargestInnerRectCase : public ::testing::TestWithParam<InnerCase> {};

TEST_P(LargestInnerRectCase, IsInsideCentredLargestAndHoldsTheRatio) {
  const InnerCase& c = GetParam();
  const FoundPhoto photo = Tilted(600.3, 700.6, c.width, c.height, c.angle);
  const PixelRect r = LargestInnerRect(photo, 2000, 2000, c.ratioWidth, c.ratioHeight);
  ASSERT_GT(r.Width(), 0);
  ASSERT_GT(r.Height(), 0);
  for (const auto& [x, y] : {std::pair{r.Left, r.Top}, std::pair{r.Right, r.Top},
                             std::pair{r.Right, r.Bottom}, std::pair{r.Left, r.Bottom}}) {
    EXPECT_TRUE(InPhoto(photo, x, y)) << "corner " << x << ", " << y;
  }
  EXPECT_LE(std::abs((r.Left + r.Right) / 2.0 - photo.Centre.X), 1.0);
  EXPECT_LE(std::abs((r.Top + r.Bottom) / 2.0 - photo.Centre.Y), 1.0);
  if (c.ratioWidth > 0) {
    EXPECT_EQ(r.Width(), r.Height() * c.ratioWidth / c.ratioHeight);
    // Two pixels taller, at the ratio, no longer fits.
    const std::int64_t taller = r.Height() + 2;
    EXPECT_FALSE(
        CentredRectFits(photo, double(taller * c.ratioWidth / c.ratioHeight), double(taller)));
  } else {
    EXPECT_GE(double(r.Width() * r.Height()), 0.98 * LargestAreaBySearch(photo));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LargestInnerRectCase,
    ::testing::Values(InnerCase{400, 500, 0, 0, 0}, InnerCase{400, 500, 3, 0, 0},
                      InnerCase{400, 500, -3, 0, 0}, InnerCase{600, 300, 2, 0, 0},
                      InnerCase{500, 200, 20, 0, 0}, InnerCase{400, 400, 45, 0, 0},
                      InnerCase{400, 500, 3, 3, 4}, InnerCase{400, 500, -2.5, 4, 3},
                      InnerCase{600, 350, 1, 3, 4}, InnerCase{350, 480, 1, 1, 1}),
    [](const ::testing::TestParamInfo<InnerCase>& each) {
      const InnerCase& c = each.param;
      const int tenths = static_cast<int>(std::lround(c.angle * 10));
      std::string name = std::to_string(static_cast<int>(c.width)) + "x" +
                         std::to_string(static_cast<int>(c.height)) +
                         (tenths < 0 ? "_TurnedBack" : "_Turned") +
                         std::to_string(std::abs(tenths)) + "Tenths";
      if (c.ratioWidth > 0) {
        name += "_Ratio" + std::to_string(c.ratioWidth) + "to" + std::to_string(c.ratioHeight);
      }
      return name;
    });

TEST(LargestInnerRect, StaysOnTheSheetWhenThePhotoRunsOffIt) {
  const FoundPhoto photo = Tilted(150, 300, 400, 500, 1);
  const PixelRect r = LargestInnerRect(photo, 1000, 1000, 3, 4);
  EXPECT_GE(r.Left, 0);
  EXPECT_GT(r.Width(), 0);
  EXPECT_EQ(r.Width(), r.Height() * 3 / 4);
  EXPECT_TRUE(InPhoto(photo, r.Right, r.Bottom));
}

}  // namespace
}  // namespace zubrelt
