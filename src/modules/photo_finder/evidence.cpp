#include "modules/photo_finder/evidence.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace zubrelt::finder {
namespace {

cv::Mat Square(int side) { return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(side, side)); }

// The most common grey of a region, from its histogram smoothed a little so
// that noise does not split the paper's peak.
int Mode(const cv::Mat& grey, const FinderParameters& p) {
  const int channels[] = {0};
  const int bins[] = {256};
  const float range[] = {0, 256};
  const float* ranges[] = {range};
  cv::Mat hist;
  cv::calcHist(&grey, 1, channels, cv::Mat(), hist, 1, bins, ranges);
  cv::blur(hist, hist, cv::Size(1, p.histogramSmoothing));
  cv::Point peak;
  cv::minMaxLoc(hist, nullptr, nullptr, nullptr, &peak);
  return peak.y;
}

// The paper's grey over the small sheet, a tile at a time. Uneven light
// makes it drift slowly, so it is the most common grey of each tile; a tile
// taken up by a photo, whose commonest grey is not paper, takes the sheet's
// paper instead.
cv::Mat PaperTiles(const cv::Mat& grey, const FinderParameters& p) {
  const int paper = Mode(grey, p);
  const int cols = std::max(1, grey.cols / p.paperTile);
  const int rows = std::max(1, grey.rows / p.paperTile);
  cv::Mat tiles(rows, cols, CV_32F);
  for (int ty = 0; ty < rows; ++ty) {
    for (int tx = 0; tx < cols; ++tx) {
      const cv::Range ys(ty * grey.rows / rows, (ty + 1) * grey.rows / rows);
      const cv::Range xs(tx * grey.cols / cols, (tx + 1) * grey.cols / cols);
      const int mode = Mode(grey(ys, xs), p);
      tiles.at<float>(ty, tx) =
          static_cast<float>(std::abs(mode - paper) <= p.tilePaperTolerance ? mode : paper);
    }
  }
  return tiles;
}

// Colour on the small RGB sheet: how far the largest channel is from the
// smallest, beyond the paper's own tint.
cv::Mat ColourInk(const cv::Mat& small, const FinderParameters& p) {
  std::vector<cv::Mat> rgb;
  cv::split(small, rgb);
  cv::Mat hi, lo, chroma;
  cv::max(rgb[0], rgb[1], hi);
  cv::max(hi, rgb[2], hi);
  cv::min(rgb[0], rgb[1], lo);
  cv::min(lo, rgb[2], lo);
  cv::subtract(hi, lo, chroma);
  const int tint = Mode(chroma, p);
  return chroma > tint + p.colourInk;
}

// The small grey as floats with everything printed (nearInk) made paper,
// made in the paper's own map, without a second float map.
cv::Mat OnBarePaper(const cv::Mat& grey, const cv::Mat& paperTiles, const cv::Mat& nearInk) {
  cv::Mat g = PaperLevel(paperTiles, grey.size());
  for (int y = 0; y < g.rows; ++y) {
    const uchar* in = grey.ptr<uchar>(y);
    const uchar* printed = nearInk.ptr<uchar>(y);
    float* out = g.ptr<float>(y);
    for (int x = 0; x < g.cols; ++x) {
      if (printed[x] == 0) out[x] = in[x];
    }
  }
  return g;
}

// Where a line response holds: above a floor, and at least a share of the
// strongest response nearby (`reach` pixels along the line). The nearby
// maximum is taken a band of rows at a time (a maximum comes out the same
// however it is cut up; each band sees its neighbours' rows), so that it
// takes no second float map.
cv::Mat HeldLines(const cv::Mat& response, cv::Size reach, const FinderParameters& p) {
  const cv::Mat near = cv::getStructuringElement(cv::MORPH_RECT, reach);
  cv::Mat lines(response.size(), CV_8U);
  cv::Mat nearby;
  for (int y = 0; y < response.rows; y += p.lineBandRows) {
    const cv::Range rows(y, std::min(response.rows, y + p.lineBandRows));
    const cv::Mat band = response.rowRange(rows);
    cv::Mat held = lines.rowRange(rows);
    cv::dilate(band, nearby, near);
    nearby *= p.lineHeldShare;
    cv::compare(band, nearby, held, cv::CMP_GE);
    held &= band > p.lineFloor;
  }
  return lines;
}

// Dark thin line: the mean of two rows either side minus the middle rows.
cv::Mat RidgeFilter() { return (cv::Mat_<float>(5, 1) << 0.5f, -0.25f, -0.5f, -0.25f, 0.5f); }

// Faint straight lines across or along the sheet, on the small grey with
// everything printed made paper: a thin-line response, averaged along the
// line's direction so that noise cancels and a line a couple of levels deep
// stands out. Each direction is worked out in one float map, filtered in
// place.
cv::Mat FaintLines(const cv::Mat& grey, const cv::Mat& paperTiles, const cv::Mat& nearInk,
                   const FinderParameters& p) {
  const cv::Mat ridge = RidgeFilter();
  const cv::Mat one = cv::Mat::ones(1, 1, CV_32F);
  const auto linesAlong = [&](const cv::Mat& kernelX, const cv::Mat& kernelY, bool across) {
    const auto along = [across](int length) {
      return across ? cv::Size(length, 1) : cv::Size(1, length);
    };
    cv::Mat response = OnBarePaper(grey, paperTiles, nearInk);
    cv::sepFilter2D(response, response, CV_32F, kernelX, kernelY);
    cv::blur(response, response, along(p.lineAlong));
    // Averaging smears a line's end out along its direction by half the
    // window, which would join photos across a narrow gap: a line holds
    // only where it keeps its share of the strength it has nearby.
    cv::Mat lines = HeldLines(response, along(p.lineAlong) * 2, p);
    response.release();
    // A lone dark speck, smeared by the averaging, is shorter than the
    // window; a side of a photo is longer.
    cv::morphologyEx(lines, lines, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_RECT, along(p.lineLeastLength)));
    return lines;
  };
  const cv::Mat linesH = linesAlong(one, ridge, true);
  const cv::Mat linesV = linesAlong(ridge, one, false);
  // Close the corners, where two sides each fade a little before meeting:
  // each line grows along itself only, so that it does not reach across
  // the gap to the next photo.
  cv::Mat longH, longV, lines;
  cv::dilate(linesH, longH, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(p.cornerGrowth, 1)));
  cv::dilate(linesV, longV, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, p.cornerGrowth)));
  cv::bitwise_or(longH, longV, lines);
  return lines;
}

}  // namespace

cv::Mat PaperLevel(const cv::Mat& tiles, cv::Size size) {
  cv::Mat level;
  cv::resize(tiles, level, size, 0, 0, cv::INTER_LINEAR);
  return level;
}

Evidence MarkEvidence(cv::Mat small, const FinderParameters& p) {
  Evidence evidence;
  cv::Mat grey, colourInk;
  if (small.channels() == 3) {
    cv::cvtColor(small, grey, cv::COLOR_RGB2GRAY);
    colourInk = ColourInk(small, p);
  } else {
    grey = small;
  }
  small.release();
  evidence.paperTiles = PaperTiles(grey, p);
  {
    // The grey's depth below the paper, worked out where it lies.
    cv::Mat depth;
    grey.convertTo(depth, CV_32F);
    cv::subtract(PaperLevel(evidence.paperTiles, grey.size()), depth, depth);
    evidence.ink = depth > p.inkDepth;
  }
  if (!colourInk.empty()) evidence.ink |= colourInk;
  colourInk.release();
  // Lines count only on bare paper: the steep border of anything printed
  // answers a line filter too, most of all where a turned border steps from
  // one row to the next. So printed places become paper before filtering.
  cv::Mat nearInk;
  cv::dilate(evidence.ink, nearInk, Square(p.nearInkGrowth));
  evidence.marked = FaintLines(grey, evidence.paperTiles, nearInk, p);
  evidence.marked.setTo(0, nearInk);
  cv::bitwise_or(evidence.marked, evidence.ink, evidence.marked);
  return evidence;
}

cv::Mat BroadInkOf(const cv::Mat& ink, const FinderParameters& p) {
  cv::Mat broad;
  cv::morphologyEx(ink, broad, cv::MORPH_OPEN, Square(p.broadInkOpening));
  return broad;
}

}  // namespace zubrelt::finder
