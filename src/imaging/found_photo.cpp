#include "imaging/found_photo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

namespace zubrelt {

namespace {

constexpr double kPi = std::numbers::pi;

}  // namespace

namespace {

// The widest whole-pixel span of `length` pixels inside [low, high], as near
// the middle as whole pixels allow; nothing when it does not fit.
std::optional<std::int32_t> PlaceSpan(double low, double high, std::int64_t length) {
  constexpr double kSlack = 1e-9;
  const auto first = static_cast<std::int64_t>(std::ceil(low - kSlack));
  const auto last = static_cast<std::int64_t>(std::floor(high + kSlack)) - length;
  if (length < 1 || last < first) return std::nullopt;
  const auto centred = static_cast<std::int64_t>(std::lround((low + high - double(length)) / 2));
  return static_cast<std::int32_t>(std::clamp(centred, first, last));
}

}  // namespace

PixelRect LargestInnerRect(const FoundPhoto& photo, int sheetWidth, int sheetHeight, int ratioWidth,
                           int ratioHeight) {
  const double turn = photo.AngleDegrees * kPi / 180;
  const double c = std::abs(std::cos(turn)), s = std::abs(std::sin(turn));
  const double a = photo.Width / 2, b = photo.Height / 2;
  if (!(a > 0) || !(b > 0)) return {};
  // A centred axis-aligned rectangle of half sides (x, y) lies inside the
  // photo when its corners do: x c + y s <= a and x s + y c <= b. The best
  // is where the two bounds cross, or where one bound alone allows most.
  double x = 0, y = 0;
  const auto consider = [&](double cx, double cy) {
    if (cx < 0 || cy < 0 || cx * c + cy * s > a * (1 + 1e-12) ||
        cx * s + cy * c > b * (1 + 1e-12)) {
      return;
    }
    if (cx * cy > x * y) {
      x = cx;
      y = cy;
    }
  };
  const bool ratio = ratioWidth > 0 && ratioHeight > 0;
  if (ratio) {
    const double r = double(ratioWidth) / ratioHeight;
    y = std::min(a / (r * c + s), b / (r * s + c));
    x = r * y;
  } else {
    const double det = c * c - s * s;
    if (std::abs(det) > 1e-12) consider((a * c - b * s) / det, (b * c - a * s) / det);
    if (s > 1e-12) {
      consider(a / (2 * c), a / (2 * s));
      consider(b / (2 * s), b / (2 * c));
    } else {
      consider(a, b);
    }
  }
  // The sheet cuts a photo that runs off it.
  const double left = std::max(photo.Centre.X - x, 0.0);
  const double right = std::min(photo.Centre.X + x, double(sheetWidth));
  const double top = std::max(photo.Centre.Y - y, 0.0);
  const double bottom = std::min(photo.Centre.Y + y, double(sheetHeight));
  if (right <= left || bottom <= top) return {};
  constexpr double kSlack = 1e-9;
  const auto l = static_cast<std::int32_t>(std::ceil(left - kSlack));
  const auto r = static_cast<std::int32_t>(std::floor(right + kSlack));
  const auto t = static_cast<std::int32_t>(std::ceil(top - kSlack));
  const auto bt = static_cast<std::int32_t>(std::floor(bottom + kSlack));
  if (r <= l || bt <= t) return {};
  if (!ratio) return {l, t, r, bt};
  // The tallest whole-pixel rectangle of the ratio (its width rounded down)
  // that fits, placed as near the middle as whole pixels allow.
  for (std::int64_t height =
           std::min<std::int64_t>(bt - t, std::int64_t{r - l} * ratioHeight / ratioWidth);
       height > 0; --height) {
    const std::int64_t width = height * ratioWidth / ratioHeight;
    const auto across = PlaceSpan(left, right, width);
    const auto down = PlaceSpan(top, bottom, height);
    if (across && down) {
      return {*across, *down, static_cast<std::int32_t>(*across + width),
              static_cast<std::int32_t>(*down + height)};
    }
  }
  return {};
}

void PutInReadingOrder(std::vector<FoundPhoto>& photos) {
  std::stable_sort(photos.begin(), photos.end(),
                   [](const FoundPhoto& a, const FoundPhoto& b) { return a.Box.Top < b.Box.Top; });
  std::vector<std::vector<FoundPhoto>> rows;
  for (const FoundPhoto& photo : photos) {
    if (!rows.empty()) {
      const FoundPhoto& first = rows.back().front();
      const std::int64_t shared = std::int64_t{std::min(first.Box.Bottom, photo.Box.Bottom)} -
                                  std::max(first.Box.Top, photo.Box.Top);
      if (shared * 2 >= std::min(first.Box.Height(), photo.Box.Height())) {
        rows.back().push_back(photo);
        continue;
      }
    }
    rows.push_back({photo});
  }
  photos.clear();
  for (auto& row : rows) {
    std::stable_sort(row.begin(), row.end(), [](const FoundPhoto& a, const FoundPhoto& b) {
      return a.Box.Left < b.Box.Left;
    });
    photos.insert(photos.end(), row.begin(), row.end());
  }
}

}  // namespace zubrelt
