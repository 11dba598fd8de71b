#pragma once

// Lengths on paper and the pixels they take on a scan, for every module that
// measures a sheet: the finder and the label reader know their sizes in
// millimetres, whatever the sheet was scanned at.

namespace zubrelt {

inline constexpr double kMillimetresPerInch = 25.4;

// A scan's pixels to a millimetre at `dpi`.
constexpr double PixelsPerMillimetre(double dpi) { return dpi / kMillimetresPerInch; }

// A length on paper as whole pixels at `dpi`, rounded to the nearest.
constexpr int WholePixels(double millimetres, double dpi) {
  return static_cast<int>(millimetres * dpi / kMillimetresPerInch + 0.5);
}

}  // namespace zubrelt
