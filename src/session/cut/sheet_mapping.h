#pragma once

#include <cstdint>

#include <QPoint>
#include <QSize>

namespace zubrelt {

// Sheet pixels per view pixel in fit view. Worked out once at start-up from
// the box's outer size and never again, so the mapping assumes a slightly
// larger box than the fitted picture is drawn in, which puts picked positions
// about 1 % nearer the sheet's top-left corner: the records application's
// saved rectangles were made that way.
struct SheetMapping {
  double scaleX = 0;
  double scaleY = 0;
};

struct StartGeometry {
  SheetMapping mapping;
  // The sheet fits the box: start-up shows it at actual size whatever the
  // settings say (without writing that back).
  bool fitsBox = false;
};

// The start-up geometry from the sheet's size and the box's outer size.
// Throws Error("无效的浮点值指针操作") for a sheet without pixels, as the
// division 0/0 did.
StartGeometry StartGeometryFor(std::int32_t sheetWidth, std::int32_t sheetHeight,
                               std::int32_t boxOuterWidth, std::int32_t boxOuterHeight);

// A view position to sheet pixels, not clipped: 1:1 at actual size, else the
// exact product with the factor cut toward zero.
QPoint ViewToSheet(const SheetMapping& mapping, bool actualSizeView, std::int32_t x,
                   std::int32_t y);

// Compatibility: the box whose outer size the fit-view mapping assumes, border
// included. The records application's saved rectangles were picked through
// this mapping, so it stays however the window is laid out; the window sizes
// its sheet box to match, and a sheet no larger than it starts at actual size.
inline constexpr QSize kMappedBoxSize(372, 465);
// The box's client area, inside its 2-pixel border: the fitted sheet's area.
inline constexpr QSize kFitViewArea(368, 461);

// How the clerk views the sheet now: the start-up mapping and the view mode.
struct SheetViewport {
  SheetMapping mapping;
  bool actualSize = false;

  QPoint ToSheet(QPoint view) const { return ViewToSheet(mapping, actualSize, view.x(), view.y()); }
  // The frame is drawn 1 sheet pixel wide at actual size and 3 in fit view.
  int FramePenWidth() const { return actualSize ? 1 : 3; }
};

}  // namespace zubrelt
