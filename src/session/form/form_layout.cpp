/*
 * Works out in millimetres where everything on a form page lies. FormShapeFor settles the print
 * size, GridFor derives the box size and how many boxes fit, and PageLayout places the marks, the
 * page code, the header and the boxes from that grid. It all follows from the shape, the box count
 * and the form_geometry figures, with no state kept, so equal input gives an equal page.
 */
#include "session/form/form_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "session/rules/photo_rules.h"

namespace zubrelt {

namespace fg = form_geometry;

namespace {

// The print assumed when the rules give no usable size, in tenths of a millimetre.
constexpr std::int32_t kInchPrintWidth = 250;
constexpr std::int32_t kInchPrintHeight = 350;
// Tenths of a millimetre in an inch.
constexpr std::int64_t kTenthsPerInch = 254;

double Millimetres(std::int32_t tenths) { return tenths / 10.0; }

// Up to the next whole step; a side that is a whole number of steps but
// for the floating point's last bit stays as it is.
double RoundUpToStep(double value, double step) { return std::ceil(value / step - 1e-9) * step; }

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The box's inside along one side: the print turned, its two sides'
// shares, then the moves and the clearance on both ends.
double InsideAlong(double along, double across) {
  // A turned rectangle spans along · cos + across · sin. For a 25 x 35 mm print the width is 24.90
  // + 3.05 = 27.96, plus 6 for the moves and 2 for clearance is 35.96, rounded up to 36. The
  // height comes to 45.05 and so 45.5.
  const double turn = Radians(fg::kTurnDegrees);
  const double turned = along * std::cos(turn) + across * std::sin(turn);
  return RoundUpToStep(turned + 2 * fg::kOffPlace + 2 * fg::kClearance, fg::kBoxStep);
}

double QuietZone() { return fg::kQuietModules * fg::kModule; }

// A code's cell: the code and its quiet zone on every side.
double CodeCellSide(std::int32_t modules) { return modules * fg::kModule + 2 * QuietZone(); }

std::optional<std::int32_t> PrintSide(std::int32_t pixels, std::uint16_t dotsPerInch) {
  // Rounds to the nearest tenth by adding half the divisor, with both sides doubled to stay in
  // integers: 413 pixels at 300 dpi give 210104 / 600 = 350. The resolution must not be 0, which
  // FormShapeFor rules out first.
  const std::int64_t tenths =
      (std::int64_t{pixels} * kTenthsPerInch * 2 + dotsPerInch) / (std::int64_t{dotsPerInch} * 2);
  if (tenths < fg::kLeastPrintSide || tenths > fg::kGreatestPrintSide) return std::nullopt;
  return static_cast<std::int32_t>(tenths);
}

FormMark Mark(bool right, bool bottom) {
  const double x = right ? fg::kPageWidth - fg::kMarkInset : fg::kMarkInset;
  const double y = bottom ? fg::kPageHeight - fg::kMarkInset : fg::kMarkInset;
  // Each arm grows from the corner (x, y) into the page.
  const double acrossLeft = right ? x - fg::kMarkArm : x;
  // At the right and bottom the arm's thickness is taken off too, so its outer edge stays on the
  // inset line.
  const double acrossTop = bottom ? y - fg::kMarkLine : y;
  const double downLeft = right ? x - fg::kMarkLine : x;
  const double downTop = bottom ? y - fg::kMarkArm : y;
  FormMark mark{{acrossLeft, acrossTop, fg::kMarkArm, fg::kMarkLine},
                {downLeft, downTop, fg::kMarkLine, fg::kMarkArm},
                std::nullopt};
  if (right && bottom) {
    // Measured back from the outer corner: 1.5 + 1.5 + 4 = 7 mm, so the square spans 195 to 199
    // across and 282 to 286 down.
    const double offset = fg::kMarkLine + fg::kKeyGap + fg::kKeySide;
    mark.key = MmRect{x - offset, y - offset, fg::kKeySide, fg::kKeySide};
  }
  return mark;
}

FormBox BoxAt(const FormShape& shape, const FormGrid& grid, double left, double top) {
  FormBox box;
  box.frame = {left, top, grid.cellWidth, grid.insideHeight + 2 * fg::kFrameLine};
  box.inside = box.frame.Inset(fg::kFrameLine);
  const double printWidth = Millimetres(shape.printWidth);
  const double printHeight = Millimetres(shape.printHeight);
  box.print = {box.inside.left + (box.inside.width - printWidth) / 2,
               box.inside.top + (box.inside.height - printHeight) / 2, printWidth, printHeight};
  // The cell hangs from the frame's bottom edge, flush with its right side. The text lines get the
  // width left over: 37 - 14.5 = 22.5 mm for the 1-inch print with a 21-module code.
  const double cell = CodeCellSide(shape.codeModules);
  box.codeCell = {box.frame.Right() - cell, box.frame.Bottom(), cell, cell};
  box.code = box.codeCell.Inset(QuietZone());
  const double textWidth = box.codeCell.left - box.frame.left;
  box.numberLine = {box.frame.left, box.frame.Bottom() + fg::kTextTop, textWidth, fg::kTextLine};
  box.nameLine = {box.frame.left, box.numberLine.Bottom() + fg::kTextGap, textWidth, fg::kTextLine};
  return box;
}

}  // namespace

FormShape FormShapeFor(const PhotoRules& rules, std::int32_t codeModules) {
  FormShape shape{kInchPrintWidth, kInchPrintHeight, codeModules};
  if (!rules.size || rules.dotsPerInch == 0) return shape;
  const auto width = PrintSide(rules.size->width(), rules.dotsPerInch);
  const auto height = PrintSide(rules.size->height(), rules.dotsPerInch);
  // One side out of range drops both, so a measured side is never paired with a default one.
  if (!width || !height) return shape;
  shape.printWidth = std::min(*width, *height);
  shape.printHeight = std::max(*width, *height);
  return shape;
}

double BoxInsideWidth(const FormShape& shape) {
  return InsideAlong(Millimetres(shape.printWidth), Millimetres(shape.printHeight));
}

double BoxInsideHeight(const FormShape& shape) {
  // The sides change places, as the height is now the one that runs along.
  return InsideAlong(Millimetres(shape.printHeight), Millimetres(shape.printWidth));
}

FormGrid GridFor(const FormShape& shape) {
  FormGrid grid;
  grid.insideWidth = BoxInsideWidth(shape);
  grid.insideHeight = BoxInsideHeight(shape);
  // The label under a box is as tall as its code's cell.
  grid.cellWidth = grid.insideWidth + 2 * fg::kFrameLine;
  grid.cellHeight = grid.insideHeight + 2 * fg::kFrameLine + CodeCellSide(shape.codeModules);
  const double width = fg::kGridRight - fg::kGridLeft;
  const double height = fg::kGridBottom - fg::kGridTop;
  // n columns have only n - 1 gaps, so one gap is added to the width before dividing: 196 / 39
  // gives 5 columns of 37 mm. The small addend keeps an exact fit from losing a column to
  // rounding.
  grid.columns = static_cast<std::int32_t>(
      std::floor((width + fg::kColumnGap) / (grid.cellWidth + fg::kColumnGap) + 1e-9));
  grid.rows = static_cast<std::int32_t>(std::floor(height / grid.cellHeight + 1e-9));
  const double used = grid.columns * grid.cellWidth + (grid.columns - 1) * fg::kColumnGap;
  grid.left = fg::kGridLeft + (width - used) / 2;
  return grid;
}

std::int32_t PageCount(std::int32_t students, const FormShape& shape) {
  // A shape too large for the page has 0 boxes a page; the least of 1 keeps the division valid.
  const std::int32_t perPage = std::max(GridFor(shape).PerPage(), 1);
  // Rounds up, so at 20 a page 21 students take 2 pages; an empty list still takes one.
  return std::max<std::int32_t>(1, (students + perPage - 1) / perPage);
}

FormPage PageLayout(const FormShape& shape, std::int32_t boxes) {
  FormPage page;
  page.marks = {Mark(false, false), Mark(true, false), Mark(false, true), Mark(true, true)};
  const double cell = CodeCellSide(fg::kPageCodeModules);
  // Placed leftwards from the top-right mark. The cell is 16.5 mm wide and high, so it starts at
  // 171.5 and ends at 24.5 down, just above kGridTop.
  page.pageCodeCell = {fg::kPageWidth - fg::kMarkInset - fg::kMarkArm - fg::kPageCodeToMark - cell,
                       fg::kMarkInset, cell, cell};
  page.pageCode = page.pageCodeCell.Inset(QuietZone());
  const double headerWidth = page.pageCodeCell.left - fg::kHeaderLeft;
  page.headerLine = {fg::kHeaderLeft, fg::kHeaderTop, headerWidth, fg::kHeaderLine};
  page.subheaderLine = {fg::kHeaderLeft, page.headerLine.Bottom() + 1, headerWidth,
                        fg::kSubheaderLine};
  const FormGrid grid = GridFor(shape);
  // Extra boxes are dropped, not laid past the grid. With no columns the count is 0, so the loop
  // never divides by zero.
  const std::int32_t count = std::clamp(boxes, 0, grid.PerPage());
  for (std::int32_t i = 0; i < count; ++i) {
    // With 5 columns, i = 7 is column 2 of row 1, both counted from 0.
    const std::int32_t column = i % grid.columns;
    const std::int32_t row = i / grid.columns;
    page.boxes.push_back(BoxAt(shape, grid, grid.left + column * (grid.cellWidth + fg::kColumnGap),
                               fg::kGridTop + row * grid.cellHeight));
  }
  return page;
}

}  // namespace zubrelt
