#include "modules/photo_finder/photo_finder.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/sheet_resolution.h"
#include "modules/common/mat_bridge.h"
#include "modules/photo_finder/candidate.h"
#include "modules/photo_finder/candidates.h"
#include "modules/photo_finder/evidence.h"
#include "modules/photo_finder/grid.h"
#include "modules/photo_finder/shapes.h"
#include "modules/photo_finder/subjects.h"

// The finder as a pipeline of stages, each in its own file behind its own
// header: the evidence of what is not paper, the shapes on it, each shape
// refined onto the paper's edges (a label taken in left out), the overlaps
// resolved, prints framed round subjects whose edge was missed, and prints
// fitted where a grid of them predicts one.

namespace zubrelt {
namespace {

using namespace finder;

// How the search holds the sheet at the working resolution.
enum class WorkingSheet {
  Sheet,    // the sheet's own pixels, read where they lie
  OwnCopy,  // a resized copy of its own, which it may let go
};

// The maps the search measures on, made from `full`, the sheet at the
// working resolution. Each map is let go as soon as what is made of it is
// there (a reduced sheet with it). The sheet's own pixels are measured as
// they are, grey or colour; a copy in colour becomes grey once the evidence
// is marked, and the colour goes, so that the two never take memory at once.
SearchMaps MapsOf(cv::Mat full, WorkingSheet held, std::vector<Shape>& shapes,
                  const FinderParameters& p) {
  SearchMaps maps;
  {
    cv::Mat small;
    cv::resize(full, small, cv::Size(full.cols / p.evidenceScale, full.rows / p.evidenceScale), 0,
               0, cv::INTER_AREA);
    maps.evidence = MarkEvidence(std::move(small), p);
  }
  if (held == WorkingSheet::OwnCopy && full.channels() == 3) {
    cv::cvtColor(full, maps.full, cv::COLOR_RGB2GRAY);
  } else {
    maps.full = full;
  }
  full.release();
  maps.broadInk = BroadInkOf(maps.evidence.ink, p);
  // The blobs' labels first: the shapes' tracing then takes its many small
  // blocks from the memory they let go.
  maps.subjectBlobs = SubjectBlobs(maps.broadInk, p);
  shapes = CandidateShapes(maps.evidence, p);
  // Spread only now: the shapes' tracing and the blobs' labels have let
  // their memory go.
  maps.paper = PaperLevel(maps.evidence.paperTiles, maps.evidence.ink.size());
  return maps;
}

// The finding itself, on `full`, the sheet at the working resolution, which
// is `scale` times coarser than the sheet's own; the photos come back in the
// sheet's own pixels, sheetWidth x sheetHeight, in reading order.
std::vector<FoundPhoto> FindAtWorkingResolution(cv::Mat full, WorkingSheet held, double scale,
                                                int sheetWidth, int sheetHeight,
                                                const FinderParameters& p) {
  std::vector<Shape> shapes;
  const SearchMaps maps = MapsOf(std::move(full), held, shapes, p);
  std::vector<Candidate> photos = RefineShapes(maps, shapes, p);
  photos = ResolveOverlaps(photos, p);
  photos = WithSubjects(maps, photos, p);
  photos = WithGridSlots(maps, std::move(photos), p);

  std::vector<FoundPhoto> found;
  for (const Candidate& c : photos) {
    Frame onSheet = c.frame;
    onSheet.cx *= scale;
    onSheet.cy *= scale;
    for (double& r : onSheet.reach) r *= scale;
    found.push_back(ToFound(onSheet, sheetWidth, sheetHeight));
    found.back().Certainty = c.certainty;
  }
  PutInReadingOrder(found);
  return found;
}

}  // namespace

std::vector<FoundPhoto> FindPhotos(const QImage& sheet) {
  return FindPhotos(sheet, FinderParameters{});
}

std::vector<FoundPhoto> FindPhotos(const QImage& sheet, const FinderParameters& p) {
  // A sheet whose evidence map would be a few pixels across (a strip, a
  // dot) has no photo.
  const double scale = SheetDpi(sheet.width(), sheet.height(), sheet.dotsPerMeterX()) / kWorkingDpi;
  const int workWidth = static_cast<int>(std::lround(sheet.width() / scale));
  const int workHeight = static_cast<int>(std::lround(sheet.height() / scale));
  if (sheet.isNull() || std::min(workWidth, workHeight) < p.leastEvidenceSide * p.evidenceScale) {
    return {};
  }
  const MatView pixels = GreyOrRgbView(sheet);
  if (workWidth == sheet.width() && workHeight == sheet.height()) {
    return FindAtWorkingResolution(pixels.mat, WorkingSheet::Sheet, 1, sheet.width(),
                                   sheet.height(), p);
  }
  // A finer scan is averaged down; a coarser one is enlarged smoothly, so
  // that an edge falls between its pixels where it lay on the paper.
  cv::Mat working;
  cv::resize(pixels.mat, working, cv::Size(workWidth, workHeight), 0, 0,
             scale > 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  return FindAtWorkingResolution(std::move(working), WorkingSheet::OwnCopy, scale, sheet.width(),
                                 sheet.height(), p);
}

}  // namespace zubrelt
