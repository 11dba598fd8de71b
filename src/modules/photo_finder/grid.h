#pragma once

#include <optional>
#include <vector>

#include "modules/photo_finder/candidate.h"
#include "modules/photo_finder/finder_parameters.h"

// The finder's last stage: prints of one size laid in rows and columns, as a
// sheet of ID prints is cut from, fitted at the places of the grid where no
// photo was found, a level off the paper as they may be.

namespace zubrelt::finder {

// The rows or columns a grid's prints lie on, from their centres along one
// axis: the centres grouped, the steps between groups filled where a whole
// number of pitches is missing, and up to gridReach pitches added either
// end while a print there would lie on the sheet (0 to `limit`). Nothing
// when two groups stand closer than a print is long (`size`): no grid then.
std::vector<double> GridLines(std::vector<double> centres, double size, double limit,
                              const FinderParameters& p);

// Their common size and the centres of their rows and columns.
struct Grid {
  double width = 0, height = 0;
  std::vector<double> xs, ys;
};

// The grid of the photos that share one size: the size most of them agree
// on, sure or framed around their subject, since a sure photo may have taken
// in a strip of its neighbour or lost its top. Nothing when too few agree.
std::optional<Grid> GridOf(const std::vector<Candidate>& photos, int sheetWidth, int sheetHeight,
                           const FinderParameters& p);

// The photos with the prints the grid predicts where no photo of the grid's
// size was found, each uncertain. A photo on the grid that is not its size
// straddles two prints or holds a part of one: it gives way to the prints
// fitted where it lies, and what of it is left is uncertain. No predicted
// print touches a photo kept.
std::vector<Candidate> WithGridSlots(const SearchMaps& maps, std::vector<Candidate> photos,
                                     const FinderParameters& p);

}  // namespace zubrelt::finder
