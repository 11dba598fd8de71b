#include "modules/photo_finder/shapes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <opencv2/imgproc.hpp>

namespace zubrelt::finder {
namespace {

cv::Mat Square(int side) { return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(side, side)); }

// Fills what outlines enclose, except a long straight narrow strip: that is
// the paper between two photos whose outlines touch at both ends, and
// filling it would join them.
void FillPhotoHoles(cv::Mat& shapes, const FinderParameters& p) {
  std::vector<Shape> contours;
  std::vector<cv::Vec4i> hierarchy;
  cv::findContours(shapes, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
  const double minInside = p.minSide * p.stripNarrowShare / p.evidenceScale;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (hierarchy[i][3] < 0) continue;  // an outer boundary, not a hole
    const cv::RotatedRect r = cv::minAreaRect(contours[i]);
    const double narrow = std::min(r.size.width, r.size.height);
    const double along = std::max(r.size.width, r.size.height);
    const bool straight = cv::contourArea(contours[i]) >= p.stripStraightness * r.size.area();
    if (narrow < minInside && along >= minInside && straight) continue;
    cv::drawContours(shapes, contours, static_cast<int>(i), cv::Scalar(255), cv::FILLED);
  }
}

// Cuts `cut` along every band of the box, across (columns) or down (rows),
// where no ink is and a photo's width is left either side. Whether it cut.
bool CutAtPaperBands(cv::Mat& cut, const cv::Rect& box, const cv::Mat& ink, bool across,
                     const FinderParameters& p) {
  const int minPiece = static_cast<int>(p.minSide / p.evidenceScale);
  const int length = across ? box.width : box.height;
  const int thickness = across ? box.height : box.width;
  if (length < 2 * minPiece) return false;
  cv::Mat counts;
  cv::reduce(ink(box) / 255, counts, across ? 0 : 1, cv::REDUCE_SUM, CV_32S);
  const int* c = counts.ptr<int>();
  bool anyCut = false;
  int runStart = -1;
  for (int i = minPiece; i <= length - minPiece; ++i) {
    const bool clear =
        i < length - minPiece && c[i] * p.bandClear.of <= thickness * p.bandClear.parts;
    if (clear && runStart < 0) runStart = i;
    if (!clear && runStart >= 0) {
      if (i - runStart >= p.bandLeastWidth) {
        const int from = (runStart + i) / 2 - p.bandCutWidth / 2;
        const cv::Rect band = across ? cv::Rect(box.x + from, box.y, p.bandCutWidth, box.height)
                                     : cv::Rect(box.x, box.y + from, box.width, p.bandCutWidth);
        cut(band).setTo(0);
        anyCut = true;
      }
      runStart = -1;
    }
  }
  return anyCut;
}

// The shapes cut along every band, across or down, where no ink is: the
// paper between two photos that were taken as one. A band must leave a
// photo's width either side. The bands are cut into `cut`, the shapes' own
// map, which the caller gives up.
std::vector<Shape> SplitAtPaperBands(cv::Mat cut, const std::vector<Shape>& contours,
                                     const cv::Mat& ink, const FinderParameters& p) {
  bool anyCut = false;
  for (const Shape& contour : contours) {
    const cv::Rect box = cv::boundingRect(contour);
    for (const bool across : {true, false}) {
      anyCut = CutAtPaperBands(cut, box, ink, across, p) || anyCut;
    }
  }
  std::vector<Shape> pieces;
  if (anyCut) cv::findContours(cut, pieces, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  return pieces;
}

// Drops, as soon as they are traced, the shapes too small for CoarseFrame
// to take: a noisy sheet traces tens of thousands of specks, which would
// otherwise be held through the tracings that follow. No rectangle round a
// shape has a side longer than its bounding box's diagonal, so no shape
// CoarseFrame would take is dropped.
void DropSpecks(std::vector<Shape>& contours, const FinderParameters& p) {
  const double least = p.minSide * p.coarseSlackBelow / p.evidenceScale;
  std::erase_if(contours, [least](const Shape& contour) {
    const cv::Rect box = cv::boundingRect(contour);
    return std::hypot(box.width, box.height) < least;
  });
}

std::vector<Shape> Traced(const cv::Mat& map, const FinderParameters& p) {
  std::vector<Shape> contours;
  cv::findContours(map, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  DropSpecks(contours, p);
  return contours;
}

void Append(std::vector<Shape>& to, const std::vector<Shape>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

std::vector<Shape> CandidateShapes(const Evidence& evidence, const FinderParameters& p) {
  // One map serves in turn as the closed marks, the filled shapes and the
  // shapes cut apart: the marks' outlines are traced before the holes are
  // filled in it.
  cv::Mat shapes;
  cv::morphologyEx(evidence.marked, shapes, cv::MORPH_CLOSE, Square(p.shapeClosing));
  const std::vector<Shape> outlines = Traced(shapes, p);
  FillPhotoHoles(shapes, p);
  // Cut what still joins two photos; a photo is far broader than the cut.
  cv::morphologyEx(shapes, shapes, cv::MORPH_OPEN, Square(p.shapeOpening));
  std::vector<Shape> contours = Traced(shapes, p);
  std::vector<Shape> pieces = SplitAtPaperBands(std::move(shapes), contours, evidence.ink, p);
  DropSpecks(pieces, p);
  Append(contours, pieces);
  Append(contours, outlines);

  cv::Mat closed;
  cv::morphologyEx(evidence.marked, closed, cv::MORPH_CLOSE, Square(p.outlineClosing));
  Append(contours, Traced(closed, p));
  return contours;
}

std::optional<Frame> CoarseFrame(const Shape& shape, const FinderParameters& p) {
  const cv::RotatedRect r = cv::minAreaRect(shape);
  double w = r.size.width, h = r.size.height, angle = r.angle;
  // OpenCV gives any turn of the rectangle; the photo's is the one within a
  // quarter turn of the sheet's axes.
  while (angle > 45) {
    angle -= 90;
    std::swap(w, h);
  }
  while (angle <= -45) {
    angle += 90;
    std::swap(w, h);
  }
  cv::Point2f centre = r.center;
  if (std::abs(angle) > p.maxShapeTurnDegrees) {
    const cv::Rect upright = cv::boundingRect(shape);
    w = upright.width;
    h = upright.height;
    angle = 0;
    centre = {static_cast<float>(upright.x + upright.width / 2.0 - 0.5),
              static_cast<float>(upright.y + upright.height / 2.0 - 0.5)};
  }
  w *= p.evidenceScale;
  h *= p.evidenceScale;
  if (std::min(w, h) < p.minSide * p.coarseSlackBelow ||
      std::max(w, h) > p.maxSide * p.coarseSlackAbove) {
    return std::nullopt;
  }
  Frame frame;
  frame.cx = (centre.x + 0.5) * p.evidenceScale;
  frame.cy = (centre.y + 0.5) * p.evidenceScale;
  frame.angle = Radians(angle);
  frame.reach = {h / 2, w / 2, h / 2, w / 2};
  return frame;
}

cv::Mat SubjectBlobs(const cv::Mat& broadInk, const FinderParameters& p) {
  cv::Mat subjects, labels, stats, centroids;
  cv::morphologyEx(broadInk, subjects, cv::MORPH_CLOSE,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, p.neckJoin)));
  // Diagonal neighbours join a blob (8-connected): a subject's outline is
  // ragged.
  cv::connectedComponentsWithStats(subjects, labels, stats, centroids, 8, CV_32S);
  return stats;
}

}  // namespace zubrelt::finder
