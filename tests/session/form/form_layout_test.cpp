/*
 * Checks the form's geometry as plain numbers, with no PDF drawn or image read. The tests follow
 * the order in which a page comes about: photo rules give a shape, the shape gives a grid, and the
 * grid gives the page count and the rectangles of each page. Shapes are held in whole tenths of a
 * millimetre, while the rectangles are doubles in millimetres. The helpers between the tests
 * answer whether two rectangles overlap, whether one holds another, and how much room a turned
 * print takes.
 */
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <QSize>

#include <gtest/gtest.h>

#include "session/form/form_layout.h"
#include "session/rules/photo_rules.h"

// The class form's page: the print a box is made for, how many boxes a page
// holds, and that every part of the page lies where a reader can find it
// without touching another.

namespace zubrelt::test {
namespace {

namespace fg = form_geometry;

// A width of 0 leaves the size as PhotoRules sets it by default, which is how the cases ask for
// rules without a size.
PhotoRules RulesOf(int width, int height, std::uint16_t dpi) {
  PhotoRules rules;
  if (width > 0) rules.size = QSize(width, height);
  rules.dotsPerInch = dpi;
  return rules;
}

// The print is pixels / dpi x 25.4, in tenths of a millimetre: 358 x 441 at 350 dpi is 25.98 x
// 32.00 mm, so 260 x 320. Where the rules give no usable print, the expected shape falls back to
// 250 x 350.
TEST(FormLayoutTest, TheBoxIsForThePrintThePhotoRulesImplyElseTheOneInchPrint) {
  struct Case {
    const char* name;
    PhotoRules rules;
    std::int32_t width;
    std::int32_t height;
  };
  // The two limit cases lie a hair outside the round figures: 118 pixels at 300 dpi are 9.991 mm
  // and 1063 are 90.0007 mm. Both must still count as prints, so a strict comparison of the
  // unrounded millimetres with 10 and 90 would fail here.
  const Case cases[] = {
      {.name = "no rules: 1 inch", .rules = {}, .width = 250, .height = 350},
      {.name = "national record 358 x 441 at 350 dpi",
       .rules = RulesOf(358, 441, 350),
       .width = 260,
       .height = 320},
      {.name = "graduate 480 x 640 at 300 dpi",
       .rules = RulesOf(480, 640, 300),
       .width = 406,
       .height = 542},
      {.name = "a size without dpi implies no print",
       .rules = RulesOf(480, 640, 0),
       .width = 250,
       .height = 350},
      {.name = "a dpi without size implies no print",
       .rules = RulesOf(0, 0, 300),
       .width = 250,
       .height = 350},
      {.name = "a landscape size stands upright",
       .rules = RulesOf(640, 480, 300),
       .width = 406,
       .height = 542},
      {.name = "169 mm at 72 dpi is no print",
       .rules = RulesOf(480, 640, 72),
       .width = 250,
       .height = 350},
      {.name = "4 mm is no print", .rules = RulesOf(50, 60, 300), .width = 250, .height = 350},
      {.name = "10 mm, the least", .rules = RulesOf(118, 118, 300), .width = 100, .height = 100},
      {.name = "90 mm, the greatest",
       .rules = RulesOf(1063, 1063, 300),
       .width = 900,
       .height = 900},
  };
  for (const Case& c : cases) {
    const FormShape shape = FormShapeFor(c.rules, 25);
    // Compares the whole shape, so the module count of 25 must also come through unchanged,
    // whichever print was chosen.
    EXPECT_EQ(shape, (FormShape{c.width, c.height, 25})) << c.name;
  }
}

TEST(FormLayoutTest, APageHoldsAsManyBoxesAsFitTwentyForOneInchPrints) {
  struct Case {
    const char* name;
    FormShape shape;
    double insideWidth;
    double insideHeight;
    std::int32_t columns;
    std::int32_t rows;
  };
  // Inside: the print turned by 5 degrees, 3 mm off every way and 1 mm
  // clear of the line, up to half millimetres: for 25 x 35,
  // 25 cos 5 + 35 sin 5 + 8 = 35.96 and 35 cos 5 + 25 sin 5 + 8 = 45.05.
  const Case cases[] = {
      {.name = "1 inch, version-1 codes",
       .shape = {250, 350, 21},
       .insideWidth = 36.0,
       .insideHeight = 45.5,
       .columns = 5,
       .rows = 4},
      // 4 rows of 46.5 + 16.5 mm fill the 252 mm exactly.
      {.name = "1 inch, version-2 codes",
       .shape = {250, 350, 25},
       .insideWidth = 36.0,
       .insideHeight = 45.5,
       .columns = 5,
       .rows = 4},
      {.name = "1 inch, version-3 codes",
       .shape = {250, 350, 29},
       .insideWidth = 36.0,
       .insideHeight = 45.5,
       .columns = 5,
       .rows = 3},
      {.name = "26 x 32",
       .shape = {260, 320, 21},
       .insideWidth = 37.0,
       .insideHeight = 42.5,
       .columns = 4,
       .rows = 4},
      {.name = "40.6 x 54.2",
       .shape = {406, 542, 21},
       .insideWidth = 53.5,
       .insideHeight = 66.0,
       .columns = 3,
       .rows = 3},
      {.name = "10 x 10",
       .shape = {100, 100, 21},
       .insideWidth = 19.0,
       .insideHeight = 19.0,
       .columns = 8,
       .rows = 7},
      {.name = "90 x 90",
       .shape = {900, 900, 57},
       .insideWidth = 106.0,
       .insideHeight = 106.0,
       .columns = 1,
       .rows = 1},
  };
  // The expected counts can be worked out by hand. A column takes the inside plus two 0.5 mm
  // lines, with 2 mm between columns, in 194 mm: for 26 x 32 that is (194 + 2) / (38 + 2) = 4.9,
  // so 4. A row takes the framed inside plus the code's cell, modules x 0.5 + 4 mm, in 252 mm:
  // with 29 modules 46.5 + 18.5 = 65 mm, so 3 rows.
  for (const Case& c : cases) {
    const FormGrid grid = GridFor(c.shape);
    EXPECT_DOUBLE_EQ(grid.insideWidth, c.insideWidth) << c.name;
    EXPECT_DOUBLE_EQ(grid.insideHeight, c.insideHeight) << c.name;
    EXPECT_EQ(grid.columns, c.columns) << c.name;
    // The version-2 case leaves no spare height at all, so a division that came out slightly under
    // 4 before being cut to a whole number would lose a row here.
    EXPECT_EQ(grid.rows, c.rows) << c.name;
  }
}

// The count is rounded up at 20 boxes a page, so 20 students take one page and 21 take two. An
// empty list still gives one page.
TEST(FormLayoutTest, PagesTakeTheListInWholePages) {
  const FormShape inch{250, 350, 21};
  struct Case {
    std::int32_t students;
    std::int32_t pages;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{20, 1}, Case{21, 2}, Case{40, 2}, Case{41, 3},
                       Case{1980, 99}}) {
    EXPECT_EQ(PageCount(c.students, inch), c.pages) << c.students;
  }
  EXPECT_EQ(PageLayout(inch, 7).boxes.size(), 7u);
  // Asked for more boxes than the grid has, the layout stops at a full page; sharing the rest out
  // over further pages is left to the caller.
  EXPECT_EQ(PageLayout(inch, 25).boxes.size(), 20u);
}

TEST(FormLayoutTest, ThreeMarksAreLsAndTheBottomRightOneAloneHasItsSquare) {
  const FormPage page = PageLayout(FormShape{}, 1);
  // Each mark's outer corner lies 8 mm in from both edges; its arms run
  // 10 mm along them, 1.5 mm thick.
  const double corners[4][2] = {{8, 8}, {202, 8}, {8, 289}, {202, 289}};
  // The marks come in the order top left, top right, bottom left, bottom right, and 105 and 148
  // split the page near its middle. A mark on the right or at the bottom is measured by its far
  // edges, because its arms run back towards the middle from the outer corner.
  for (int i = 0; i < 4; ++i) {
    const FormMark& mark = page.marks[static_cast<std::size_t>(i)];
    const double x = corners[i][0];
    const double y = corners[i][1];
    const bool right = x > 105;
    const bool bottom = y > 148;
    EXPECT_DOUBLE_EQ(right ? mark.across.Right() : mark.across.left, x) << i;
    EXPECT_DOUBLE_EQ(bottom ? mark.across.Bottom() : mark.across.top, y) << i;
    EXPECT_DOUBLE_EQ(right ? mark.down.Right() : mark.down.left, x) << i;
    EXPECT_DOUBLE_EQ(bottom ? mark.down.Bottom() : mark.down.top, y) << i;
    EXPECT_EQ(mark.across.width, 10);
    EXPECT_EQ(mark.across.height, 1.5);
    EXPECT_EQ(mark.down.width, 1.5);
    EXPECT_EQ(mark.down.height, 10);
    // Only the last mark may carry the square. With the same square in all four corners, a page
    // turned by 180 degrees would show the same marks as an upright one.
    EXPECT_EQ(mark.key.has_value(), right && bottom) << i;
  }
  // The square ends at 199 and 286 mm, while the arms begin at 200.5 and 287.5 mm, which leaves
  // 1.5 mm of blank paper between them on both sides.
  EXPECT_EQ(page.marks[3].key, (MmRect{195, 282, 4, 4}));
  EXPECT_EQ(page.pageCodeCell, (MmRect{171.5, 8, 16.5, 16.5}));
  EXPECT_EQ(page.pageCode, (MmRect{173.5, 10, 12.5, 12.5}));
}

bool Overlap(const MmRect& a, const MmRect& b) {
  // Strict comparisons let rectangles share an edge without overlapping. The layout needs that,
  // since one row of boxes begins exactly where the row above ends.
  return a.left < b.Right() && b.left < a.Right() && a.top < b.Bottom() && b.top < a.Bottom();
}

bool Within(const MmRect& inner, const MmRect& outer) {
  // In millimetres, far below anything printed: it only absorbs the rounding in sums of doubles,
  // as where an inner edge should equal the outer one.
  constexpr double kSlack = 1e-9;
  return inner.left >= outer.left - kSlack && inner.top >= outer.top - kSlack &&
         inner.Right() <= outer.Right() + kSlack && inner.Bottom() <= outer.Bottom() + kSlack;
}

// Everything a box prints, the frame and its label together.
MmRect CellOf(const FormBox& box) {
  // The frame's width is enough for both, because the code's cell ends at the frame's right edge.
  return {box.frame.left, box.frame.top, box.frame.width, box.codeCell.Bottom() - box.frame.top};
}

// The print at its place turned by `degrees` and moved by (dx, dy): its
// bounding box.
MmRect TurnedPrint(const FormBox& box, double degrees, double dx, double dy) {
  const double turn = degrees * std::numbers::pi / 180;
  const double w = box.print.width * std::cos(turn) + box.print.height * std::sin(turn);
  const double h = box.print.height * std::cos(turn) + box.print.width * std::sin(turn);
  const double cx = box.print.left + box.print.width / 2 + dx;
  const double cy = box.print.top + box.print.height / 2 + dy;
  return {cx - w / 2, cy - h / 2, w, h};
}

// Lays out full pages for small, usual and very large prints, and checks each box against the
// page's fixed parts, against the other boxes and against the print it has to hold.
TEST(FormLayoutTest, NoPartOfAFullPageTouchesAnotherAndEveryPrintFitsItsBoxAtItsWorst) {
  const MmRect paper{0, 0, fg::kPageWidth, fg::kPageHeight};
  for (const FormShape& shape :
       {FormShape{250, 350, 21}, FormShape{250, 350, 25}, FormShape{260, 320, 29},
        FormShape{406, 542, 21}, FormShape{100, 100, 21}, FormShape{900, 900, 57}}) {
    const std::string name =
        std::to_string(shape.printWidth) + "x" + std::to_string(shape.printHeight);
    const FormPage page = PageLayout(shape, GridFor(shape).PerPage());
    ASSERT_GE(page.boxes.size(), 1u) << name;
    // Starts with what the page prints outside the boxes and grows by each box checked, so every
    // box is compared with the fixed parts and with all boxes before it, and no pair of boxes is
    // missed.
    std::vector<MmRect> taken = {page.pageCodeCell, page.headerLine, page.subheaderLine};
    for (const FormMark& mark : page.marks) {
      taken.push_back(mark.across);
      taken.push_back(mark.down);
    }
    for (const FormBox& box : page.boxes) {
      const MmRect cell = CellOf(box);
      EXPECT_TRUE(Within(cell, paper)) << name;
      for (const MmRect& other : taken) EXPECT_FALSE(Overlap(cell, other)) << name;
      taken.push_back(cell);
      EXPECT_TRUE(Within(box.inside, box.frame)) << name;
      EXPECT_DOUBLE_EQ(box.inside.left - box.frame.left, fg::kFrameLine) << name;
      // The code's cell under the frame, at its right, the code in its
      // quiet zone; the texts left of the cell.
      EXPECT_DOUBLE_EQ(box.codeCell.top, box.frame.Bottom()) << name;
      EXPECT_DOUBLE_EQ(box.codeCell.Right(), box.frame.Right()) << name;
      EXPECT_EQ(box.code, box.codeCell.Inset(2)) << name;
      // A module is half a millimetre, so 21 modules make a code 10.5 mm wide, whatever the size
      // of the print.
      EXPECT_DOUBLE_EQ(box.code.width, shape.codeModules * 0.5) << name;
      for (const MmRect& line : {box.numberLine, box.nameLine}) {
        EXPECT_LE(line.Right(), box.codeCell.left + 1e-9) << name;
        EXPECT_TRUE(Within(line, CellOf(box))) << name;
      }
      for (const double degrees : {-5.0, 5.0}) {
        for (const double dx : {-3.0, 3.0}) {
          for (const double dy : {-3.0, 3.0}) {
            // For a 25 x 35 print turned by 5 degrees the bounding box is 27.96 mm wide, and 3 mm
            // off to either side needs 33.96 mm. The inside of 36 mm less 1 mm at each edge leaves
            // 34.
            EXPECT_TRUE(Within(TurnedPrint(box, degrees, dx, dy), box.inside.Inset(1))) << name;
          }
        }
      }
    }
  }
}

// The order matters beyond looks: a box's index on the page is its student's place in that page's
// part of the list.
TEST(FormLayoutTest, BoxesFollowTheListAlongTheRowsAndTheGridIsCentred) {
  const FormShape inch{250, 350, 21};
  const FormGrid grid = GridFor(inch);
  const FormPage page = PageLayout(inch, 20);
  ASSERT_EQ(page.boxes.size(), 20u);
  // 5 cells of 37 mm and 4 gaps of 2 mm in the 194 mm between the marks.
  EXPECT_DOUBLE_EQ(page.boxes[0].frame.left, 8 + (194 - 193) / 2.0);
  EXPECT_DOUBLE_EQ(page.boxes[0].frame.top, 25);
  // Half of the 1 mm left over goes to each side, so the fifth frame ends 0.5 mm short of the
  // marks' outer edge, as the first begins 0.5 mm after it.
  EXPECT_DOUBLE_EQ(page.boxes[4].frame.Right(), 202 - 0.5);
  for (std::size_t i = 1; i < page.boxes.size(); ++i) {
    const MmRect& before = page.boxes[i - 1].frame;
    const MmRect& box = page.boxes[i].frame;
    // Every fifth box opens a row. The box before it is the last of the row above, whose top is
    // that whole row's top, so adding one cell height gives the new one.
    if (i % 5 == 0) {
      EXPECT_DOUBLE_EQ(box.top, before.top + grid.cellHeight) << i;
      EXPECT_DOUBLE_EQ(box.left, page.boxes[0].frame.left) << i;
    } else {
      EXPECT_DOUBLE_EQ(box.left, before.Right() + 2) << i;
      EXPECT_DOUBLE_EQ(box.top, before.top) << i;
    }
  }
}

}  // namespace
}  // namespace zubrelt::test
