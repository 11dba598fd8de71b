#include "modules/photo_finder/grid.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "modules/photo_finder/stage_fixture.h"
#include "support/photo_sheet.h"

// A grid of prints of one size: its rows and columns from the centres seen,
// and the prints fitted at its places where none was found.

namespace zubrelt::finder {
namespace {

using test::Agreement;
using test::FrameOf;
using test::MapsOf;

const FinderParameters kDefaults;

struct LinesCase {
  const char* name;
  std::vector<double> centres;
  double size = 250;
  double limit = 2000;
  std::vector<double> lines;
};

class GridLinesCase : public ::testing::TestWithParam<LinesCase> {};

TEST_P(GridLinesCase, PlacesTheRowsOrColumns) {
  const LinesCase& c = GetParam();
  const std::vector<double> lines = GridLines(c.centres, c.size, c.limit, kDefaults);
  ASSERT_EQ(lines.size(), c.lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_NEAR(lines[i], c.lines[i], 1e-9) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Centres, GridLinesCase,
    ::testing::Values(
        // A column missed between two seen, none beyond the sheet.
        LinesCase{.name = "FillsAMissingLine",
                  .centres = {100, 400, 1000},
                  .limit = 1300,
                  .lines = {100, 400, 700, 1000}},
        // Centres a little apart are one line; beyond the last seen, two
        // more pitches while a print there lies on the sheet.
        LinesCase{.name = "GroupsAndReachesOn",
                  .centres = {700, 400, 410},
                  .lines = {110, 405, 700, 995, 1290}},
        LinesCase{.name = "CloserThanAPrint", .centres = {100, 300}, .lines = {}},
        LinesCase{.name = "OneLine", .centres = {500, 520}, .lines = {510}}),
    [](const ::testing::TestParamInfo<LinesCase>& each) { return each.param.name; });

Candidate Sure(double cx, double cy, double w, double h) {
  const Frame f = FrameOf(cx, cy, w, h);
  return Candidate{.frame = f, .straightness = 0.9, .box = ToFound(f, 2000, 2000).Box};
}

TEST(GridOf, TakesTheSizeMostPhotosAgreeOn) {
  const std::optional<Grid> grid = GridOf({Sure(250, 300, 300, 400), Sure(650, 300, 302, 398),
                                           Sure(250, 800, 299, 401), Sure(650, 800, 330, 420)},
                                          900, 1100, kDefaults);
  ASSERT_TRUE(grid);
  EXPECT_NEAR(grid->width, 300, 2);
  EXPECT_NEAR(grid->height, 400, 2);
  EXPECT_EQ(grid->xs.size(), 2u);
  EXPECT_EQ(grid->ys.size(), 2u);
  EXPECT_FALSE(GridOf({Sure(250, 300, 300, 400), Sure(650, 300, 300, 400)}, 900, 1100, kDefaults));
}

// Four portrait prints in two rows and two columns, the last of which the
// search missed.
class GridSlotsTest : public ::testing::Test {
 protected:
  GridSlotsTest() {
    std::vector<sheets::PhotoPlan> prints;
    for (const auto& [x, y] : {std::pair{250, 300}, {650, 300}, {250, 800}, {650, 800}}) {
      prints.push_back(zubrelt::test::PrintedPhoto(x, y, 0, sheets::Backdrop::LightBlue, 300, 400));
    }
    sheet_ = sheets::RenderSheet(zubrelt::test::SheetPlanOf(900, 1100, prints));
    maps_ = MapsOf(test::GreyOf(sheet_.image));
  }

  PixelRect Truth(std::size_t i) const {
    const sheets::TruePhoto& t = sheet_.truth[i];
    return {t.left, t.top, t.right, t.bottom};
  }

  sheets::Sheet sheet_;
  SearchMaps maps_;
};

TEST_F(GridSlotsTest, FitsAnUncertainPrintWhereTheGridHasOne) {
  const std::vector<Candidate> found = WithGridSlots(
      maps_, {Sure(250, 300, 300, 400), Sure(650, 300, 300, 400), Sure(250, 800, 300, 400)},
      kDefaults);
  ASSERT_EQ(found.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(found[i].certainty, Certainty::Sure) << i;
  EXPECT_EQ(found[3].certainty, Certainty::Uncertain);
  EXPECT_GT(Agreement(found[3].box, Truth(3)), 0.9);
}

// A sure photo of another size than the grid's holds only part of a print:
// the print fitted there replaces it. One lying off the grid stays, doubted.
TEST_F(GridSlotsTest, DoubtsAPhotoOffTheGridsSize) {
  const std::vector<Candidate> found =
      WithGridSlots(maps_,
                    {Sure(250, 300, 300, 400), Sure(650, 300, 300, 400), Sure(250, 800, 300, 400),
                     Sure(650, 900, 300, 200), Sure(150, 1040, 200, 100)},
                    kDefaults);
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[3].box, Sure(150, 1040, 200, 100).box);
  EXPECT_EQ(found[3].certainty, Certainty::Uncertain);
  EXPECT_EQ(found[4].certainty, Certainty::Uncertain);
  EXPECT_GT(Agreement(found[4].box, Truth(3)), 0.9);
}

}  // namespace
}  // namespace zubrelt::finder
