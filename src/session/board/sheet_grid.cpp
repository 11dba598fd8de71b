#include "session/board/sheet_grid.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <set>
#include <utility>

namespace zubrelt {
namespace {

// The span a photo covers across the sheet and down it, from its centre,
// sides and turn, which are known also where its box is not.
struct Span {
  double from = 0, to = 0;
};

Span Across(const FoundPhoto& photo) {
  const double turn = photo.AngleDegrees * std::numbers::pi / 180;
  const double half =
      (std::abs(photo.Width * std::cos(turn)) + std::abs(photo.Height * std::sin(turn))) / 2;
  return {photo.Centre.X - half, photo.Centre.X + half};
}

Span Down(const FoundPhoto& photo) {
  const double turn = photo.AngleDegrees * std::numbers::pi / 180;
  const double half =
      (std::abs(photo.Width * std::sin(turn)) + std::abs(photo.Height * std::cos(turn))) / 2;
  return {photo.Centre.Y - half, photo.Centre.Y + half};
}

// Whether two spans share at least half the shorter one.
bool SharesHalf(Span a, Span b) {
  const double shared = std::min(a.to, b.to) - std::max(a.from, b.from);
  return shared > 0 && shared * 2 >= std::min(a.to - a.from, b.to - b.from);
}

// Each photo's row. Reading order keeps a row's photos together, left to
// right: a photo begins the next row when it lies left of the one before it
// or shares less than half the height with it.
std::vector<int> RowsOf(const std::vector<FoundPhoto>& photos) {
  std::vector<int> rows;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    if (i == 0) {
      rows.push_back(0);
      continue;
    }
    const bool sameRow = SharesHalf(Down(photos[i - 1]), Down(photos[i])) &&
                         photos[i - 1].Centre.X < photos[i].Centre.X;
    rows.push_back(rows.back() + (sameRow ? 0 : 1));
  }
  return rows;
}

// Each photo's column, from the left; the columns' number.
std::pair<std::vector<int>, int> ColumnsOf(const std::vector<FoundPhoto>& photos) {
  std::vector<std::size_t> byLeft(photos.size());
  std::iota(byLeft.begin(), byLeft.end(), std::size_t{0});
  std::stable_sort(byLeft.begin(), byLeft.end(), [&](std::size_t a, std::size_t b) {
    return Across(photos[a]).from < Across(photos[b]).from;
  });
  std::vector<int> columns(photos.size(), 0);
  int count = 0;
  std::size_t head = 0;
  for (std::size_t k = 0; k < byLeft.size(); ++k) {
    if (k == 0 || !SharesHalf(Across(photos[head]), Across(photos[byLeft[k]]))) {
      head = byLeft[k];
      ++count;
    }
    columns[byLeft[k]] = count - 1;
  }
  return {columns, count};
}

}  // namespace

SheetGrid GridOf(const std::vector<FoundPhoto>& photos) {
  SheetGrid grid;
  if (photos.empty()) return grid;
  const std::vector<int> rows = RowsOf(photos);
  auto [columns, count] = ColumnsOf(photos);
  grid.rows = rows.back() + 1;
  grid.columns = count;
  std::set<std::pair<int, int>> taken;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    grid.places.push_back({rows[i], columns[i]});
    if (!taken.insert({rows[i], columns[i]}).second) {
      grid.places.clear();
      break;
    }
  }
  if (!grid.places.empty()) return grid;
  // No columns: each row from the left.
  grid.columns = 0;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const int column = i > 0 && rows[i] == rows[i - 1] ? grid.places.back().column + 1 : 0;
    grid.places.push_back({rows[i], column});
    grid.columns = std::max(grid.columns, column + 1);
  }
  return grid;
}

}  // namespace zubrelt
