#pragma once

#include <optional>

#include <QSize>

#include "platform/pixel_rect.h"
#include "session/rules/photo_rules.h"

namespace zubrelt {

// The cut moved and sized from the keyboard, one step at a time. Neither
// takes the cut further off the sheet than it already lies: a step towards an
// edge stops there, and a step that cannot be taken leaves the cut as it is.

// Sheet pixels a resize step adds to (or takes from) the longer side.
inline constexpr int kResizeStep = 8;

PixelRect NudgedCut(const PixelRect& cut, int dx, int dy, QSize sheet);

enum class CutResize { Grow, Shrink };

// Around the cut's centre. With a ratio, the longer side (the width when the
// cut is wider than high, else the height) changes by kResizeStep and the
// shorter one follows the ratio, cut down to whole pixels; without one, both
// sides change by kResizeStep.
PixelRect ResizedCut(const PixelRect& cut, CutResize how, std::optional<LockRatio> ratio,
                     QSize sheet);

}  // namespace zubrelt
