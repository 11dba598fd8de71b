/*
 * Finds the plain backdrop of a portrait from the margins round the head and gives its colour, or
 * a doubt when it can't. Rectangles above and beside the head are cut first, then those with
 * enough pixels are sampled on one shared grid and judged for uniformity. The samples of the
 * uniform ones are pooled into a single colour, which each of them must then match. Nothing is
 * kept between calls, and the photo's pixels are only read.
 */
#include "imaging/backdrop_measure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace zubrelt {

namespace {

// Rounds down below zero too, where a plain cast would go towards zero: -0.5 gives -1, not 0.
int Floor(double value) { return static_cast<int>(std::floor(value)); }
int Ceil(double value) { return static_cast<int>(std::ceil(value)); }

// From column or row `from` up to, not including, `to`; empty when `to` is
// not past `from`.
QRect Span(int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return {};
  return QRect(left, top, right - left, bottom - top);
}

// The value that `share` (0 to 1) of `values` lie at or above.
double Quantile(std::vector<double>& values, double share) {
  // The index is cut to a whole number, so the median of four values is the second smallest (0.5 *
  // 3 = 1.5, taken as 1). The caller's vector is left reordered.
  if (values.empty()) return 0;
  const auto at = static_cast<std::size_t>((1 - share) * static_cast<double>(values.size() - 1));
  const auto nth = values.begin() + static_cast<std::ptrdiff_t>(at);
  std::nth_element(values.begin(), nth, values.end());
  return *nth;
}

double Median(std::vector<double>& values) { return Quantile(values, 0.5); }

// The colour of the brightest `share` of `samples`, channel by channel.
LabColour LitColour(const std::vector<LabColour>& samples, double share) {
  // Lightness alone picks the pixels, and ties with the threshold are kept, so more than `share`
  // may count. The three medians are independent: the result need not be the colour of a real
  // pixel. No samples give zeros.
  std::vector<double> lightness;
  lightness.reserve(samples.size());
  for (const LabColour& c : samples) lightness.push_back(c.L);
  const double least = Quantile(lightness, share);
  std::array<std::vector<double>, 3> lit;
  for (const LabColour& c : samples) {
    if (c.L < least) continue;
    lit[0].push_back(c.L);
    lit[1].push_back(c.a);
    lit[2].push_back(c.b);
  }
  return {Median(lit[0]), Median(lit[1]), Median(lit[2])};
}

// With the default parameters a grey backdrop allows 8 units of a*b* distance, one of chroma 40
// allows 8 + 0.25 * 40 = 18.
bool OfBackdrop(const LabColour& pixel, const LabColour& backdrop, const BackdropParameters& p) {
  return std::abs(pixel.L - backdrop.L) <= p.lightnessSpread &&
         std::hypot(pixel.a - backdrop.a, pixel.b - backdrop.b) <=
             p.chromaSpread + p.chromaShare * backdrop.Chroma();
}

// One band or column: its pixels on the sampling grid, and what they say.
struct Region {
  QRect rect;
  std::vector<LabColour> samples;
  LabColour colour;
  bool uniform = false;
};

void Sample(const QImage& rgb, int step, Region& region) {
  const QRect& r = region.rect;
  const bool packed = rgb.format() == QImage::Format_RGB888;
  // Starting half a step in centres the grid. QRect's bottom() and right() are the last pixels
  // inside, hence `<=`. A region narrower than the offset yields no samples.
  for (int y = r.top() + step / 2; y <= r.bottom(); y += step) {
    const uchar* line = rgb.constScanLine(y);
    for (int x = r.left() + step / 2; x <= r.right(); x += step) {
      if (packed) {
        const uchar* p = line + 3 * x;
        region.samples.push_back(LabOfRgb(p[0], p[1], p[2]));
      } else {
        const QRgb p = reinterpret_cast<const QRgb*>(line)[x];
        region.samples.push_back(LabOfRgb(qRed(p), qGreen(p), qBlue(p)));
      }
    }
  }
}

void Judge(Region& region, const BackdropParameters& p) {
  region.colour = LitColour(region.samples, p.regionLitShare);
  const auto within =
      std::count_if(region.samples.begin(), region.samples.end(),
                    [&](const LabColour& c) { return OfBackdrop(c, region.colour, p); });
  // A region without samples must not pass, since 0 >= 0 would hold.
  region.uniform = !region.samples.empty() &&
                   static_cast<double>(within) >=
                       p.leastUniformShare * static_cast<double>(region.samples.size());
}

// Sample reads just two layouts, packed RGB888 and 32-bit QRgb, so any other format is converted
// here first.
QImage ReadableRgb(const QImage& photo) {
  switch (photo.format()) {
    case QImage::Format_RGB888:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
      return photo;
    default:
      return photo.convertToFormat(QImage::Format_RGB888);
  }
}

}  // namespace

BackdropRegions BackdropRegionsOf(QSize photo, const HeadMeasure& head,
                                  const BackdropParameters& p) {
  BackdropRegions regions;
  if (!head.OneFace() || photo.isEmpty()) return regions;
  // A shorter side of 295 pixels gives 0.02 * 295 = 5.9, so 6 pixels are left out.
  const int edge =
      std::max(p.leastEdge, Ceil(p.edgeShare * std::min(photo.width(), photo.height())));
  const int right = photo.width() - edge;
  const int bottom = photo.height() - edge;
  const double height = std::max(0.0, head.HeadHeight());
  const double crownGap = std::max(static_cast<double>(p.leastEdge), p.crownGap * height);
  // A crown at the top edge means the hair runs off the photo: no band.
  const int bandBottom = head.Crown > 0 ? Floor(head.Crown - crownGap) : 0;
  regions.above = Span(edge, edge, right, std::min(bandBottom, bottom));
  // The columns start under the band, so no pixel is looked at twice.
  const int columnTop = std::max(edge, regions.above.isEmpty() ? edge : regions.above.bottom() + 1);
  const int columnBottom = std::min(bottom, Floor(head.Chin - p.shoulderGap * height));
  const double sideGap = p.sideGap * std::max(0.0, head.FaceWidth());
  // Left rounds down and right rounds up, so both columns stay clear of the side gap.
  regions.left =
      Span(edge, columnTop, std::min(right, Floor(head.FaceLeft - sideGap)), columnBottom);
  regions.right =
      Span(std::max(edge, Ceil(head.FaceRight + sideGap)), columnTop, right, columnBottom);
  return regions;
}

BackdropSample MeasureBackdrop(const QImage& photo, const HeadMeasure& head,
                               const BackdropParameters& p) {
  BackdropSample sample;
  if (!head.OneFace() || photo.isNull()) return sample;
  const BackdropRegions found = BackdropRegionsOf(photo.size(), head, p);
  std::vector<Region> regions;
  std::int64_t area = 0;
  for (const QRect& rect : {found.above, found.left, found.right}) {
    const std::int64_t pixels = std::int64_t{rect.width()} * rect.height();
    if (rect.isEmpty() || pixels < p.leastRegionArea) continue;
    regions.push_back({rect, {}, {}, false});
    area += pixels;
  }
  const double leastArea =
      p.leastAreaShare * static_cast<double>(photo.width()) * static_cast<double>(photo.height());
  // The doubt is set ahead of each check, so an early return already carries its reason.
  sample.doubt = BackdropDoubt::TooLittle;
  if (static_cast<double>(area) < leastArea) return sample;
  // One step serves all regions, so each weighs in the pool by its area. An area of 50000 with
  // 12000 samples gives the root of 4.17, rounded up to 3.
  const int step =
      std::max(1, Ceil(std::sqrt(static_cast<double>(area) / std::max(1, p.mostSamples))));
  const QImage rgb = ReadableRgb(photo);
  std::vector<LabColour> pooled;
  std::int64_t uniformArea = 0;
  for (Region& region : regions) {
    Sample(rgb, step, region);
    Judge(region, p);
    if (!region.uniform) continue;
    uniformArea += std::int64_t{region.rect.width()} * region.rect.height();
    pooled.insert(pooled.end(), region.samples.begin(), region.samples.end());
  }
  sample.doubt = BackdropDoubt::NotUniform;
  if (static_cast<double>(uniformArea) < leastArea ||
      static_cast<double>(uniformArea) < p.leastUniformCover * static_cast<double>(area)) {
    return sample;
  }
  sample.colour = LitColour(pooled, p.litShare);
  sample.area = static_cast<int>(uniformArea);
  for (const Region& region : regions) {
    // Colour and area are already filled in here, so they mean a measured backdrop only when
    // Measured() holds.
    if (region.uniform && DeltaE(region.colour, sample.colour) > p.regionsAgree) return sample;
  }
  sample.doubt = BackdropDoubt::None;
  return sample;
}

}  // namespace zubrelt
