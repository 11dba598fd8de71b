/*
 * Builds plans for test sheets of printed photos, and does the plane geometry that tests compare
 * found photos with. PrintedPhoto and SheetPlanOf fill in plans with fixed values, and
 * FourPhotoSheet renders one of them. The geometry builds up from InPhoto, which CentredRectFits
 * asks about four corners and LargestAreaBySearch in turn asks about many rectangles.
 */
#include "support/photo_sheet.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace zubrelt::test {

sheets::PhotoPlan PrintedPhoto(double cx, double cy, double angle, sheets::Backdrop backdrop,
                               double width, double height) {
  sheets::PhotoPlan photo;
  photo.centre = {cx, cy};
  photo.width = width;
  photo.height = height;
  photo.angle = angle;
  photo.backdrop = backdrop;
  // Derived from the position, so a photo looks the same in each run while its neighbours differ:
  // (260, 300) gives 1820 + 3900 = 5720.
  photo.look = static_cast<std::uint32_t>(cx * 7 + cy * 13);
  photo.edgeLine = 9;
  photo.shadowDx = 1.5;
  photo.shadowDy = 1.5;
  photo.shadowStrength = 22;
  return photo;
}

sheets::SheetPlan SheetPlanOf(int width, int height, std::vector<sheets::PhotoPlan> photos,
                              sheets::SheetKind kind) {
  sheets::SheetPlan plan;
  plan.kind = kind;
  plan.width = width;
  plan.height = height;
  plan.seed = 7;
  plan.paper = {242, 242, 238};
  plan.lightFall = 0.05;
  plan.noise = 3;
  plan.blur = 0.9;
  plan.photos = std::move(photos);
  return plan;
}

sheets::Sheet FourPhotoSheet() {
  using sheets::Backdrop;
  // The second row's landscape print lies lower than the portrait beside it,
  // which starts that row.
  return sheets::RenderSheet(SheetPlanOf(1200, 1150,
                                         {PrintedPhoto(260, 300, 1.5, Backdrop::White),
                                          PrintedPhoto(760, 290, -3.0, Backdrop::LightBlue),
                                          PrintedPhoto(300, 850, 0.5, Backdrop::Red, 470, 360),
                                          PrintedPhoto(900, 830, -1.0, Backdrop::Dark)}));
}

FoundPhoto Tilted(double cx, double cy, double width, double height, double angle) {
  FoundPhoto photo;
  photo.Centre = {cx, cy};
  photo.Width = width;
  photo.Height = height;
  photo.AngleDegrees = angle;
  return photo;
}

// The centre is the mean of the corners, the width is the top edge and the height the left edge.
// With y pointing down, a right end lying lower gives a positive, clockwise angle.
FoundPhoto FromTruth(const sheets::TruePhoto& truth) {
  const auto& [tl, tr, br, bl] = truth.corners;
  return Tilted((tl.x + tr.x + br.x + bl.x) / 4, (tl.y + tr.y + br.y + bl.y) / 4,
                std::hypot(tr.x - tl.x, tr.y - tl.y), std::hypot(bl.x - tl.x, bl.y - tl.y),
                std::atan2(tr.y - tl.y, tr.x - tl.x) * 180 / std::numbers::pi);
}

bool InPhoto(const FoundPhoto& photo, double x, double y, double slack) {
  const double a = photo.AngleDegrees * std::numbers::pi / 180;
  const double dx = x - photo.Centre.X, dy = y - photo.Centre.Y;
  // Turns the offset from the centre back by the photo's angle, so u runs along its width and v
  // along its height.
  const double u = dx * std::cos(a) + dy * std::sin(a);
  const double v = -dx * std::sin(a) + dy * std::cos(a);
  return std::abs(u) <= photo.Width / 2 + slack && std::abs(v) <= photo.Height / 2 + slack;
}

// A turned photo is still convex, so a rectangle lies inside it when its four corners do.
bool CentredRectFits(const FoundPhoto& photo, double w, double h) {
  const double cx = photo.Centre.X, cy = photo.Centre.Y;
  return InPhoto(photo, cx - w / 2, cy - h / 2) && InPhoto(photo, cx + w / 2, cy - h / 2) &&
         InPhoto(photo, cx + w / 2, cy + h / 2) && InPhoto(photo, cx - w / 2, cy + h / 2);
}

// For each height, 50 halvings close in on the widest fitting width. An upright 360 by 470 photo
// gives about 360 * 470 = 169200 at height 470.
double LargestAreaBySearch(const FoundPhoto& photo) {
  double best = 0;
  for (int h = 1; h <= static_cast<int>(photo.Height + photo.Width); ++h) {
    double lo = 0, hi = photo.Width + photo.Height;
    // When even a hairline of this height sticks out, taller ones do too, so the search can stop.
    if (!CentredRectFits(photo, 0.001, h)) break;
    for (int i = 0; i < 50; ++i) {
      const double mid = (lo + hi) / 2;
      (CentredRectFits(photo, mid, h) ? lo : hi) = mid;
    }
    best = std::max(best, lo * h);
  }
  return best;
}

}  // namespace zubrelt::test
