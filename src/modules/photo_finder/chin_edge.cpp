#include "modules/photo_finder/chin_edge.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include <opencv2/core.hpp>

namespace zubrelt {

namespace {

// How far the grey must fall at the chin's edge: by so many levels, or by
// this share of the skin's own grey where the skin is darker, since a dark
// face's shade under the chin is as dark as a light one's but starts lower.
constexpr double kChinFall = 10;
constexpr double kChinFallShare = 0.12;

double Median(std::vector<uchar>& values) {
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2),
                   values.end());
  return values[values.size() / 2];
}

// Where the chin is looked for, in the box's heights from its top.
constexpr double kChinWindow[2] = {0.86, 1.42};

// Skin that comes back below a stretch of rows with next to none, once the
// face's own was seen, is the neck's or the chest's (a neckline or an open
// collar below the chin's shadow), so the chin's edge is looked for no lower
// than where that stretch begins. The stretch is longer than the lips are
// high, which are no lit skin either. Gives the rows' count above that edge's
// reach, all of them when no such stretch is.
constexpr double kSkinGap = 0.08;  // box heights
constexpr double kSkinSeen = 0.3;  // a row's lit share
constexpr double kSkinGone = 0.1;  // a row's lit share

std::size_t FaceSkinEnd(const std::vector<double>& lit, int gap) {
  bool seen = false;
  int run = 0;
  for (std::size_t i = 0; i < lit.size(); ++i) {
    seen = seen || lit[i] >= kSkinSeen;
    run = seen && lit[i] < kSkinGone ? run + 1 : 0;
    if (run >= gap) return std::min(lit.size(), i + 1 - std::size_t(run) + 3);
  }
  return lit.size();
}

// A rival edge counts when it scores at least this share of the best and
// lies further from it than one edge's own blur (box heights).
constexpr double kRivalShare = 0.35;
constexpr double kRivalApart = 0.05;
// A fall goes on while each row is darker than the last by this much; the
// reduced copy blurs an edge over about a row more.
constexpr double kFallStep = 0.5;
constexpr double kEdgeBlur = 1;
// An edge has lit skin above it (a row's share): the mouth's and the
// nostrils' shade has none, being no skin.
constexpr double kEdgeSkinAbove = 0.15;

// What a row must show to be scored as the chin's edge: its fall over so
// many rows either side, at least `least` levels, under at least
// `skinAbove` lit skin. The rule cuts without head rules are trimmed by is
// kept as it always was (two rows, ten levels, any skin, the best-scoring
// row itself), so that those cuts keep their bytes; the chin the rules
// judge by looks wider, for the soft fall of a chin's underside, and lower
// for a dark skin, lies half way down its fall (`halfFall`), and is sure
// only under as much lit skin as counts as skin seen (`sureAbove`).
struct EdgeRule {
  std::size_t rows = 2;
  double least = kChinFall;
  double skinAbove = 0;
  bool halfFall = false;
  double sureAbove = 0;
};

// The lit share of the two rows just above `row`.
double LitAbove(const std::vector<double>& lit, std::size_t row) {
  return (lit[row - 2] + lit[row - 1]) / 2;
}

double MeanOf(const std::vector<double>& level, std::size_t from, std::size_t count) {
  double sum = 0;
  for (std::size_t j = from; j < from + count; ++j) sum += level[j];
  return sum / double(count);
}

// The rows' scores as chin edges: each row's fall counts by how much lit
// skin lies just above it and how far it is from where the box puts the
// chin, so the mouth (lips are no skin) and the collar (far down) seldom
// win. 0 for a row that falls by too little to be told from the skin's own
// shading.
std::vector<double> EdgeScores(const std::vector<double>& level, const std::vector<double>& lit,
                               std::size_t end, const EdgeRule& rule, double off0, double offStep) {
  std::vector<double> score(level.size(), 0.0);
  const std::size_t w = rule.rows;
  for (std::size_t i = std::max<std::size_t>(w, 2); i + std::max<std::size_t>(w, 2) < end; ++i) {
    const double fall = MeanOf(level, i - w, w) - MeanOf(level, i + 1, w);
    const double above = LitAbove(lit, i);
    if (fall < rule.least || above < rule.skinAbove) continue;
    const double below = (lit[i + 1] + lit[i + 2]) / 2;
    const double off = off0 + double(i) * offStep;
    score[i] = fall * (0.05 + above) * (0.05 + above) * (1.2 - below) * std::exp(-off * off / 2);
  }
  return score;
}

// The rows a fall through `at` runs over, each darker than the last.
struct Fall {
  std::size_t first = 0;
  std::size_t last = 0;
};

Fall FallThrough(const std::vector<double>& level, std::size_t at) {
  Fall fall{at, at};
  while (fall.first > 0 && level[fall.first - 1] > level[fall.first] + kFallStep) --fall.first;
  while (fall.last + 1 < level.size() && level[fall.last + 1] < level[fall.last] - kFallStep) {
    ++fall.last;
  }
  return fall;
}

// How far the fall through `at` runs either way, and the rows the edge's
// own blur spans beyond it: a chin lit from above shades off gradually into its
// underside, and its lowest point may then lie anywhere along the fall.
double FallLength(const std::vector<double>& level, std::size_t at) {
  const Fall fall = FallThrough(level, at);
  return double(std::max(at - fall.first, fall.last - at)) + kEdgeBlur;
}

// The levels averaged over three rows: the grain and the JPEG's blocks make
// single rows of a long shading rise a level or two, which would end its
// fall short of the shade it runs into.
std::vector<double> Smoothed(const std::vector<double>& level) {
  std::vector<double> smooth = level;
  for (std::size_t i = 1; i + 1 < level.size(); ++i) {
    smooth[i] = (level[i - 1] + level[i] + level[i + 1]) / 3;
  }
  return smooth;
}

// The first row of the fall at least half way down from its top's grey to
// its foot's: the outline of the chin against the shade below it, as a
// blurred step's edge lies half way between its two sides. The
// best-scoring row lies at the fall's top instead, where lit skin is still
// above it, and that is the chin's front rather than its foot.
std::size_t HalfFallRow(const std::vector<double>& level, const Fall& fall) {
  const double half = (level[fall.first] + level[fall.last]) / 2;
  std::size_t row = fall.first;
  while (row < fall.last && level[row] > half) ++row;
  return row;
}

// The chin's row for the best-scoring row `best`, and how far the fall it
// lies on leaves it unsure: for cuts without rules the row itself and its
// fall as it always was; for the rules the row half way down the fall,
// with the fall's reach either side of it followed through the smoothed
// levels, so a shade that goes on darkening below the lit skin (a chin in
// deep shade) counts as room where the chin may lie.
ChinEdge EdgeOnFall(const std::vector<double>& level, std::size_t best, bool halfFall) {
  if (!halfFall) return {double(best), FallLength(level, best)};
  const std::size_t at = HalfFallRow(level, FallThrough(level, best));
  const Fall fall = FallThrough(Smoothed(level), at);
  return {double(at), double(std::max(at - fall.first, fall.last - at)) + kEdgeBlur};
}

// The rows a face's chin is looked for in: their grey, their lit share and
// their scores as its edge by one rule.
struct ChinRows {
  const std::vector<double>& level;
  const std::vector<double>& lit;
  std::vector<double> score;
};

// The best-scoring row's chin, and the spread its rivals and its fall leave.
// An edge with less lit skin above it than `rule.sureAbove` may be the
// mouth's, or a shadow's on a face whose lower half the skin's colour does
// not match (a coloured light): the chin is then as unsure as where the box
// puts it, `priorSpread` either way.
std::optional<ChinEdge> BestEdge(const ChinRows& rows, const EdgeRule& rule, int top, double apart,
                                 double priorSpread) {
  const std::vector<double>& score = rows.score;
  const auto best = std::max_element(score.begin(), score.end());
  if (best == score.end() || *best <= 0) return std::nullopt;
  const std::size_t index = std::size_t(best - score.begin());
  ChinEdge edge = EdgeOnFall(rows.level, index, rule.halfFall);
  if (LitAbove(rows.lit, index) < rule.sureAbove) edge.spread = std::max(edge.spread, priorSpread);
  const double at = edge.at;
  edge.at += top;
  for (std::size_t i = 0; i < score.size(); ++i) {
    const double distance = std::abs(double(i) - at);
    if (score[i] >= kRivalShare * *best && distance > apart) {
      edge.spread = std::max(edge.spread, distance);
    }
  }
  return edge;
}

}  // namespace

std::optional<Skin> SampleSkin(const cv::Mat& ycrcb, const cv::Rect2d& face) {
  const cv::Rect patches[] = {
      cv::Rect(cv::Rect2d(face.x + 0.2 * face.width, face.y + 0.5 * face.height, 0.16 * face.width,
                          0.14 * face.height)),
      cv::Rect(cv::Rect2d(face.x + 0.42 * face.width, face.y + 0.5 * face.height, 0.16 * face.width,
                          0.14 * face.height)),
      cv::Rect(cv::Rect2d(face.x + 0.64 * face.width, face.y + 0.5 * face.height, 0.16 * face.width,
                          0.14 * face.height))};
  std::vector<uchar> channel[3];
  for (const cv::Rect& patch : patches) {
    const cv::Rect inside = patch & cv::Rect(0, 0, ycrcb.cols, ycrcb.rows);
    for (int y = inside.y; y < inside.y + inside.height; ++y) {
      const cv::Vec3b* row = ycrcb.ptr<cv::Vec3b>(y);
      for (int x = inside.x; x < inside.x + inside.width; ++x) {
        for (int c = 0; c < 3; ++c) channel[c].push_back(row[x][c]);
      }
    }
  }
  if (channel[0].size() < 12) return std::nullopt;
  return Skin{Median(channel[0]), Median(channel[1]), Median(channel[2])};
}

// The chin's edge: the row below which the face's middle stops being lit
// skin, where the grey falls to the shade under the chin or the collar.
ChinEdges FindChinEdge(const cv::Mat& grey, const cv::Mat& ycrcb, const Skin& skin,
                       const cv::Rect2d& face) {
  const int left = std::max(0, int(face.x + 0.36 * face.width));
  const int right = std::min(grey.cols, int(face.x + 0.64 * face.width));
  const int top = std::clamp(int(face.y + kChinWindow[0] * face.height), 0, grey.rows);
  const int bottom = std::clamp(int(face.y + kChinWindow[1] * face.height), 0, grey.rows);
  if (bottom - top < 6 || right - left < 4) return {};
  std::vector<double> level(std::size_t(bottom - top)), lit(std::size_t(bottom - top));
  for (int y = top; y < bottom; ++y) {
    level[std::size_t(y - top)] = cv::mean(grey.row(y).colRange(left, right))[0];
    const cv::Vec3b* row = ycrcb.ptr<cv::Vec3b>(y);
    int count = 0;
    for (int x = left; x < right; ++x) count += skin.Lit(row[x]) ? 1 : 0;
    lit[std::size_t(y - top)] = double(count) / (right - left);
  }
  const double prior = face.y + kChinInBox * face.height;
  const std::size_t end = FaceSkinEnd(lit, std::max(3, int(std::lround(kSkinGap * face.height))));
  const double spread = kChinSpread * face.height;
  const double off0 = (top - prior) / spread;
  const double apart = kRivalApart * face.height;
  const EdgeRule kept{};
  const EdgeRule judged{3, std::min(kChinFall, kChinFallShare * skin.y), kEdgeSkinAbove, true,
                        kSkinSeen};
  const ChinRows keptRows{level, lit, EdgeScores(level, lit, end, kept, off0, 1 / spread)};
  const ChinRows judgedRows{level, lit, EdgeScores(level, lit, end, judged, off0, 1 / spread)};
  return {BestEdge(keptRows, kept, top, apart, spread),
          BestEdge(judgedRows, judged, top, apart, spread)};
}

}  // namespace zubrelt
