#include "modules/label_reader/line_checks.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include <opencv2/core.hpp>

namespace zubrelt::labels {
namespace {

using Reason = LabelRead::Reason;

// A character standing this much taller than the line's median is not in
// the number's script: Chinese glyphs fill the em, digits and capitals
// about three quarters of it.
constexpr double kForeignHeight = 1.16;
// A piece of ink lower than this share of the median is a speck.
constexpr double kSpeck = 0.3;
// Print and a hand apart, measured on ten thousand labels in Debian's
// printed faces and on written numbers in its handwriting faces (each digit
// a little turned, larger or smaller), 150 to 300 dpi, as shares of the
// characters' height. Print: tops and bottoms on two straight lines within
// 4 % (never beyond 7 %), heights within 7 % (one face's digits at 150 dpi
// within 12 %), two of the same digit alike within 3 % (5 %). Where some
// characters touch, each piece of ink is not one character and the twins
// cannot be told: the lines and heights must then be tighter. Where twins
// stand alike as print's do (a hand's differ by 5 % or more; two pairs of
// them, for one pair may come out alike by chance), a face's own
// uneven digits (Noto Serif CJK's at 150 dpi) are let stand a little more
// unevenly. A hand whose digits join up leaves fewer pieces than 0.6 a
// character. A written number within all of these would still be read as
// print.
constexpr double kStrayFromLines = 0.06;
constexpr double kHeightsDiffer = 0.11;
constexpr double kTwinsDiffer = 0.07;
constexpr double kTwinsAlike = 0.04;
constexpr int kTwinPairs = 2;
constexpr double kStrayFromLinesTwinsAlike = 0.075;
constexpr double kHeightsDifferTwinsAlike = 0.135;
constexpr double kStrayFromLinesJoined = 0.05;
constexpr double kHeightsDifferJoined = 0.09;
constexpr double kJoinedUp = 0.6;
// Fewer characters than this are too few to tell print from a hand.
constexpr int kFewestCharacters = 4;

LabelRead Unreadable(Reason reason) {
  return {LabelRead::State::Unreadable, QString(), 0.0, reason};
}

// Whether every stroke of the line went into a character: Tesseract may pass
// over a glyph it cannot match to the alphabet, and the number left would
// be a shorter one, possibly another student's.
bool EveryGlyphRead(const cv::Mat& line, const std::vector<Word>& words) {
  std::vector<bool> covered(static_cast<std::size_t>(line.cols), false);
  for (const Word& w : words) {
    for (const Glyph& g : w.glyphs) {
      for (int x = std::max(0, g.left - 2); x < std::min(line.cols, g.right + 2); ++x) {
        covered[static_cast<std::size_t>(x)] = true;
      }
    }
  }
  cv::Mat inkPerColumn;
  cv::reduce(255 - line, inkPerColumn, 0, cv::REDUCE_SUM, CV_32S);
  int run = 0;
  for (int x = 0; x < line.cols; ++x) {
    const bool inked = inkPerColumn.at<int>(0, x) >= 2 * 255;
    run = inked && !covered[static_cast<std::size_t>(x)] ? run + 1 : 0;
    if (run > 3) return false;
  }
  return true;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// Whether the characters stand alike: the number's digits and capitals are
// one height, give or take a round glyph's overshoot; a taller one is a
// Chinese character the alphabet forced into a digit.
bool OneHeight(const std::vector<Word>& words) {
  std::vector<double> heights;
  for (const Word& w : words) {
    for (const Glyph& g : w.glyphs) heights.push_back(g.bottom - g.top);
  }
  const double limit = Median(heights) * kForeignHeight;
  return std::all_of(heights.begin(), heights.end(), [&](double h) { return h <= limit; });
}

// Whether the line is as wide as that many characters of its height: a
// stroke read as one digit spans far more than a digit, a smear read as
// many digits far less.
bool PlausibleWidth(const cv::Mat& line, const std::vector<Word>& words) {
  cv::Mat inkPerColumn;
  cv::reduce(255 - line, inkPerColumn, 0, cv::REDUCE_SUM, CV_32S);
  int left = line.cols, right = 0;
  for (int x = 0; x < line.cols; ++x) {
    if (inkPerColumn.at<int>(0, x) == 0) continue;
    left = std::min(left, x);
    right = x + 1;
  }
  double characters = double(words.size()) - 1;  // a space each between words
  for (const Word& w : words) characters += double(w.glyphs.size());
  const double height = line.rows - 2 * kMargin;
  const double width = right - left;
  return width <= characters * 1.1 * height && width >= characters * 0.3 * height;
}

// A run of inked columns of the line: a character, or several touching.
struct Piece {
  int left = 0, right = 0;
  double top = 0, bottom = 0;  // to a fraction of a pixel
  double Height() const { return bottom - top; }
};

// Where a piece's ink starts from above and ends below, to a fraction of a
// pixel: the rows at which the darkest of its columns crosses half way from
// paper to ink, between the pixels' centres.
void InkRows(const cv::Mat& grey, Piece& piece) {
  std::vector<double> dark(static_cast<std::size_t>(grey.rows), 0.0);
  for (int y = 0; y < grey.rows; ++y) {
    const uchar* row = grey.ptr<uchar>(y);
    int darkest = 255;
    for (int x = piece.left; x < piece.right; ++x) darkest = std::min(darkest, int(row[x]));
    dark[static_cast<std::size_t>(y)] = (255 - darkest) / 255.0;
  }
  auto crossing = [&](int from, int step) {
    double before = 0;
    for (int y = from; y >= 0 && y < grey.rows; y += step) {
      const double d = dark[static_cast<std::size_t>(y)];
      if (d >= 0.5) {
        // Between the centre of the row before (y - step) and this one's.
        const double f = (0.5 - before) / std::max(1e-6, d - before);
        return y + 0.5 - step + step * f;
      }
      before = d;
    }
    return double(from);
  };
  piece.top = crossing(0, 1);
  piece.bottom = crossing(grey.rows - 1, -1);
}

// The line's pieces, specks left out: a dot of dust or a broken stroke's
// crumb says nothing of how the characters stand.
std::vector<Piece> PiecesOf(const PreparedLine& line) {
  cv::Mat inkPerColumn;
  cv::reduce(255 - line.binary, inkPerColumn, 0, cv::REDUCE_SUM, CV_32S);
  std::vector<Piece> pieces;
  for (int x = 0; x < line.binary.cols; ++x) {
    if (inkPerColumn.at<int>(0, x) == 0) continue;
    if (pieces.empty() || pieces.back().right < x) pieces.push_back({x, x + 1});
    pieces.back().right = x + 1;
  }
  for (Piece& p : pieces) InkRows(line.grey, p);
  std::vector<double> heights;
  for (const Piece& p : pieces) heights.push_back(p.Height());
  const double tall = Median(heights);
  std::erase_if(pieces, [&](const Piece& p) { return p.Height() < kSpeck * tall; });
  return pieces;
}

// How far each point lies from the least-squares line through them.
std::vector<double> OffLine(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = double(x.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    sxy += x[i] * y[i];
  }
  const double d = n * sxx - sx * sx;
  const double slope = std::abs(d) < 1e-9 ? 0 : (n * sxy - sx * sy) / d;
  const double at = (sy - slope * sx) / n;
  std::vector<double> off;
  for (std::size_t i = 0; i < x.size(); ++i) off.push_back(y[i] - (at + slope * x[i]));
  return off;
}

double Largest(const std::vector<double>& values) {
  double worst = 0;
  for (const double v : values) worst = std::max(worst, std::abs(v));
  return worst;
}

// How differently two pieces read as the same character stand, when every
// piece is one character: print sets a glyph alike wherever it stands, a
// hand writes it a little differently each time. The largest difference of
// their heights, or of how far their tops or bottoms lie off the line, a
// share of the median height.
std::pair<double, int> TwinsDiffer(const std::vector<double>& heights,
                                   const std::vector<double>& tops,
                                   const std::vector<double>& bottoms,
                                   const std::vector<Word>& words, double height) {
  QString characters;
  for (const Word& w : words) characters += w.text;
  if (characters.size() != static_cast<qsizetype>(heights.size())) return {0, 0};
  double worst = 0;
  int pairs = 0;
  for (std::size_t i = 0; i < heights.size(); ++i) {
    for (std::size_t k = i + 1; k < heights.size(); ++k) {
      if (characters[static_cast<qsizetype>(i)] != characters[static_cast<qsizetype>(k)]) continue;
      ++pairs;
      worst = std::max({worst, std::abs(heights[i] - heights[k]), std::abs(tops[i] - tops[k]),
                        std::abs(bottoms[i] - bottoms[k])});
    }
  }
  return {worst / height, pairs};
}

// Whether the characters stand as a hand writes them, never print.
bool Uneven(const Unevenness& u, int characters) {
  if (u.pieces < std::max(3.0, kJoinedUp * characters)) return true;
  if (u.pieces == characters && u.twinPairs >= kTwinPairs && u.twins <= kTwinsAlike) {
    return u.lines > kStrayFromLinesTwinsAlike || u.heights > kHeightsDifferTwinsAlike;
  }
  if (u.pieces == characters) {
    return u.lines > kStrayFromLines || u.heights > kHeightsDiffer || u.twins > kTwinsDiffer;
  }
  return u.lines > kStrayFromLinesJoined || u.heights > kHeightsDifferJoined;
}

}  // namespace

Unevenness UnevennessOf(const PreparedLine& line, const std::vector<Word>& words) {
  const std::vector<Piece> pieces = PiecesOf(line);
  std::vector<double> x, tops, bottoms, heights;
  for (const Piece& p : pieces) {
    x.push_back((p.left + p.right) / 2.0);
    tops.push_back(p.top);
    bottoms.push_back(p.bottom);
    heights.push_back(p.Height());
  }
  Unevenness u;
  u.pieces = static_cast<int>(pieces.size());
  const double height = Median(heights);
  if (x.size() < 3 || height <= 0) return u;
  const std::vector<double> topsOff = OffLine(x, tops), bottomsOff = OffLine(x, bottoms);
  u.lines = std::max(Largest(topsOff), Largest(bottomsOff)) / height;
  u.heights = (*std::max_element(heights.begin(), heights.end()) -
               *std::min_element(heights.begin(), heights.end())) /
              height;
  std::tie(u.twins, u.twinPairs) = TwinsDiffer(heights, topsOff, bottomsOff, words, height);
  return u;
}

bool WholeLineRead(const PreparedLine& line, const std::vector<Word>& words) {
  return !words.empty() && EveryGlyphRead(line.binary, words) && OneHeight(words) &&
         PlausibleWidth(line.binary, words);
}

LabelRead NumberOf(const PreparedLine& line, const std::vector<Word>& words) {
  LabelRead read{LabelRead::State::Read, QString(), 100.0};
  int characters = 0;
  for (const Word& w : words) {
    if (!read.text.isEmpty()) read.text += QLatin1Char(' ');
    read.text += w.text;
    read.confidence = std::min(read.confidence, w.confidence);
    characters += static_cast<int>(w.glyphs.size());
  }
  if (!WholeLineRead(line, words)) return Unreadable(Reason::NotListsCharacters);
  if (characters < kFewestCharacters) return Unreadable(Reason::Unsure);
  const Unevenness u = UnevennessOf(line, words);
  if (Uneven(u, characters)) {
    return Unreadable(Reason::Handwritten);
  }
  read.confidence = std::clamp(read.confidence, 0.0, 100.0);
  return read;
}

}  // namespace zubrelt::labels
