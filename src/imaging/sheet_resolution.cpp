#include "imaging/sheet_resolution.h"

#include <algorithm>
#include <cmath>

namespace zubrelt {

namespace {

constexpr double kMetresPerInch = 0.0254;
constexpr double kLowestDpi = 100;
constexpr double kHighestDpi = 1200;
constexpr double kUsualDpi = 300;

struct Page {
  double longerInches;
  double shorterInches;
};
constexpr Page kA4{297 / 25.4, 210 / 25.4};
constexpr Page kLetter{11, 8.5};

// How far a scan's proportions may stray from the page's: a scanner rounds
// each side to whole pixels and may lose a row or two.
constexpr double kProportionTolerance = 0.01;

// Read strictly: a fresh QImage carries Qt's default of 3780 pixels per
// metre (96 dpi) with a screen, or 3937 (99.9998 dpi) without one, and a
// picture whose file gave none keeps that default. Both fall just below.
bool Plausible(double dpi) { return dpi >= kLowestDpi && dpi <= kHighestDpi; }

}  // namespace

double SheetDpi(int width, int height, int dotsPerMetre) {
  const double own = dotsPerMetre * kMetresPerInch;
  if (Plausible(own)) return own;
  const double longer = std::max(width, height), shorter = std::min(width, height);
  if (shorter >= 1) {
    for (const Page& page : {kA4, kLetter}) {
      const double proportion = longer / shorter;
      const double pageProportion = page.longerInches / page.shorterInches;
      const double dpi = longer / page.longerInches;
      if (std::abs(proportion / pageProportion - 1) <= kProportionTolerance && Plausible(dpi)) {
        return dpi;
      }
    }
  }
  return kUsualDpi;
}

}  // namespace zubrelt
