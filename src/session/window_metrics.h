#pragma once

#include <QSize>

namespace zubrelt {

// The box the sheet is shown in: its outer size, border included, which the
// start-up mapping assumes for the whole sheet in fit view, and its client
// area, which the fitted sheet is drawn into.
inline constexpr QSize kSheetBoxOuterSize(372, 465);
inline constexpr QSize kSheetFitArea(368, 461);

}  // namespace zubrelt
