#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zubrelt {

struct PhotoRules;

// The class form's page as the program prints it and a reader finds it
// again: A4 portrait, in millimetres from the page's top-left corner, y
// down. One definition for both sides, so what is printed and what is
// looked for cannot drift apart; docs/form.md draws it.

struct MmRect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  double Right() const { return left + width; }
  double Bottom() const { return top + height; }
  MmRect Inset(double by) const { return {left + by, top + by, width - 2 * by, height - 2 * by}; }
  friend bool operator==(const MmRect&, const MmRect&) = default;
};

// All that a page's layout depends on besides its box count; the page code
// carries it, so a reader lays a page out again without today's settings.
struct FormShape {
  // The print a box is made for, in tenths of a millimetre.
  std::int32_t printWidth = 250;
  std::int32_t printHeight = 350;
  // The side, in modules, of the largest box code of the form: each box
  // keeps room for it.
  std::int32_t codeModules = 21;
  friend bool operator==(const FormShape&, const FormShape&) = default;
};

// The figures of form version 1, in millimetres. Every threshold of the
// layout is here; the reader takes its tolerances from the same place.
namespace form_geometry {

inline constexpr double kPageWidth = 210;
inline constexpr double kPageHeight = 297;
// Registration marks: an L in each corner, its arms along the page's edges,
// the outer corner kMarkInset from both edges. The bottom-right one also
// has a filled square in its bend, so a page turned by a quarter or a half
// is told from one that is not, even with a mark lost.
inline constexpr double kMarkInset = 8;
inline constexpr double kMarkArm = 10;
inline constexpr double kMarkLine = 1.5;
inline constexpr double kKeySide = 4;
inline constexpr double kKeyGap = 1.5;  // from the arms' inner edges to the square
// A code's module: 2.95 px at 150 dpi, 2.66 px on a page printed at 90 %.
inline constexpr double kModule = 0.5;
// The quiet zone QR codes ask for, on every side.
inline constexpr std::int32_t kQuietModules = 4;
// The page code keeps room for a version-2 QR code (its payload is at most
// 36 characters; version 2 at correction M holds 38).
inline constexpr std::int32_t kPageCodeModules = 25;
// Between the page code's cell and the top-right mark.
inline constexpr double kPageCodeToMark = 4;
// The header's two lines, from the top-left mark to the page code.
inline constexpr double kHeaderLeft = 22;
inline constexpr double kHeaderTop = 9;
inline constexpr double kHeaderLine = 7;
inline constexpr double kSubheaderLine = 6;
// The area the boxes are laid out in: between the page code's cell and the
// bottom marks (2 mm clear of them), as wide as the marks are apart.
inline constexpr double kGridTop = 25;
inline constexpr double kGridBottom = kPageHeight - kMarkInset - kMarkArm - 2;
inline constexpr double kGridLeft = kMarkInset;
inline constexpr double kGridRight = kPageWidth - kMarkInset;
// A print glued up to kOffPlace off its place and turned up to
// kTurnDegrees still lies kClearance inside the frame's line.
inline constexpr double kOffPlace = 3;
inline constexpr double kTurnDegrees = 5;
inline constexpr double kClearance = 1;
// The inside of a box is rounded up to whole steps.
inline constexpr double kBoxStep = 0.5;
inline constexpr double kFrameLine = 0.5;
inline constexpr double kColumnGap = 2;
// The text lines under a box, left of its code's cell.
inline constexpr double kTextTop = 1;
inline constexpr double kTextLine = 5;
inline constexpr double kTextGap = 0.5;
// Prints smaller or larger than these are no print a box is made for.
inline constexpr std::int32_t kLeastPrintSide = 100;  // tenths of a millimetre
inline constexpr std::int32_t kGreatestPrintSide = 900;
// The largest QR code a box keeps room for (version 10).
inline constexpr std::int32_t kGreatestCodeModules = 57;

}  // namespace form_geometry

// One registration mark: its two arms and, for the bottom-right one, the
// square in its bend.
struct FormMark {
  MmRect across;  // the arm along the top or bottom edge
  MmRect down;    // the arm along the left or right edge
  std::optional<MmRect> key;
  friend bool operator==(const FormMark&, const FormMark&) = default;
};

// One student's box and what is printed under it.
struct FormBox {
  MmRect frame;   // the outer edge of the frame's line
  MmRect inside;  // within the line: the tint the print is glued on
  MmRect print;   // the print's place, centred inside
  MmRect numberLine;
  MmRect nameLine;
  MmRect codeCell;  // the code with its quiet zone, at the frame's bottom right
  MmRect code;      // room for a code of codeModules; a smaller one is centred in it
  friend bool operator==(const FormBox&, const FormBox&) = default;
};

// How the boxes of a shape lie: columns by rows, each cell a box and the
// label under it, the columns kColumnGap apart and centred on the page, the
// rows from kGridTop down with nothing between them (the codes' quiet zones
// keep the rows apart).
struct FormGrid {
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  double cellWidth = 0;
  double cellHeight = 0;
  double left = 0;
  double insideWidth = 0;
  double insideHeight = 0;
  std::int32_t PerPage() const { return columns * rows; }
  friend bool operator==(const FormGrid&, const FormGrid&) = default;
};

struct FormPage {
  // Top-left, top-right, bottom-left, bottom-right.
  std::array<FormMark, 4> marks;
  MmRect pageCodeCell;
  MmRect pageCode;  // room for a code of kPageCodeModules
  MmRect headerLine;
  MmRect subheaderLine;
  // In the students' order: along the rows, row by row.
  std::vector<FormBox> boxes;
};

// The print a box is for: the size the [photo] rules' pixels and dpi imply,
// to the nearest tenth of a millimetre, when both are set and each side
// lies within kLeastPrintSide..kGreatestPrintSide; else the 1-inch print,
// 25 x 35 mm. Turned to stand upright (the longer side down).
FormShape FormShapeFor(const PhotoRules& rules, std::int32_t codeModules);

// The inside of a box for a print of that size: the print turned by
// kTurnDegrees, moved kOffPlace every way, kClearance from the line,
// rounded up to kBoxStep. Millimetres.
double BoxInsideWidth(const FormShape& shape);
double BoxInsideHeight(const FormShape& shape);

// The grid for a shape; at least one box a page for any shape whose sides
// and code lie within the bounds above (FormShapeFor's and
// kGreatestCodeModules).
FormGrid GridFor(const FormShape& shape);

// How many pages `students` boxes take: at least one.
std::int32_t PageCount(std::int32_t students, const FormShape& shape);

// A page holding `boxes` boxes (1..PerPage()).
FormPage PageLayout(const FormShape& shape, std::int32_t boxes);

}  // namespace zubrelt
