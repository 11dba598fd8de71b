/*
 * Works out the grid that photos of one size lie on and fits prints at its empty places. The
 * agreed size comes first, then the row and column centres, then a fit at each place that no photo
 * of that size takes, and last a merge of fitted prints with the photos. Sizes are compared by
 * share throughout, with a different tolerance for each stage. The search maps are only read, and
 * without a grid the photos come back unchanged.
 */
#include "modules/photo_finder/grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "modules/photo_finder/candidates.h"
#include "modules/photo_finder/edges.h"
#include "modules/photo_finder/grey_sampler.h"
#include "modules/photo_finder/subjects.h"

namespace zubrelt::finder {
namespace {

// Takes a copy because nth_element reorders it. The list must not be empty; for an even count the
// upper middle value is returned, so 1, 2, 3, 4 gives 3.
double Median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The tolerance is a share of the size passed in, so the order matters: at 0.1, a frame 90 wide
// matches 100, but one 100 wide does not match 90. Width and height are not swapped, so a print
// lying on its side does not match.
bool OfSize(const Frame& f, double width, double height, double share) {
  return std::abs(f.reach[1] + f.reach[3] - width) <= width * share &&
         std::abs(f.reach[0] + f.reach[2] - height) <= height * share;
}

// The centres grouped into lines: a centre within sameLine of a print's
// size from the line's mean so far joins it.
std::vector<double> GroupedLines(std::vector<double> centres, double size,
                                 const FinderParameters& p) {
  // The single pass below compares a centre with the latest line only, which works only on sorted
  // centres.
  std::sort(centres.begin(), centres.end());
  std::vector<double> lines;
  std::vector<int> members;
  for (const double c : centres) {
    // Until the last loop, lines holds sums, hence the division. With size 100 and sameLine 0.1,
    // centres 50 and 56 join with mean 53, and 64 starts a new line since it is 11 away.
    if (!lines.empty() && c - lines.back() / members.back() < size * p.sameLine) {
      lines.back() += c;
      ++members.back();
    } else {
      lines.push_back(c);
      members.push_back(1);
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i] /= members[i];
  return lines;
}

// The print at a predicted place of the grid: each side moved onto the
// edge its whole length shows, averaged, which a print a level off the
// paper still shows; a side that shows none is set by the grid's size
// from the opposite one. Nothing when too few sides show an edge, the
// frame is not the grid's size, or no subject lies in it.
std::optional<Candidate> FitSlot(const SearchMaps& maps, const Grid& grid, double cx, double cy,
                                 const FinderParameters& p) {
  const GreySampler grey(maps.full);
  Frame f;
  f.cx = cx;
  f.cy = cy;
  f.reach = {grid.height / 2, grid.width / 2, grid.height / 2, grid.width / 2};
  std::array<bool, 4> seen = {};
  // Each side is rebuilt from the frame as moved so far, so a later pass measures over spans its
  // neighbours have corrected. Only the last pass decides which sides count as seen.
  for (int pass = 0; pass < p.sidePasses; ++pass) {
    for (int k = 0; k < 4; ++k) {
      const Side side = SideOf(f, k);
      const SideProfile profile = Profile(grey, side, side.length * p.sideProfileSpan.from,
                                          side.length * p.sideProfileSpan.to, p);
      const auto edge = EdgeOffset(profile, p.slotEdge, PaperNear(maps.paper, side, p), p);
      // An offset too near the search limit does not count as an edge, and the side stays where it
      // was.
      seen[static_cast<std::size_t>(k)] = edge && std::abs(*edge) < p.edgeSearch - p.slotEdgeMargin;
      if (seen[static_cast<std::size_t>(k)]) f.reach[static_cast<std::size_t>(k)] -= *edge;
    }
  }
  const int sides = static_cast<int>(std::count(seen.begin(), seen.end(), true));
  if (sides < p.slotSides) return std::nullopt;
  // Index k pairs top with bottom, then right with left. With a grid height of 100 and only the
  // top seen, at reach 52, the bottom is set to 48.
  for (std::size_t k = 0; k < 2; ++k) {
    const double size = k == 0 ? grid.height : grid.width;
    if (seen[k] && !seen[k + 2]) f.reach[k + 2] = size - f.reach[k];
    if (!seen[k] && seen[k + 2]) f.reach[k] = size - f.reach[k + 2];
  }
  // A pair completed from one seen side has the grid's size by construction, so this chiefly tests
  // pairs where both sides were measured.
  if (!OfSize(f, grid.width, grid.height, p.slotSize)) return std::nullopt;
  if (BroadInkShare(maps.broadInk, f, p) < p.refinedBroadInk) return std::nullopt;
  if (RunsOnBeyondASide(maps.broadInk, f, p)) return std::nullopt;
  return Candidate{.frame = f,
                   .straightness = 0,
                   .box = ToFound(f, maps.full.cols, maps.full.rows).Box,
                   .certainty = Certainty::Uncertain};
}

// The prints fitted at every place of the grid that no photo of its size
// takes.
std::vector<Candidate> FittedSlots(const SearchMaps& maps, const Grid& grid,
                                   const std::vector<Candidate>& photos,
                                   const FinderParameters& p) {
  std::vector<Candidate> fitted;
  for (const double y : grid.ys) {
    for (const double x : grid.xs) {
      const PixelRect place{static_cast<std::int32_t>(x - grid.width / 2),
                            static_cast<std::int32_t>(y - grid.height / 2),
                            static_cast<std::int32_t>(x + grid.width / 2),
                            static_cast<std::int32_t>(y + grid.height / 2)};
      bool taken = false;
      for (const Candidate& c : photos) {
        // Size and overlap must both hold. A photo of another size does not take the place, so a
        // print is still tried under it and WithGridSlots can choose between them.
        taken = taken || (OfSize(c.frame, grid.width, grid.height, p.offGrid) &&
                          MoreThan(Overlap(place, c.box), Area(place), p.placeTaken));
      }
      if (taken) continue;
      if (auto print = FitSlot(maps, grid, x, y, p)) fitted.push_back(*print);
    }
  }
  return fitted;
}

}  // namespace

std::vector<double> GridLines(std::vector<double> centres, double size, double limit,
                              const FinderParameters& p) {
  const std::vector<double> lines = GroupedLines(std::move(centres), size, p);
  // One line gives no pitch, so it is returned without filling or extending.
  if (lines.size() < 2) return lines;
  double pitch = lines[1] - lines[0];
  // The smallest step is taken as the pitch, since a larger one may span missing prints.
  for (std::size_t i = 1; i < lines.size(); ++i) pitch = std::min(pitch, lines[i] - lines[i - 1]);
  if (pitch < size) return {};
  std::vector<double> filled = {lines[0]};
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const double step = lines[i] - lines[i - 1];
    const int steps = static_cast<int>(std::lround(step / pitch));
    if (steps > 1 && std::abs(step - steps * pitch) < size * p.sameLine) {
      for (int k = 1; k < steps; ++k) filled.push_back(lines[i - 1] + step * k / steps);
    }
    filled.push_back(lines[i]);
  }
  // Each added line becomes the new end that the next is measured from. With size 100,
  // gridSheetMargin 0.5 and limit 700, centres must lie from 50 to 650: after 460 comes 580, but
  // 700 is refused.
  const double least = size * p.gridSheetMargin, most = limit - size * p.gridSheetMargin;
  for (int k = 1; k <= p.gridReach && filled.front() - pitch >= least; ++k) {
    filled.insert(filled.begin(), filled.front() - pitch);
  }
  for (int k = 1; k <= p.gridReach && filled.back() + pitch <= most; ++k) {
    filled.push_back(filled.back() + pitch);
  }
  return filled;
}

std::optional<Grid> GridOf(const std::vector<Candidate>& photos, int sheetWidth, int sheetHeight,
                           const FinderParameters& p) {
  std::size_t most = 0;
  const Candidate* model = nullptr;
  for (const Candidate& c : photos) {
    const double w = c.frame.Width(), h = c.frame.Height();
    // Each photo is tried as the model and counts itself. On a tie the earlier photo stays,
    // because only a larger count replaces it.
    const auto agree = static_cast<std::size_t>(
        std::count_if(photos.begin(), photos.end(),
                      [&](const Candidate& o) { return OfSize(o.frame, w, h, p.sameSize); }));
    if (agree > most) {
      most = agree;
      model = &c;
    }
  }
  // With no photos the model is still null, so leastGridPrints must be at least 1 for this return
  // to come before the model is read.
  if (most < static_cast<std::size_t>(p.leastGridPrints)) return std::nullopt;
  const double width = model->frame.Width(), height = model->frame.Height();
  std::vector<double> xs, ys, ws, hs;
  for (const Candidate& c : photos) {
    if (!OfSize(c.frame, width, height, p.sameSize)) continue;
    // The box gives the middle of the photo; the frame's own centre can lie off it when opposite
    // reaches differ.
    xs.push_back((c.box.Left + c.box.Right) / 2.0);
    ys.push_back((c.box.Top + c.box.Bottom) / 2.0);
    ws.push_back(c.frame.Width());
    hs.push_back(c.frame.Height());
  }
  Grid grid;
  // The model matches itself, so these lists hold at least one value, as Median needs.
  grid.width = Median(ws);
  grid.height = Median(hs);
  grid.xs = GridLines(xs, grid.width, sheetWidth, p);
  grid.ys = GridLines(ys, grid.height, sheetHeight, p);
  if (grid.xs.empty() || grid.ys.empty()) return std::nullopt;
  return grid;
}

std::vector<Candidate> WithGridSlots(const SearchMaps& maps, std::vector<Candidate> photos,
                                     const FinderParameters& p) {
  const std::optional<Grid> grid = GridOf(photos, maps.full.cols, maps.full.rows, p);
  if (!grid) return photos;
  const std::vector<Candidate> fitted = FittedSlots(maps, *grid, photos, p);
  std::vector<Candidate> kept;
  for (Candidate& c : photos) {
    // This must be the same tolerance as in FittedSlots, so that a photo able to take a place
    // there is also kept here.
    if (OfSize(c.frame, grid->width, grid->height, p.offGrid)) {
      kept.push_back(c);
      continue;
    }
    bool replaced = false;
    // Any overlap at all is enough for a fitted print to displace a photo of the wrong size.
    for (const Candidate& f : fitted) replaced = replaced || Overlap(f.box, c.box) > 0;
    c.certainty = Certainty::Uncertain;
    if (!replaced) kept.push_back(c);
  }
  // The count is fixed before prints are added, so each is tested against the photos kept and not
  // against other fitted prints.
  const std::size_t found = kept.size();
  for (const Candidate& f : fitted) {
    bool clash = false;
    for (std::size_t i = 0; i < found; ++i) clash = clash || Overlap(f.box, kept[i].box) > 0;
    if (!clash) kept.push_back(f);
  }
  return kept;
}

}  // namespace zubrelt::finder
