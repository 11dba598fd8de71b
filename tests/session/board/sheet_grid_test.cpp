/*
 * Checks GridOf, which turns the positions of found photos into a number of rows and columns and
 * one place per photo. A table of small sheets is built from plain numbers and compared whole,
 * covering gaps, turns, offsets and the empty sheet. A larger uneven sheet then goes through
 * PutInReadingOrder first, so the two functions are also tested together.
 */
#include "session/board/sheet_grid.h"

#include <vector>

#include <gtest/gtest.h>

#include "imaging/found_photo.h"
#include "support/photo_sheet.h"

// The grid the board lays its tiles out in, from where the photos lie on the
// sheet: the sheet's columns, with its empty places, whatever the photos'
// small turns and offsets; and, where the photos keep no columns, each row
// from the left.

namespace zubrelt::test {
namespace {

// x and y are the centre of the print. The angle comes before the size, so a row that changes only
// the width still has to write the angle, as {100, 100, 0, 300} does.
struct Print {
  double x = 0, y = 0;
  double angle = 0;
  double width = 150, height = 207;
};

// places runs parallel to prints, and each place is row first, then column, both counted from 0.
struct GridCase {
  const char* what = "";
  std::vector<Print> prints = {};  // in reading order
  int rows = 0, columns = 0;
  std::vector<GridPlace> places = {};
};

// In the offset case the lower row is moved by 75, half of 150: 175 is 75 away from the column at
// 100 and 125 from the one at 300, so it stays in column 0. In the case without columns the middle
// narrow print, at 250, is equally far from 100 and 400. The rows are then counted separately, so
// x 400 is column 1 above and column 2 below.
const GridCase kGrids[] = {
    {.what = "one row of three",
     .prints = {{100, 100}, {300, 100}, {500, 100}},
     .rows = 1,
     .columns = 3,
     .places = {{0, 0}, {0, 1}, {0, 2}}},
    {.what = "four columns, the last row short",
     .prints = {{100, 100}, {300, 100}, {500, 100}, {700, 100}, {100, 400}, {300, 400}},
     .rows = 2,
     .columns = 4,
     .places = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}}},
    {.what = "a place the sheet leaves empty stays empty",
     .prints = {{100, 100}, {300, 100}, {500, 100}, {100, 400}, {500, 400}},
     .rows = 2,
     .columns = 3,
     .places = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}}},
    {.what = "a row that begins in the second column",
     .prints = {{100, 100}, {300, 100}, {300, 400}},
     .rows = 2,
     .columns = 2,
     .places = {{0, 0}, {0, 1}, {1, 1}}},
    {.what = "laid by hand: turned, a little off the grid",
     .prints = {{103, 96, 1.5},
                {296, 108, -2},
                {512, 101, 3},
                {91, 412, -1},
                {318, 395, 0.5},
                {497, 420, 2}},
     .rows = 2,
     .columns = 3,
     .places = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}},
    {.what = "rows offset by half a print keep their columns",
     .prints = {{100, 100}, {300, 100}, {175, 400}, {375, 400}},
     .rows = 2,
     .columns = 2,
     .places = {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
    {.what = "no columns: a narrow print between two wide ones, each row from the left",
     .prints = {{100, 100, 0, 300},
                {400, 100, 0, 300},
                {100, 400, 0, 100},
                {250, 400, 0, 100},
                {400, 400, 0, 100}},
     .rows = 2,
     .columns = 3,
     .places = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}}},
    {.what = "one print", .prints = {{100, 100}}, .rows = 1, .columns = 1, .places = {{0, 0}}},
    {.what = "none", .prints = {}, .rows = 0, .columns = 0, .places = {}},
};

TEST(SheetGridTest, TheTilesTakeThePlacesTheSheetGivesItsPhotos) {
  for (const GridCase& c : kGrids) {
    SCOPED_TRACE(c.what);
    std::vector<FoundPhoto> photos;
    // Tilted takes the angle last, unlike the order of the fields in Print.
    for (const Print& p : c.prints) photos.push_back(Tilted(p.x, p.y, p.width, p.height, p.angle));
    const SheetGrid grid = GridOf(photos);
    EXPECT_EQ(grid.rows, c.rows);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_EQ(grid.places, c.places);
  }
}

TEST(SheetGridTest, ASheetInReadingOrderGivesEveryPhotoAPlaceOfItsOwn) {
  // An A4 sheet of twenty at 300 dpi, laid unevenly.
  std::vector<FoundPhoto> photos;
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 4; ++column) {
      // Gives -14, -7, 0, 7 or 14. The first photo gets -14 and lies at (386, 434), turned -1.4;
      // the first of the next row gets +14 and lies at (414, 1046), so one column spreads over 28
      // pixels.
      const double wobble = ((row * 4 + column) % 5 - 2) * 7.0;
      photos.push_back(
          Tilted(400 + column * 560 + wobble, 420 + row * 640 - wobble, 295, 413, wobble / 10));
    }
  }
  // In the first row the centres rise from y 434 to 413 towards the right, so ordering by height
  // alone would put the fourth photo first.
  PutInReadingOrder(photos);
  const SheetGrid grid = GridOf(photos);
  EXPECT_EQ(grid.rows, 5);
  EXPECT_EQ(grid.columns, 4);
  for (std::size_t i = 0; i < photos.size(); ++i) {
    // With four columns, photo 6 belongs in row 1, column 2.
    EXPECT_EQ(grid.places[i], (GridPlace{static_cast<int>(i) / 4, static_cast<int>(i) % 4})) << i;
  }
}

}  // namespace
}  // namespace zubrelt::test
