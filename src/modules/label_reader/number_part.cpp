#include "modules/label_reader/number_part.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

namespace zubrelt::labels {
namespace {

// A word this much shorter than the line's tallest is a flat glyph (一, 二,
// a dash), whose rows say nothing of its script.
constexpr double kFlat = 0.6;
// How far a word must reach beyond the number's rows (and stand taller than
// them), as a share of their height and in pixels, to be a name's: Chinese
// glyphs fill the em, reaching a sixth or more beyond digits at 300 dpi,
// a pixel or two at 150.
constexpr double kReachBeyond = 0.05;
constexpr int kReachBeyondPx = 2;
// Reaching beyond by this much, no digit of print is taken for a name's
// glyph. Less than that, the space before the name must stand this much
// wider than any gap within the number, a narrow digit's side bearings
// included, for a misjudged digit never to be cut off.
constexpr double kClearlyBeyond = 0.12;
constexpr double kNameGap = 1.5;

// A stretch of the line between wide blank gaps: a word, or a run of
// Chinese characters, with the rows its ink spans and the widest gap
// within it.
struct InkWord {
  int left = 0, right = 0, top = 0, bottom = 0;
  int widestGap = 0;
  int Height() const { return bottom - top; }
};

std::vector<InkWord> InkWords(const cv::Mat& marks, const Band& band) {
  const cv::Mat line = marks(cv::Range(band.top, band.bottom), cv::Range(band.left, band.right));
  cv::Mat cols;
  cv::reduce(line, cols, 0, cv::REDUCE_SUM, CV_32S);
  // A space and the side bearings about it stand farther apart than this;
  // so may a narrow digit's neighbours, but the number's words join again
  // into one run.
  const int wordGap = std::max(2, band.Height() / 5);
  std::vector<InkWord> words;
  int lastInk = -wordGap - 1;
  for (int x = 0; x < line.cols; ++x) {
    if (cols.at<int>(0, x) == 0) continue;
    if (x - lastInk > wordGap) {
      words.push_back({x, x + 1, 0, 0});
    } else {
      words.back().widestGap = std::max(words.back().widestGap, x - lastInk - 1);
    }
    words.back().right = x + 1;
    lastInk = x;
  }
  for (InkWord& w : words) {
    cv::Mat rows;
    cv::reduce(line(cv::Range::all(), cv::Range(w.left, w.right)), rows, 1, cv::REDUCE_SUM, CV_32S);
    w.top = line.rows;
    for (int y = 0; y < line.rows; ++y) {
      if (rows.at<int>(y, 0) == 0) continue;
      w.top = std::min(w.top, y);
      w.bottom = y + 1;
    }
    w.left += band.left;
    w.right += band.left;
    w.top += band.top;
    w.bottom += band.top;
  }
  return words;
}

// The median of the values, each counted as often as its weight.
int WeightedMedian(std::vector<std::pair<int, int>> valueAndWeight) {
  std::sort(valueAndWeight.begin(), valueAndWeight.end());
  int total = 0;
  for (const auto& [value, weight] : valueAndWeight) total += weight;
  int seen = 0;
  for (const auto& [value, weight] : valueAndWeight) {
    seen += weight;
    if (2 * seen >= total) return value;
  }
  return 0;
}

struct Kinds {
  std::vector<bool> flat, foreign;
  std::vector<bool> clearly;  // foreign by far more than a digit could be
};

// Which words are flat, and which stand taller than the rows most of the
// line's ink spans, by width (a number is wider than the name beside it),
// reaching beyond them.
Kinds KindsOf(const std::vector<InkWord>& words) {
  int tallest = 0;
  for (const InkWord& w : words) tallest = std::max(tallest, w.Height());
  const std::vector<bool> none(words.size(), false);
  Kinds kinds{none, none, none};
  std::vector<std::pair<int, int>> tops, bottoms;
  for (std::size_t i = 0; i < words.size(); ++i) {
    kinds.flat[i] = words[i].Height() < kFlat * tallest;
    if (kinds.flat[i]) continue;
    tops.emplace_back(words[i].top, words[i].right - words[i].left);
    bottoms.emplace_back(words[i].bottom, words[i].right - words[i].left);
  }
  const int top = WeightedMedian(tops), bottom = WeightedMedian(bottoms);
  const int height = bottom - top;
  if (height <= 0) return kinds;
  const double beyondNeeded = std::max(double(kReachBeyondPx), kReachBeyond * height);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (kinds.flat[i]) continue;
    const int beyond = std::max(0, top - words[i].top) + std::max(0, words[i].bottom - bottom);
    kinds.foreign[i] = beyond >= beyondNeeded && words[i].Height() >= height + kReachBeyondPx;
    kinds.clearly[i] = kinds.foreign[i] && beyond >= kClearlyBeyond * height;
  }
  return kinds;
}

}  // namespace

void TakeInThinStrokes(const cv::Mat& marks, Band& band) {
  if (band.Width() <= 0 || band.Height() <= 0) return;
  const int rows = std::max(2, band.Height() / 5), columns = std::max(2, band.Height() / 2);
  auto marked = [&](int x0, int x1, int y0, int y1) {
    return cv::countNonZero(marks(cv::Range(y0, y1), cv::Range(x0, x1))) > 0;
  };
  for (int k = 0; k < rows && band.top > 0 && marked(band.left, band.right, band.top - 1, band.top);
       ++k) {
    --band.top;
  }
  for (int k = 0; k < rows && band.bottom < marks.rows &&
                  marked(band.left, band.right, band.bottom, band.bottom + 1);
       ++k) {
    ++band.bottom;
  }
  for (int k = 0;
       k < columns && band.left > 0 && marked(band.left - 1, band.left, band.top, band.bottom);
       ++k) {
    --band.left;
  }
  for (int k = 0; k < columns && band.right < marks.cols &&
                  marked(band.right, band.right + 1, band.top, band.bottom);
       ++k) {
    ++band.right;
  }
}

void KeepNumberPart(const cv::Mat& marks, Band& band) {
  if (band.Width() <= 0 || band.Height() <= 0) return;
  const std::vector<InkWord> words = InkWords(marks, band);
  if (words.size() < 2) return;
  const Kinds kinds = KindsOf(words);
  // The number: from the first word of its rows to the last, with nothing
  // foreign between; the name on one side of it only, all of it foreign or
  // flat. Anything else is no label of a number and a name, and is read
  // whole.
  std::size_t first = words.size(), last = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (kinds.foreign[i] || kinds.flat[i]) continue;
    first = std::min(first, i);
    last = i;
  }
  if (first > last) return;
  bool foreignBefore = false, foreignAfter = false, allClearly = true;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!kinds.foreign[i]) continue;
    if (i > first && i < last) return;
    (i < first ? foreignBefore : foreignAfter) = true;
    allClearly = allClearly && kinds.clearly[i];
  }
  if (foreignBefore == foreignAfter) return;
  InkWord run = words[first];
  int widestWithin = 0;
  for (std::size_t k = first; k <= last; ++k) {
    run.right = words[k].right;
    run.top = std::min(run.top, words[k].top);
    run.bottom = std::max(run.bottom, words[k].bottom);
    widestWithin = std::max(widestWithin, words[k].widestGap);
    if (k > first) widestWithin = std::max(widestWithin, words[k].left - words[k - 1].right);
  }
  const int apart =
      foreignBefore ? run.left - words[first - 1].right : words[last + 1].left - run.right;
  if (!allClearly && apart < kNameGap * widestWithin) return;
  // What is left must look like a number of several characters.
  if (run.right - run.left < 3 * run.Height() / 2) return;
  band.left = run.left;
  band.right = run.right;
  band.top = run.top;
  band.bottom = run.bottom;
}

}  // namespace zubrelt::labels
