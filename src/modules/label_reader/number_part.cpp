#include "modules/label_reader/number_part.h"

#include <algorithm>
#include <optional>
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
// Against the rows of every word on the number's side, round digits and a
// line left a little turned may set a word of digits 2 px beyond the rest
// at 150 and 200 dpi; a name's glyph must reach 3 px beyond them.
constexpr int kSideReachBeyondPx = 3;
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
  std::vector<bool> clearly;       // foreign by far more than a digit could be
  std::vector<bool> beyondDigits;  // foreign by more than a word of digits may be
};

// Which words are flat, and which stand taller than the number's rows,
// reaching beyond them. The number's rows are those of a low word as wide
// as several characters: Chinese glyphs stand taller than digits.
Kinds KindsOf(const std::vector<InkWord>& words) {
  int tallest = 0;
  for (const InkWord& w : words) tallest = std::max(tallest, w.Height());
  const std::vector<bool> none(words.size(), false);
  Kinds kinds{none, none, none, none};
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
    kinds.beyondDigits[i] = kinds.foreign[i] && beyond >= kSideReachBeyondPx &&
                            words[i].Height() >= height + kSideReachBeyondPx;
  }
  return kinds;
}

// A number told apart from the name beside it, and the name's part.
struct Parts {
  InkWord number, name;
  bool checkName = false;
};

// The number beside a name told by the number's rows as its lowest wide
// word has them: the side of the widest gap `widest` that holds a glyph
// standing beyond them, when the other holds none. A name told by the gap
// alone, reaching beyond the number no more than a word of digits may, is
// to be checked.
std::optional<Parts> NumberByLowestWord(const std::vector<InkWord>& words, std::size_t widest) {
  const Kinds kinds = KindsOf(words);
  auto anyForeign = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (kinds.foreign[i]) return true;
    }
    return false;
  };
  const bool nameAfter = anyForeign(widest + 1, words.size()) && !anyForeign(0, widest + 1);
  const bool nameBefore = anyForeign(0, widest + 1) && !anyForeign(widest + 1, words.size());
  if (nameAfter == nameBefore) return std::nullopt;
  const std::size_t first = nameAfter ? 0 : widest + 1;
  const std::size_t last = nameAfter ? widest : words.size() - 1;
  bool allClearly = true, beyondDigits = false;
  const std::size_t nameFrom = nameAfter ? widest + 1 : 0;
  const std::size_t nameTo = nameAfter ? words.size() : widest + 1;
  for (std::size_t i = nameFrom; i < nameTo; ++i) {
    if (!kinds.flat[i]) allClearly = allClearly && kinds.clearly[i];
    beyondDigits = beyondDigits || kinds.beyondDigits[i];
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
  if (!allClearly && apart < kNameGap * widestWithin) return std::nullopt;
  // What is left must look like a number of several characters.
  if (run.right - run.left < 3 * run.Height() / 2) return std::nullopt;
  Parts parts{run, words[nameFrom], !allClearly && !beyondDigits};
  for (std::size_t k = nameFrom; k < nameTo; ++k) {
    parts.name.right = words[k].right;
    parts.name.top = std::min(parts.name.top, words[k].top);
    parts.name.bottom = std::max(parts.name.bottom, words[k].bottom);
  }
  return parts;
}

// Which words are flat glyphs (一), by the line's tallest.
std::vector<bool> FlatWords(const std::vector<InkWord>& words) {
  int tallest = 0;
  for (const InkWord& w : words) tallest = std::max(tallest, w.Height());
  std::vector<bool> flat;
  for (const InkWord& w : words) flat.push_back(w.Height() < kFlat * tallest);
  return flat;
}

// The run of words [from, to), apart from the rest by the line's widest gap,
// taken for the number: its bounds, over the rows all of its words span (a
// number falls into several words where a narrow digit's side bearings
// leave wide gaps, and its round digits overshoot the flat ones), and the
// widest gap within it.
struct Run {
  InkWord ink;
  int widestGap = 0;
  bool any = false;  // some word of it is not flat
};

Run RunOf(const std::vector<InkWord>& words, const std::vector<bool>& flat, std::size_t from,
          std::size_t to) {
  Run run;
  run.ink = words[from];
  run.ink.top = words[from].bottom;
  run.ink.bottom = words[from].top;
  for (std::size_t k = from; k < to; ++k) {
    run.ink.right = words[k].right;
    run.widestGap = std::max(run.widestGap, words[k].widestGap);
    if (k > from) run.widestGap = std::max(run.widestGap, words[k].left - words[k - 1].right);
    if (flat[k]) continue;
    run.any = true;
    run.ink.top = std::min(run.ink.top, words[k].top);
    run.ink.bottom = std::max(run.ink.bottom, words[k].bottom);
  }
  return run;
}

// Whether the words [from, to) are a name beside `number`: one of them at
// least stands taller than the number's rows and reaches beyond them, as
// Chinese glyphs do beside digits (a glyph such as 王 may not); `clearly`
// when each of them not flat reaches beyond by far more than a digit could.
struct Name {
  bool name = false;
  bool clearly = true;
};

Name NameBeside(const std::vector<InkWord>& words, const std::vector<bool>& flat, std::size_t from,
                std::size_t to, const InkWord& number) {
  const int height = number.Height();
  const double beyondNeeded = std::max(double(kSideReachBeyondPx), kReachBeyond * height);
  Name name;
  for (std::size_t i = from; i < to; ++i) {
    if (flat[i]) continue;
    const InkWord& w = words[i];
    const int beyond = std::max(0, number.top - w.top) + std::max(0, w.bottom - number.bottom);
    const bool foreign = beyond >= beyondNeeded && w.Height() >= height + kSideReachBeyondPx;
    name.name = name.name || foreign;
    name.clearly = name.clearly && foreign && beyond >= kClearlyBeyond * height;
  }
  return name;
}

// The number, when the words [from, to) are a name beside the rest of the
// line (the words [keepFrom, keepTo)), apart from it by `apart`.
std::optional<InkWord> NumberBesideName(const std::vector<InkWord>& words,
                                        const std::vector<bool>& flat, std::size_t keepFrom,
                                        std::size_t keepTo, std::size_t from, std::size_t to,
                                        int apart) {
  const Run run = RunOf(words, flat, keepFrom, keepTo);
  if (!run.any) return std::nullopt;
  const Name name = NameBeside(words, flat, from, to, run.ink);
  if (!name.name) return std::nullopt;
  if (!name.clearly && apart < kNameGap * run.widestGap) return std::nullopt;
  // What is left must look like a number of several characters.
  if (run.ink.right - run.ink.left < 3 * run.ink.Height() / 2) return std::nullopt;
  return run.ink;
}

// The number beside a name told by the rows of all the words on each side
// of the widest gap `widest`: a number falls into several words where a
// narrow digit's side bearings leave wide gaps, and no one of them need be
// wide enough to stand for the number's rows.
std::optional<InkWord> NumberBySides(const std::vector<InkWord>& words, std::size_t widest) {
  const std::vector<bool> flat = FlatWords(words);
  const int apart = words[widest + 1].left - words[widest].right;
  const std::size_t n = words.size();
  const std::optional<InkWord> nameAfter =
      NumberBesideName(words, flat, 0, widest + 1, widest + 1, n, apart);
  const std::optional<InkWord> nameBefore =
      NumberBesideName(words, flat, widest + 1, n, 0, widest + 1, apart);
  if (nameAfter.has_value() == nameBefore.has_value()) return std::nullopt;
  return nameAfter ? nameAfter : nameBefore;
}

// The band narrowed to a word's bounds.
Band BandOf(const InkWord& w, Band band) {
  band.left = w.left;
  band.right = w.right;
  band.top = w.top;
  band.bottom = w.bottom;
  return band;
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

NumberPart KeepNumberPart(const cv::Mat& marks, const Band& band) {
  NumberPart part{band, std::nullopt};
  if (band.Width() <= 0 || band.Height() <= 0) return part;
  const std::vector<InkWord> words = InkWords(marks, band);
  if (words.size() < 2) return part;
  // The name stands apart from the number by the line's widest gap, on one
  // side of it. Anything else is no label of a number and a name, and is
  // read whole.
  std::size_t widest = 0;
  for (std::size_t i = 1; i + 1 < words.size(); ++i) {
    if (words[i + 1].left - words[i].right > words[widest + 1].left - words[widest].right) {
      widest = i;
    }
  }
  std::optional<InkWord> number;
  if (const std::optional<Parts> parts = NumberByLowestWord(words, widest)) {
    number = parts->number;
    if (parts->checkName) part.checkName = BandOf(parts->name, band);
  } else {
    number = NumberBySides(words, widest);
  }
  if (!number) return part;
  part.number = BandOf(*number, band);
  return part;
}

}  // namespace zubrelt::labels
