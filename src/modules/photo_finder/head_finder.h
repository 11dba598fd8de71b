#pragma once

#include <memory>
#include <string>

#include <QImage>

#include "imaging/contracts/head_measure.h"

// Finding the head in one photo is built on OpenCV's cascade detectors, so it
// lives in the finder's module (entry.cpp) and is loaded with it; the tests
// and benchmarks link it directly.

namespace zubrelt {

// The folder Debian's opencv-data puts the cascades in.
inline constexpr char kCascadeFolder[] = "/usr/share/opencv4";

// The cascades of one folder (haarcascades/ and lbpcascades/ below it), and
// the measuring done with them. Throws a std::runtime_error naming the file
// when a cascade is missing or unreadable: no face found would otherwise be
// all the clerk ever saw. Safe to use from any thread.
class HeadFinder {
 public:
  explicit HeadFinder(const std::string& cascadeFolder);
  ~HeadFinder();
  HeadFinder(const HeadFinder&) = delete;
  HeadFinder& operator=(const HeadFinder&) = delete;

  // The head in an upright photo of any size and format, in its own pixels.
  HeadMeasure Measure(const QImage& photo) const;

 private:
  struct Cascades;
  std::unique_ptr<Cascades> cascades_;
};

// Measures with the cascades of kCascadeFolder, loaded at the first call (a
// set for each call running at the same time as others) and kept for the
// process; throws as HeadFinder does when they cannot be loaded (again at
// every call, so a later call cannot pass for "no face").
HeadMeasure MeasureHead(const QImage& photo);

}  // namespace zubrelt
