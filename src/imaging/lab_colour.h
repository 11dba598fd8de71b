#pragma once

#include <array>

namespace zubrelt {

// A colour in CIE L*a*b* (D65 white, the sRGB primaries): a space in which
// equal distances look about equally different, and in which light that falls
// off across a backdrop moves its lightness and chroma together while its hue
// stays, so a backdrop's colour can be named from it under uneven light.
struct LabColour {
  double L = 0;  // 0 (black) to 100 (white)
  double a = 0;  // green (-) to red (+)
  double b = 0;  // blue (-) to yellow (+)

  // The distance from the grey of the same lightness.
  double Chroma() const;
  // The hue angle in degrees, 0 to 360: red about 40, yellow 100, green
  // 140, blue 260.
  double HueDegrees() const;
  // Chroma over lightness: what stays of a colour when its light dims.
  double Saturation() const;
};

// An sRGB pixel's colour.
LabColour LabOfRgb(int red, int green, int blue);

// The sRGB pixel nearest a colour, each channel rounded and held to 0..255.
std::array<int, 3> RgbOfLab(const LabColour& colour);

// CIE 1976 colour difference: the straight distance in L*a*b*.
double DeltaE(const LabColour& one, const LabColour& other);

}  // namespace zubrelt
