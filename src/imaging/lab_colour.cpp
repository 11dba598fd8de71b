/*
 * Converts 8-bit sRGB pixels to L*a*b* and back, and measures colours there. Going in, a channel
 * level becomes linear light through a shared table, a matrix mixes the three into XYZ, and F
 * bends each share of white into L, a and b. RgbOfLab runs the same steps backwards, so the
 * constants, matrices and curve pairs must change together.
 */
#include "imaging/lab_colour.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zubrelt {

namespace {

// The D65 white the sRGB primaries are defined against.
constexpr double kWhiteX = 0.95047;
constexpr double kWhiteY = 1.0;
constexpr double kWhiteZ = 1.08883;
// Below this share of white, L*a*b* is linear rather than a cube root.
constexpr double kEpsilon = 216.0 / 24389.0;
// With this slope both branches of F meet at kEpsilon: kKappa * kEpsilon is 8, and (8 + 16) / 116
// = 6/29, its cube root.
constexpr double kKappa = 24389.0 / 27.0;

double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Encoded(double linear) {
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// Every pixel of a backdrop is converted: one table of the 256 levels'
// linear light instead of a power a channel.
struct LinearLevels {
  std::array<double, 256> level{};
  LinearLevels() {
    for (std::size_t i = 0; i < level.size(); ++i) level[i] = Linear(static_cast<double>(i) / 255);
  }
};

// The table is built once, on the first call; levels outside 0 to 255 read as the nearest end.
double LinearOf(int level) {
  static const LinearLevels table;
  return table.level[static_cast<std::size_t>(std::clamp(level, 0, 255))];
}

double F(double t) { return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16) / 116; }

double FInverse(double f) {
  // The cube passes kEpsilon exactly where F's input did, so this picks the branch F took.
  const double cube = f * f * f;
  return cube > kEpsilon ? cube : (116 * f - 16) / kKappa;
}

}  // namespace

double LabColour::Chroma() const { return std::hypot(a, b); }

double LabColour::HueDegrees() const {
  const double degrees = std::atan2(b, a) * 180 / std::numbers::pi;
  // atan2 gives -180 to 180, so a = 0, b = -1 turns from -90 into 270.
  return degrees < 0 ? degrees + 360 : degrees;
}

// Black has no lightness to divide by and counts as unsaturated.
double LabColour::Saturation() const { return L > 0 ? Chroma() / L : 0; }

LabColour LabOfRgb(int red, int green, int blue) {
  const double r = LinearOf(red);
  const double g = LinearOf(green);
  const double bl = LinearOf(blue);
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * bl) / kWhiteX;
  const double y = (0.2126729 * r + 0.7151522 * g + 0.0721750 * bl) / kWhiteY;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * bl) / kWhiteZ;
  const double fx = F(x);
  const double fy = F(y);
  const double fz = F(z);
  // Equal channels give nearly equal fx, fy and fz, so greys land at a and b close to 0.
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

std::array<int, 3> RgbOfLab(const LabColour& colour) {
  // Undoes L = 116 * fy - 16: L = 50 gives fy = 0.569 and y = 0.184.
  const double fy = (colour.L + 16) / 116;
  const double x = kWhiteX * FInverse(fy + colour.a / 500);
  const double y = kWhiteY * FInverse(fy);
  const double z = kWhiteZ * FInverse(fy - colour.b / 200);
  const double linear[3] = {
      3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
      -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
      0.0556434 * x - 0.2040259 * y + 1.0572252 * z,
  };
  std::array<int, 3> rgb{};
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    // A colour outside sRGB can give linear values below 0 or above 1; each channel is cut
    // separately, so its hue may shift.
    const double encoded = Encoded(std::clamp(linear[i], 0.0, 1.0));
    rgb[i] = static_cast<int>(std::lround(std::clamp(encoded * 255, 0.0, 255.0)));
  }
  return rgb;
}

double DeltaE(const LabColour& one, const LabColour& other) {
  const double dl = one.L - other.L;
  const double da = one.a - other.a;
  const double db = one.b - other.b;
  return std::sqrt(dl * dl + da * da + db * db);
}

}  // namespace zubrelt
