#pragma once

// What the label reader's stages hand on: lengths on paper in the sheet's
// pixels, and the line of ink found beside a photo.

#include <algorithm>

namespace zubrelt::labels {

struct Lengths {
  double perMm = 0;
  int Px(double mm) const { return std::max(1, static_cast<int>(mm * perMm + 0.5)); }
};

// A line of ink found in a strip, in the strip's own pixels.
struct Band {
  int top = 0, bottom = 0;  // rows, bottom exclusive
  int left = 0, right = 0;  // columns, right exclusive
  bool tooTall = false;
  bool elsewhere = false;  // it lies clearly nearer another photo than this one
  bool either = false;     // it lies about as near another photo as this one
  bool cut = false;        // it runs on past the strip's side or end, or into the photo
  bool far = false;        // it starts farther from the photo than a label does
  int Height() const { return bottom - top; }
  int Width() const { return right - left; }
};

}  // namespace zubrelt::labels
