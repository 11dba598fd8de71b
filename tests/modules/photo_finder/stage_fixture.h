#pragma once

#include <cstddef>

#include <QImage>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "modules/photo_finder/candidate.h"
#include "modules/photo_finder/evidence.h"
#include "modules/photo_finder/finder_parameters.h"
#include "modules/photo_finder/frame.h"
#include "modules/photo_finder/shapes.h"

// Small synthetic sheets for the finder's stages, each tested on its own:
// paper with a little noise, rectangles drawn on it, and the maps the
// stages after the evidence measure on, made as the finder makes them.

namespace zubrelt::finder::test {

// The sheet with sensor noise added (standard deviation in levels), fixed
// by the seed.
inline cv::Mat Noisy(const cv::Mat& sheet, double noise, int seed = 1) {
  cv::Mat grain(sheet.size(), CV_16SC1);
  cv::RNG rng(static_cast<std::uint64_t>(seed));
  rng.fill(grain, cv::RNG::NORMAL, 0, noise);
  cv::Mat sum;
  sheet.convertTo(sum, CV_16SC1);
  sum += grain;
  cv::Mat out;
  sum.convertTo(out, CV_8UC1);
  return out;
}

// A grey sheet of paper with a little noise.
inline cv::Mat Paper(int width, int height, int grey, double noise = 1, int seed = 1) {
  return Noisy(cv::Mat(height, width, CV_8UC1, cv::Scalar(grey)), noise, seed);
}

// The frame of a rectangle of that centre, size and turn (degrees).
inline Frame FrameOf(double cx, double cy, double width, double height, double degrees = 0) {
  Frame f;
  f.cx = cx;
  f.cy = cy;
  f.angle = Radians(degrees);
  f.reach = {height / 2, width / 2, height / 2, width / 2};
  return f;
}

// Fills the frame's rectangle with `grey`.
inline void Fill(cv::Mat& sheet, const Frame& f, int grey) {
  std::vector<cv::Point> corners;
  for (const SheetPoint& c : ToFound(f, sheet.cols, sheet.rows).Corners) {
    corners.emplace_back(static_cast<int>(std::lround(c.X)), static_cast<int>(std::lround(c.Y)));
  }
  cv::fillConvexPoly(sheet, corners, cv::Scalar(grey));
}

// A rendered sheet's grey, one channel.
inline cv::Mat GreyOf(const QImage& sheet) {
  const QImage grey = sheet.convertToFormat(QImage::Format_Grayscale8);
  return cv::Mat(grey.height(), grey.width(), CV_8UC1, const_cast<uchar*>(grey.constBits()),
                 static_cast<std::size_t>(grey.bytesPerLine()))
      .clone();
}

// The maps the stages after the shapes measure on, from a sheet at the
// working resolution.
inline SearchMaps MapsOf(const cv::Mat& full, const FinderParameters& p = {}) {
  SearchMaps maps;
  cv::Mat small;
  cv::resize(full, small, cv::Size(full.cols / p.evidenceScale, full.rows / p.evidenceScale), 0, 0,
             cv::INTER_AREA);
  maps.evidence = MarkEvidence(small, p);
  maps.full = full;
  maps.broadInk = BroadInkOf(maps.evidence.ink, p);
  maps.subjectBlobs = SubjectBlobs(maps.broadInk, p);
  maps.paper = PaperLevel(maps.evidence.paperTiles, maps.evidence.ink.size());
  return maps;
}

// The share of the larger of two boxes that they share.
inline double Agreement(const PixelRect& a, const PixelRect& b) {
  return static_cast<double>(Overlap(a, b)) / static_cast<double>(std::max(Area(a), Area(b)));
}

}  // namespace zubrelt::finder::test
