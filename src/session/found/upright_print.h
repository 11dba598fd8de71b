#pragma once

#include <functional>
#include <optional>

#include "imaging/contracts/head_measure.h"
#include "imaging/found_photo.h"

// A print glued into a box of the class form lies whichever way up the hand
// that glued it held it; the box says where it is, not which side is its
// top. The face tells: a face is found only the right way up.

namespace zubrelt {

// The same print with its top taken to be the side `quarterTurns` clockwise
// from the top it has now: its corners named afresh, its sides swapped for
// an odd turn, its turn from the sheet's axes grown by 90 degrees a step.
FoundPhoto PrintTurnedBy(const FoundPhoto& print, int quarterTurns);

struct UprightPrint {
  FoundPhoto print;
  std::optional<HeadMeasure> head;  // as `measure` saw it the way up chosen
  int quarterTurns = 0;             // from the print as found, clockwise
};

// The way up a face is seen: as it lies when a face is seen so, or when no
// face is seen any way (nothing tells then, and the box's way up stands);
// else the one other way up (upside down, or turned a quarter to stand
// portrait) in which exactly one face is seen. Seen in several ways, or
// several faces, the print stays as it lies: no way up is chosen on a
// guess. `measure` sees the print cut as a found photo is (nothing when it
// leaves no cut); what it throws goes through.
UprightPrint UprightByFace(
    const FoundPhoto& print,
    const std::function<std::optional<HeadMeasure>(const FoundPhoto&)>& measure);

}  // namespace zubrelt
