#pragma once

#include <QSize>

#include "session/cut/sheet_mapping.h"

namespace zubrelt {

// The box the sheet is shown in: its outer size, border included, which must
// be the one the session's fit-view mapping assumes, and its client area,
// which the fitted sheet is drawn into.
inline constexpr QSize kSheetBoxOuterSize = kMappedBoxSize;
inline constexpr QSize kSheetFitArea = kFitViewArea;

}  // namespace zubrelt
