#include "modules/photo_finder/label_trim.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "modules/photo_finder/edges.h"

namespace zubrelt::finder {
namespace {

// How one row across a side looks, a few pixels into the frame: its mean
// grey, and how many of its pixels are marked or inked.
struct RowLook {
  double mean = 0;
  int marked = 0, inked = 0, seen = 0;
  bool Bare(double paper, const FinderParameters& p) const {
    return seen > 0 && inked == 0 && !MoreThan(marked, seen, p.bareMarked) &&
           std::abs(mean - paper) <= p.bareMean;
  }
  bool Text(double paper, const FinderParameters& p) const {
    return !Bare(paper, p) && !MoreThan(marked, seen, p.textRowMarked);
  }
};

RowLook RowInside(const GreySampler& grey, const Side& side, double paper, int depth,
                  const FinderParameters& p) {
  RowLook row;
  double sum = 0;
  for (double s = side.length * p.labelRowSpan.from; s < side.length * p.labelRowSpan.to;
       s += p.labelRowStep) {
    const int x = Nearest(side.start.X + s * side.ux + depth * side.nx);
    const int y = Nearest(side.start.Y + s * side.uy + depth * side.ny);
    if (!grey.Inside(x, y)) continue;
    const int g = grey.At(x, y);
    sum += g;
    ++row.seen;
    row.marked += std::abs(g - paper) > p.labelMarked ? 1 : 0;
    row.inked += paper - g > p.strokeDarker ? 1 : 0;
  }
  row.mean = row.seen ? sum / row.seen : 0;
  return row;
}

// The rows across a side, read as they are first asked for.
class Rows {
 public:
  Rows(const GreySampler& grey, const Side& side, double paper, const FinderParameters& p)
      : grey_(grey), side_(side), paper_(paper), p_(p) {}
  const RowLook& operator[](int o) {
    while (static_cast<int>(looks_.size()) <= o) {
      looks_.push_back(RowInside(grey_, side_, paper_, static_cast<int>(looks_.size()), p_));
    }
    return looks_[static_cast<std::size_t>(o)];
  }
  bool Bare(int o) { return (*this)[o].Bare(paper_, p_); }

 private:
  const GreySampler& grey_;
  const Side& side_;
  double paper_;
  const FinderParameters& p_;
  std::vector<RowLook> looks_;
};

// The line of text from row `o` on, up to the bare band after it: where the
// band ends (`o` moves there), or nothing when what lies there is no line of
// a label's text parted from the print by bare paper.
std::optional<int> TextThenBand(Rows& look, int& o, int rows, double paper,
                                const FinderParameters& p) {
  const int textFrom = o;
  int bareRun = 0, marked = 0, inked = 0, seen = 0;
  for (; o < rows && bareRun < p.leastGap; ++o) {
    const RowLook& row = look[o];
    if (row.Bare(paper, p)) {
      ++bareRun;
      continue;
    }
    // A row covered with marks is a broad printed area: the print itself.
    if (!row.Text(paper, p)) return std::nullopt;
    bareRun = 0;
    marked += row.marked;
    inked += row.inked;
    seen += row.seen;
  }
  const int textRows = o - bareRun - textFrom;
  if (bareRun < p.leastGap || textRows < p.leastText || textRows > p.mostText || inked == 0 ||
      MoreThan(inked, seen, p.textInk) || LessThan(inked, marked, p.textDark)) {
    return std::nullopt;
  }
  return bareRun;
}

// The paper's grey just beyond a side, outside a label taken in: the paper
// the label is printed on, which uneven light may have left a few levels
// off the coarse map's. Where the side cuts through the label's lowest
// strokes, some rows beyond are darker: the lightest row is the paper.
double PaperBeyond(const GreySampler& grey, const Side& side, double fallback,
                   const FinderParameters& p) {
  double lightest = -1;
  for (int d = p.paperBeyondFrom; d <= p.paperBeyondTo; d += p.paperBeyondStep) {
    const RowLook row = RowInside(grey, side, fallback, -d, p);
    if (row.seen > 0) lightest = std::max(lightest, row.mean);
  }
  return lightest < 0 ? fallback : lightest;
}

}  // namespace

std::optional<double> LabelBeyond(const GreySampler& grey, const Side& side, double paper,
                                  double depth, const FinderParameters& p) {
  const int rows = static_cast<int>(std::min<double>(p.labelReach, depth * p.labelShare));
  Rows look(grey, side, paper, p);
  int o = 0;
  while (o < rows && look.Bare(o)) ++o;
  const std::optional<int> bareRun = TextThenBand(look, o, rows, paper, p);
  if (!bareRun) return std::nullopt;
  // The band ends where its grey moves: a faint edge line, or a white print
  // a shade off the paper, shows over the whole side's width at once.
  double band = 0;
  for (int i = o - *bareRun; i < o; ++i) band += look[i].mean / *bareRun;
  while (o < rows && look.Bare(o) && std::abs(look[o].mean - band) <= p.bandSteady) ++o;
  if (o + 2 >= rows) return std::nullopt;
  // The print's edge is the steepest change close after the bare band, as
  // the edge search places it.
  const int first = o;
  int best = first;
  double bestSlope = -1;
  for (int i = std::max(1, first - p.labelSteepestBefore);
       i <= std::min(first + p.labelSteepestAfter, rows - 2); ++i) {
    // The row after first: reading it may add rows, and move those before.
    const double after = look[i + 1].mean;
    const double slope = std::abs(after - look[i - 1].mean);
    if (slope > bestSlope) {
      bestSlope = slope;
      best = i;
    }
  }
  return best + 0.5;
}

Frame WithoutLabels(const cv::Mat& sheet, const cv::Mat& paperLevel, Frame f,
                    const FinderParameters& p) {
  const GreySampler grey(sheet);
  for (const std::size_t k : {std::size_t{0}, std::size_t{2}}) {
    const Side side = SideOf(f, static_cast<int>(k));
    const double depth = f.reach[0] + f.reach[2];
    const double paper = PaperBeyond(grey, side, PaperNear(paperLevel, side, p), p);
    if (const auto edge = LabelBeyond(grey, side, paper, depth, p)) {
      f.reach[k] -= *edge;
    }
  }
  return f;
}

}  // namespace zubrelt::finder
