/*
 * Checks the search for photos on a scanned sheet, and the largest upright rectangle that fits
 * inside a turned photo. For the search, a plan is rendered into an image together with the true
 * boxes, and the boxes found are compared with those by overlap and by order. Blank sheets and
 * forms must give no photo at all. The rectangle tests need no image: they describe a photo by
 * centre, size and angle, and check the result with separate geometry and a slow search written
 * here.
 */
#include "imaging/photo_finder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>

#include "photo_sheet_maker.h"

namespace zubrelt {
namespace {

namespace sheets = zubrelt::sheets;

// A photo as the scanner shows photo paper: a grey edge line, a soft shadow
// towards the bottom right.
sheets::PhotoPlan Photo(double cx, double cy, double angle, sheets::Backdrop backdrop,
                        double width = 360, double height = 470) {
  // The look value follows from the centre, so a photo is the same on each run while photos at
  // different places usually differ: a centre of (260, 330) gives 260 * 7 + 330 * 13 = 6110.
  sheets::PhotoPlan photo;
  photo.centre = {cx, cy};
  photo.width = width;
  photo.height = height;
  photo.angle = angle;
  photo.backdrop = backdrop;
  photo.look = static_cast<std::uint32_t>(cx * 7 + cy * 13);
  photo.edgeLine = 9;
  photo.shadowDx = 1.5;
  photo.shadowDy = 1.5;
  photo.shadowStrength = 22;
  return photo;
}

sheets::SheetPlan Plan(int width, int height, std::vector<sheets::PhotoPlan> photos,
                       sheets::SheetKind kind = sheets::SheetKind::Random) {
  // The seed is fixed to make the sheets repeatable; a test that wants another sheet of the same
  // kind has to set its own seed afterwards.
  sheets::SheetPlan plan;
  plan.kind = kind;
  plan.width = width;
  plan.height = height;
  plan.seed = 7;
  plan.paper = {242, 242, 238};
  plan.lightFall = 0.05;
  plan.noise = 3;
  plan.blur = 0.9;
  plan.photos = std::move(photos);
  return plan;
}

// Shared area divided by the area of the union, from 0 for separate boxes to 1 for equal ones. A
// 360 x 470 box found 5 pixels to the side gets 355 / 365 = 0.973 and passes a limit of 0.95; at
// 10 pixels it gets 350 / 370 = 0.946 and fails. Without the max with 0, boxes apart in both
// directions would multiply two negative lengths into a false overlap.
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
  // The photos must be listed in reading order, since results are compared with the truth by
  // index. The lower row has its centres at 930, 975 and 900, so a sort by height on the sheet
  // alone would wrongly begin that row with its last photo.
  return Plan(1500, 1300,
              {Photo(260, 330, 1.5, Backdrop::White), Photo(740, 310, -2.0, Backdrop::Red),
               Photo(1230, 345, 0.5, Backdrop::LightBlue), Photo(250, 930, -1.0, Backdrop::Dark),
               Photo(745, 975, 2.5, Backdrop::Blue), Photo(1240, 900, -0.4, Backdrop::White)});
}

void ExpectFoundInOrder(const std::vector<FoundPhoto>& found,
                        const std::vector<sheets::TruePhoto>& truth) {
  // A fatal check, because the loop indexes both lists by the truth's size. It leaves only this
  // helper, not the test that called it.
  ASSERT_EQ(found.size(), truth.size()) << Describe(found);
  for (std::size_t i = 0; i < truth.size(); ++i) {
    EXPECT_GE(Iou(found[i].Box, truth[i]), 0.95) << "photo " << i << ": " << Describe(found);
  }
}

TEST(FindPhotos, FindsAGridInReadingOrder) {
  const sheets::Sheet sheet = sheets::RenderSheet(GridPlan());
  ExpectFoundInOrder(FindPhotos(sheet.image), sheet.truth);
}

TEST(FindPhotos, FindsTheSamePhotosOnAGreyScan) {
  const sheets::Sheet sheet = sheets::RenderSheet(GridPlan());
  QImage grey = sheet.image.convertToFormat(QImage::Format_Grayscale8);
  // The grey mode of a scanner: 8 bits with a palette of 256 greys.
  QImage indexed(grey.width(), grey.height(), QImage::Format_Indexed8);
  // Entry i is grey level i, so the grey bytes can serve as indices unchanged. They are copied row
  // by row because rows may carry padding. The true boxes still hold, as only the pixel format
  // differs.
  QList<QRgb> palette;
  for (int i = 0; i < 256; ++i) palette.push_back(qRgb(i, i, i));
  indexed.setColorTable(palette);
  for (int y = 0; y < grey.height(); ++y) {
    std::copy_n(grey.constScanLine(y), grey.width(), indexed.scanLine(y));
  }
  ExpectFoundInOrder(FindPhotos(indexed), sheet.truth);
}

struct OnePhotoCase {
  const char* name;
  sheets::PhotoPlan photo;
};

class FindsOnePhoto : public ::testing::TestWithParam<OnePhotoCase> {};

TEST_P(FindsOnePhoto, WithItsBoxAndTurn) {
  const sheets::PhotoPlan& photo = GetParam().photo;
  const sheets::Sheet sheet = sheets::RenderSheet(Plan(1000, 1100, {photo}));
  const std::vector<FoundPhoto> found = FindPhotos(sheet.image);
  ASSERT_EQ(found.size(), 1u) << Describe(found);
  EXPECT_GE(Iou(found[0].Box, sheet.truth[0]), 0.95) << Describe(found);
  EXPECT_NEAR(found[0].AngleDegrees, photo.angle, 0.5);
}

using sheets::Backdrop;
// The last three cases test the sheet's edges with unturned photos of 360 x 470. A centre at x =
// 172 puts the left side at 172 - 180 = -8, off the sheet; y = 35 + 235 leaves 35 pixels above the
// photo; x = 1000 - 181 ends it at 999, one pixel short of the right edge.
INSTANTIATE_TEST_SUITE_P(
    Photos, FindsOnePhoto,
    ::testing::Values(
        OnePhotoCase{"WhiteBackdrop", Photo(500, 550, 1.2, Backdrop::White)},
        OnePhotoCase{"LightBlueBackdrop", Photo(480, 560, -1.7, Backdrop::LightBlue)},
        OnePhotoCase{"TurnedThreeDegrees", Photo(510, 540, 3.0, Backdrop::Red)},
        OnePhotoCase{"TurnedBackThreeDegrees", Photo(500, 530, -3.0, Backdrop::Dark)},
        OnePhotoCase{"RunningOffTheLeftEdge", Photo(172, 550, 0.0, Backdrop::Blue)},
        OnePhotoCase{"ThreeMillimetresFromTheTop", Photo(520, 35 + 235, 0.0, Backdrop::White)},
        OnePhotoCase{"AgainstTheRightEdge", Photo(1000 - 181, 520, 0.0, Backdrop::LightBlue)}),
    [](const ::testing::TestParamInfo<OnePhotoCase>& each) {
      return std::string(each.param.name);
    });

TEST(FindPhotos, FindsNoneOnABlankSheet) {
  // The plan still asks for noise, blur and uneven light, so the sheet is blank but not uniform.
  const sheets::Sheet sheet = sheets::RenderSheet(Plan(1240, 1754, {}, sheets::SheetKind::Blank));
  EXPECT_EQ(FindPhotos(sheet.image).size(), 0u);
}

TEST(FindPhotos, FindsNoneOnAFormWithAnEmptyPhotoBox) {
  for (std::uint32_t seed : {3u, 4u}) {
    sheets::SheetPlan plan = Plan(1240, 1754, {}, sheets::SheetKind::Form);
    plan.seed = seed;
    const sheets::Sheet sheet = sheets::RenderSheet(plan);
    const std::vector<FoundPhoto> found = FindPhotos(sheet.image);
    EXPECT_EQ(found.size(), 0u) << "seed " << seed << ": " << Describe(found);
  }
}

// --- The largest rectangle inside a found photo ------------------------------

FoundPhoto Tilted(double cx, double cy, double width, double height, double angle) {
  // Box is not set here, so tests using such a photo must rely on its centre, size and angle
  // alone.
  FoundPhoto photo;
  photo.Centre = {cx, cy};
  photo.Width = width;
  photo.Height = height;
  photo.AngleDegrees = angle;
  return photo;
}

// Whether a point lies in the photo, by its own axes.
bool InPhoto(const FoundPhoto& photo, double x, double y) {
  const double a = photo.AngleDegrees * std::numbers::pi / 180;
  const double dx = x - photo.Centre.X, dy = y - photo.Centre.Y;
  const double u = dx * std::cos(a) + dy * std::sin(a);
  const double v = -dx * std::sin(a) + dy * std::cos(a);
  // Lets a corner lying exactly on the photo's border pass in spite of rounding in the sine and
  // cosine.
  constexpr double kSlack = 1e-6;
  return std::abs(u) <= photo.Width / 2 + kSlack && std::abs(v) <= photo.Height / 2 + kSlack;
}

// Four corners are enough: a turned photo is convex, so a rectangle with its corners inside lies
// inside as a whole.
bool CentredRectFits(const FoundPhoto& photo, double w, double h) {
  const double cx = photo.Centre.X, cy = photo.Centre.Y;
  return InPhoto(photo, cx - w / 2, cy - h / 2) && InPhoto(photo, cx + w / 2, cy - h / 2) &&
         InPhoto(photo, cx + w / 2, cy + h / 2) && InPhoto(photo, cx - w / 2, cy + h / 2);
}

// The largest area of a centred rectangle in the photo, by trying every
// whole height and the widest width that fits it.
double LargestAreaBySearch(const FoundPhoto& photo) {
  double best = 0;
  for (int h = 1; h <= static_cast<int>(photo.Height + photo.Width); ++h) {
    // Bisection for the widest fit: lo holds a width that fits and hi one that does not. Width
    // plus height is a sound upper start, being longer than the photo's diagonal. Once even a
    // sliver 0.001 wide fails, greater heights fail too and the search ends.
    double lo = 0, hi = photo.Width + photo.Height;
    if (!CentredRectFits(photo, 0.001, h)) break;
    for (int i = 0; i < 50; ++i) {
      const double mid = (lo + hi) / 2;
      (CentredRectFits(photo, mid, h) ? lo : hi) = mid;
    }
    best = std::max(best, lo * h);
  }
  return best;
}

// A ratio of 0 to 0 asks for the largest area of whatever shape.
struct InnerCase {
  double width, height, angle;
  int ratioWidth, ratioHeight;
};

class LargestInnerRectCase : public ::testing::TestWithParam<InnerCase> {};

TEST_P(LargestInnerRectCase, IsInsideCentredLargestAndHoldsTheRatio) {
  const InnerCase& c = GetParam();
  // The fractional centre forces rounding to whole pixels, which must not push a corner out of the
  // photo. The sheet is large enough that its edges do not limit these cases.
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
    // The search allows fractional widths while the result has whole pixels, hence the two percent
    // of room.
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
      // Test names may hold no minus sign or point, so the angle is written in tenths: -2.5
      // becomes "TurnedBack25Tenths".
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
  // The photo reaches to about x = -54, so the sheet's edge and not the photo limits the rectangle
  // on the left.
  const FoundPhoto photo = Tilted(150, 300, 400, 500, 1);
  const PixelRect r = LargestInnerRect(photo, 1000, 1000, 3, 4);
  EXPECT_GE(r.Left, 0);
  EXPECT_GT(r.Width(), 0);
  EXPECT_EQ(r.Width(), r.Height() * 3 / 4);
  EXPECT_TRUE(InPhoto(photo, r.Right, r.Bottom));
}

}  // namespace
}  // namespace zubrelt
