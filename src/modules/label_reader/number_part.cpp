#include "modules/label_reader/number_part.h"

#include <algorithm>
#include <vector>

#include <opencv2/core.hpp>

namespace zubrelt::labels {
namespace {

// A word this much shorter than the line's tallest is a flat glyph (一, 二,
// a dash), whose rows say nothing of its script.
constexpr double kFlat = 0.6;
// How far a word must reach beyond the number's rows (and stand taller than
// them), as a share of their height and in pixels, to be a name's: Chinese
// glyphs fill the em, reaching a sixth or more beyond digits at 300 dpi, a
// tenth at 150; round digits overshoot flat ones by a twentieth.
constexpr double kReachBeyond = 0.08;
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

struct Kinds {
  std::vector<bool> flat, foreign;
  std::vector<bool> clearly;  // foreign by far more than a digit could be
};

// Which words are flat, and which stand taller than the number's rows,
// reaching beyond them. The number's rows are those of a low word as wide
// as several characters: Chinese glyphs stand taller than digits.
Kinds KindsOf(const std::vector<InkWord>& words) {
  int tallest = 0;
  for (const InkWord& w : words) tallest = std::max(tallest, w.Height());
  const std::vector<bool> none(words.size(), false);
  Kinds kinds{none, none, none};
  // The lowest of the words as wide as several characters, and of those
  // within a pixel of it the widest: its round digits may overshoot
  // another group's flat ones.
  auto wide = [](const InkWord& w) { return 2 * (w.right - w.left) >= 3 * w.Height(); };
  int lowest = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    kinds.flat[i] = words[i].Height() < kFlat * tallest;
    if (kinds.flat[i] || !wide(words[i])) continue;
    if (lowest == 0 || words[i].Height() < lowest) lowest = words[i].Height();
  }
  const InkWord* number = nullptr;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const InkWord& w = words[i];
    if (kinds.flat[i] || !wide(w) || w.Height() > lowest + 1) continue;
    if (!number || w.right - w.left > number->right - number->left) number = &w;
  }
  if (!number) return kinds;
  const int height = number->Height();
  const double beyondNeeded = std::max(double(kReachBeyondPx), kReachBeyond * height);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (kinds.flat[i]) continue;
    const int beyond =
        std::max(0, number->top - words[i].top) + std::max(0, words[i].bottom - number->bottom);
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
  // The name stands apart from the number by the line's widest gap, on one
  // side of it: that side holds a glyph standing beyond the number's rows,
  // the other none. Anything else is no label of a number and a name, and
  // is read whole.
  std::size_t widest = 0;
  for (std::size_t i = 1; i + 1 < words.size(); ++i) {
    if (words[i + 1].left - words[i].right > words[widest + 1].left - words[widest].right) {
      widest = i;
    }
  }
  auto anyForeign = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (kinds.foreign[i]) return true;
    }
    return false;
  };
  const bool nameAfter = anyForeign(widest + 1, words.size()) && !anyForeign(0, widest + 1);
  const bool nameBefore = anyForeign(0, widest + 1) && !anyForeign(widest + 1, words.size());
  if (nameAfter == nameBefore) return;
  const std::size_t first = nameAfter ? 0 : widest + 1;
  const std::size_t last = nameAfter ? widest : words.size() - 1;
  bool allClearly = true;
  for (std::size_t i = nameAfter ? widest + 1 : 0; i < (nameAfter ? words.size() : widest + 1);
       ++i) {
    if (!kinds.flat[i]) allClearly = allClearly && kinds.clearly[i];
  }
  InkWord run = words[first];
  int widestWithin = 0;
  for (std::size_t k = first; k <= last; ++k) {
    run.right = words[k].right;
    run.top = std::min(run.top, words[k].top);
    run.bottom = std::max(run.bottom, words[k].bottom);
    widestWithin = std::max(widestWithin, words[k].widestGap);
    if (k > first) widestWithin = std::max(widestWithin, words[k].left - words[k - 1].right);
  }
  const int apart = words[widest + 1].left - words[widest].right;
  if (!allClearly && apart < kNameGap * widestWithin) return;
  // What is left must look like a number of several characters.
  if (run.right - run.left < 3 * run.Height() / 2) return;
  band.left = run.left;
  band.right = run.right;
  band.top = run.top;
  band.bottom = run.bottom;
}

}  // namespace zubrelt::labels
