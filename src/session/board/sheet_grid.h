#pragma once

#include <vector>

#include "imaging/found_photo.h"

namespace zubrelt {

// A photo's place in the grid its sheet lays the photos out in.
struct GridPlace {
  int row = 0;
  int column = 0;
  friend bool operator==(const GridPlace&, const GridPlace&) = default;
};

// The rows and columns the photos of a sheet lie in, so the board can lay
// them out as the sheet has them and "第 n 张" is where the clerk looks.
struct SheetGrid {
  int rows = 0;
  int columns = 0;
  std::vector<GridPlace> places;  // one for each photo, in their order
};

// The grid of photos in reading order (see PutInReadingOrder): rows as
// reading order takes them; columns where the photos line up from row to
// row, a photo joining a column when it shares at least half the narrower
// width with the column's leftmost photo, so a place the sheet
// leaves empty stays empty. When two photos of one row would share a
// column, the photos do not lie in columns: each row is then laid out from
// the left, as many columns as the longest row.
SheetGrid GridOf(const std::vector<FoundPhoto>& photos);

}  // namespace zubrelt
