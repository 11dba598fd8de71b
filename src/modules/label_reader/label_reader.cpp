#include "modules/label_reader/label_reader.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/sheet_resolution.h"
#include "modules/common/mat_bridge.h"
#include "modules/common/paper_units.h"
#include "modules/label_reader/band.h"
#include "modules/label_reader/binarise.h"
#include "modules/label_reader/level.h"
#include "modules/label_reader/number_part.h"
#include "modules/label_reader/tesseract_line.h"

namespace zubrelt {
namespace {

using labels::Band;
using labels::Lengths;
using Reason = LabelRead::Reason;

// Lengths on paper, in millimetres. The label is printed a little apart from
// the photo; the strip starts past the photo's edge line and shadow.
constexpr double kSkip = 0.8;
// How far from the photo a label's first line may start, and how tall the
// line may be: a label is one printed line, 8 to 14 pt, well under 12 mm.
constexpr double kSearchDepth = 9.0;
constexpr double kMaxLineHeight = 12.0;
// A label's line as labels are printed, 8 to 14 pt with a name beside it:
// under 7 mm.
constexpr double kLabelHeight = 7.0;
// Blank rows a line may hold (between a Chinese character's parts).
constexpr double kLineGap = 0.6;
// A label printed close to its photo may be taken into the photo's box by
// the finder: the box's last rows are searched too, for a line of ink set
// off from the photo by blank paper at least this tall (and two rows), or
// this wide when it is taller than a label: a label there taken for none
// would give its photo a student by list order.
constexpr double kInside = kMaxLineHeight + 1.5;
constexpr double kInsideGap = 0.25;
constexpr double kInsideWideGap = 0.8;
// The finder's box may reach a little past the label it took in.
constexpr double kInsideMargin = 3.0;
// Paper, as the blank rows between a photo and its label show it: every
// pixel within this many levels of the paper's.
constexpr int kPaperSpread = 24;
// Bare rows of a pale photo (white or light blue) are a few levels off the
// paper's own grey on average; the paper's are within this.
constexpr double kPaperMean = 5;
// Marks this many levels darker than the paper, but not so dark as ink, are
// a label too light to read (or one printed in light grey): 15 standard
// deviations of a scanner's noise.
constexpr int kFaintSpread = 38;
// A stroke: darker than the paper by this share of the line's darkest.
constexpr double kStrokeShare = 0.3;
// A faint line: its darkest row holds at least this share of the strip's
// core in faint pixels.
constexpr double kFaintShare = 0.02;
// A label's line is looked for this far past the photo's sides; once found,
// it is followed sideways up to three quarters of the photo's width further,
// since a number with a name beside it may be wider than the photo.
constexpr double kWiden = 3.0;
constexpr double kReach = 0.75;

// A line belongs to the photo it is nearer by this much (a share of the
// distance to the other); one about as near to both belongs to neither.
constexpr double kClearlyNearer = 0.75;
// A label's line may lie turned a little off the print's sides (a label
// printed level by a print laid turned): this many degrees either way.
constexpr double kLineTurn = 3.5;
// A turn of the line this small is not worth levelling again.
constexpr double kLevelAgain = 0.25;
// Paper round the line the clerk is shown of it, in millimetres: enough to
// see that nothing of the label was left off.
constexpr double kShownMargin = 1.5;

// A strip beside a photo, in sheet pixels, and how far from its near edge
// the next photo beyond it lies (-1 when none is near).
struct Strip {
  PixelRect area;
  bool below = true;
  int otherGap = -1;
  int coreLeft = 0, coreRight = 0;  // the columns the line is looked for in
  int inside = 0;                   // its rows nearest the photo lie in the photo's box
  // Its sides stop at the sheet's edge or a neighbouring photo, not where
  // the search gives up: nothing of a label goes on beyond them unseen
  // unless its ink reaches them.
  bool leftWall = false, rightWall = false;
};

bool Overlap(int a0, int a1, int b0, int b1) { return std::max(a0, b0) < std::min(a1, b1); }

// The strip under (or above) a photo: deep enough to hold a whole line that
// starts within the search depth, kept clear of the other photos: a
// neighbour in the same row narrows it, one in the next row shortens it.
// The photos' boxes as the view the strip is cut in shows them.
Strip StripBeside(const QImage& sheet, const std::vector<FoundPhoto>& photos, std::size_t at,
                  bool below, const Lengths& len) {
  const PixelRect& box = photos[at].Box;
  Strip strip;
  strip.below = below;
  PixelRect& r = strip.area;
  const int depth = len.Px(kSkip + kSearchDepth + kMaxLineHeight);
  const int reach = std::max(len.Px(kWiden), static_cast<int>(kReach * double(box.Width())));
  r.Left = std::max(0, box.Left - reach);
  r.Right = std::min(sheet.width(), box.Right + reach);
  strip.leftWall = r.Left == 0;
  strip.rightWall = r.Right == sheet.width();
  strip.inside = std::min(len.Px(kInside), static_cast<int>(box.Height() / 3));
  r.Top = below ? box.Bottom - strip.inside : box.Top - depth;
  r.Bottom = below ? box.Bottom + depth : box.Top + strip.inside;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const PixelRect& o = photos[i].Box;
    if (i == at || !Overlap(o.Top, o.Bottom, box.Top, box.Bottom)) continue;
    if (o.Right <= box.Left && o.Right >= r.Left) {
      r.Left = o.Right;
      strip.leftWall = true;
    }
    if (o.Left >= box.Right && o.Left <= r.Right) {
      r.Right = o.Left;
      strip.rightWall = true;
    }
  }
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const PixelRect& o = photos[i].Box;
    if (i == at || !Overlap(o.Left, o.Right, r.Left, r.Right)) continue;
    // How far the photo beyond lies from the strip's near edge, when near.
    const int gap = below ? o.Top - box.Bottom : box.Top - o.Bottom;
    if (gap < 0 || gap > 2 * depth) continue;
    if (strip.otherGap < 0 || gap < strip.otherGap) strip.otherGap = gap;
    if (below) {
      r.Bottom = std::min(r.Bottom, o.Top);
    } else {
      r.Top = std::max(r.Top, o.Bottom);
    }
  }
  const int cutNear = below ? std::max(0, -r.Top) : std::max(0, r.Bottom - sheet.height());
  strip.inside = std::max(0, strip.inside - cutNear);
  r.Top = std::max(0, r.Top);
  r.Bottom = std::min(sheet.height(), r.Bottom);
  strip.coreLeft = std::clamp(box.Left - len.Px(kWiden) - r.Left, 0, int(r.Width()));
  strip.coreRight = std::clamp(box.Right + len.Px(kWiden) - r.Left, 0, int(r.Width()));
  return strip;
}

// The strip's rows, nearest the photo first: how many ink pixels each holds
// within the photo's columns, and whether it is bare paper.
struct Rows {
  std::vector<int> ink;
  std::vector<bool> bare;
  std::vector<int> faint;    // pixels darker than paper, but lighter than ink
  std::vector<double> mean;  // the mean grey
  int paper = 255;           // the paper's grey
  int Count() const { return static_cast<int>(ink.size()); }
  bool Inked(int y) const { return ink[static_cast<std::size_t>(y)] >= 2; }
  bool Bare(int y) const { return bare[static_cast<std::size_t>(y)]; }
  int Faint(int y) const { return faint[static_cast<std::size_t>(y)]; }
  // Bare, and of the paper's own grey on average: not a pale photo.
  bool Paper(int y) const {
    return Bare(y) && std::abs(mean[static_cast<std::size_t>(y)] - paper) <= kPaperMean;
  }
};

// The paper's grey: most of the strip beyond the photo is paper.
int PaperLevel(const cv::Mat& outside) {
  std::vector<uchar> values(outside.begin<uchar>(), outside.end<uchar>());
  if (values.empty()) return 255;
  const auto at = values.begin() + static_cast<std::ptrdiff_t>(values.size() * 3 / 4);
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

// Ink: clearly darker than the paper. Tallies the rows in `rows`.
cv::Mat InkOf(const cv::Mat& grey, const Strip& strip, Rows& rows) {
  const int n = grey.rows;
  const cv::Mat outside = strip.below ? grey.rowRange(std::min(strip.inside, n), n)
                                      : grey.rowRange(0, std::max(0, n - strip.inside));
  const int paper = PaperLevel(outside);
  rows.paper = paper;
  cv::Mat ink;
  cv::threshold(grey, ink, paper * 0.6, 1, cv::THRESH_BINARY_INV);
  const cv::Mat core = grey.colRange(strip.coreLeft, strip.coreRight);
  cv::Mat paperLike, notFaint;
  cv::inRange(core, cv::Scalar(paper - kPaperSpread), cv::Scalar(255), paperLike);
  cv::inRange(core, cv::Scalar(paper - kFaintSpread), cv::Scalar(255), notFaint);
  rows.ink.assign(static_cast<std::size_t>(n), 0);
  rows.bare.assign(static_cast<std::size_t>(n), false);
  rows.faint.assign(static_cast<std::size_t>(n), 0);
  rows.mean.assign(static_cast<std::size_t>(n), 0.0);
  for (int y = 0; y < n; ++y) {
    const std::size_t at = static_cast<std::size_t>(y);
    const int row = strip.below ? y : n - 1 - y;
    rows.ink[at] = cv::countNonZero(ink.row(row).colRange(strip.coreLeft, strip.coreRight));
    rows.bare[at] =
        rows.ink[at] == 0 && cv::countNonZero(paperLike.row(row)) * 50 >= core.cols * 49;
    rows.faint[at] = core.cols - cv::countNonZero(notFaint.row(row)) - rows.ink[at];
    rows.mean[at] = cv::mean(core.row(row))[0];
  }
  return ink;
}

// The line's columns: its ink within the photo's own columns, followed to
// either side across gaps narrower than a few spaces. A line that runs on to
// the strip's side is cut: what can be seen of it is not the whole label.
void FollowSideways(const cv::Mat& ink, const Strip& strip, Band& band) {
  cv::Mat sums;
  cv::reduce(ink.rowRange(band.top, band.bottom), sums, 0, cv::REDUCE_SUM, CV_32S);
  auto inked = [&](int x) { return sums.at<int>(0, x) > 0; };
  band.left = strip.coreRight;
  band.right = strip.coreLeft;
  for (int x = strip.coreLeft; x < strip.coreRight; ++x) {
    if (!inked(x)) continue;
    band.left = std::min(band.left, x);
    band.right = x + 1;
  }
  if (band.right <= band.left) return;
  const int maxGap = (band.bottom - band.top) * 6 / 5;
  for (int x = band.left - 1; x >= 0 && band.left - x <= maxGap; --x) {
    if (inked(x)) band.left = x;
  }
  for (int x = band.right; x < ink.cols && x + 1 - band.right <= maxGap; ++x) {
    if (inked(x)) band.right = x + 1;
  }
  // Followed to within a gap of where the search gave up, it may go on
  // beyond; at the sheet's edge or a neighbour's, only if it comes nearer
  // than a gap between two characters, past which a character may be lost.
  const int wallGap = std::max(2, (band.bottom - band.top) / 2);
  band.cut = band.left <= (strip.leftWall ? wallGap : maxGap) ||
             ink.cols - band.right <= (strip.rightWall ? wallGap : maxGap);
}

// The last row of a line of ink that starts at `first`, on through gaps of
// a few blank rows.
int LineEnd(const Rows& rows, int first, const Lengths& len) {
  int last = first;
  for (int y = first + 1; y < rows.Count() && y - last <= len.Px(kLineGap); ++y) {
    if (rows.Inked(y)) last = y;
  }
  return last;
}

// Whether the `count` rows before row `at` are bare paper.
bool BareBefore(const Rows& rows, int at, int count) {
  if (at < count) return false;
  for (int y = at - count; y < at; ++y) {
    if (!rows.Bare(y)) return false;
  }
  return true;
}

// Whether the `count` rows before row `at` are the paper itself.
bool PaperBefore(const Rows& rows, int at, int count) {
  if (at < count) return false;
  for (int y = at - count; y < at; ++y) {
    if (!rows.Paper(y)) return false;
  }
  return true;
}

// A line the finder took into the photo's box: ink at the box's edge, set
// off from the photo by bare paper. Its first and last rows.
std::optional<std::pair<int, int>> LineInsideBox(const Rows& rows, int inside, const Lengths& len) {
  int y = inside - 1;
  while (y >= 0 && inside - y <= len.Px(kInsideMargin) && !rows.Inked(y)) --y;
  if (y < 0 || !rows.Inked(y)) return std::nullopt;
  int first = y;
  for (int k = y - 1; k >= 0 && first - k <= len.Px(kLineGap); --k) {
    if (rows.Inked(k)) first = k;
  }
  // The line may run on past the box's edge.
  int last = LineEnd(rows, first, len);
  const int gap = std::max(2, len.Px(kInsideGap));
  if (last + 1 - first > len.Px(kMaxLineHeight)) {
    // Run into the photo across a gap narrower than a line may hold: the
    // line starts after the bare paper nearest the box's edge (no row of
    // its digits is bare, so none is lost).
    int k = y;
    while (k >= gap && !BareBefore(rows, k, gap)) --k;
    if (k < gap) return std::nullopt;
    first = k;
    while (first <= y && !rows.Inked(first)) ++first;
    last = LineEnd(rows, first, len);
    // No taller than a label's line: a pale photo's own parts (a shirt
    // below a face) are set off by bare rows too.
    if (last + 1 - first > len.Px(kLabelHeight)) return std::nullopt;
    return std::pair{first, last};
  }
  // Bare paper between the photo and the line, past the line's soft edge:
  // a line set off by only a few rows no taller than a label's.
  int k = first - 1;
  while (k >= 0 && first - k <= len.Px(kLineGap) && !rows.Inked(k) && !rows.Bare(k)) --k;
  if (BareBefore(rows, k + 1, len.Px(kInsideWideGap))) return std::pair{first, last};
  if (!BareBefore(rows, k + 1, gap) || last + 1 - first > len.Px(kLabelHeight)) return std::nullopt;
  return std::pair{first, last};
}

// The line of ink nearest the photo: one the finder took into its box, or
// the first rows with ink beyond it.
std::optional<Band> LineNearest(const cv::Mat& ink, const Rows& rows, const Strip& strip,
                                const Lengths& len) {
  const int n = rows.Count();
  int first = 0, last = 0;
  bool cutByPhoto = false;
  if (const auto in = LineInsideBox(rows, strip.inside, len)) {
    std::tie(first, last) = *in;
  } else {
    const int from = strip.inside + len.Px(kSkip);
    first = from;
    while (first < n && !rows.Inked(first)) ++first;
    if (first >= n) return std::nullopt;
    // Ink where the search starts may be a line begun nearer the photo,
    // apart from it by a row of paper; or one the photo covers in part,
    // which begins at the photo's edge with no paper between. The paper
    // lies past the line's soft edge, a row or two too grey to be bare
    // that holds no ink.
    if (first == from) {
      while (first > 0 && rows.Inked(first - 1)) --first;
      int edge = std::min(first, strip.inside);
      while (edge > 0 && first - edge < len.Px(kLineGap) && !rows.Inked(edge - 1) &&
             !rows.Bare(edge - 1)) {
        --edge;
      }
      cutByPhoto =
          first <= strip.inside + 1 && !PaperBefore(rows, edge, std::max(2, len.Px(kInsideGap)));
    }
    last = LineEnd(rows, first, len);
  }
  Band band;
  band.cut = cutByPhoto || last == n - 1;
  band.far = first - strip.inside - len.Px(kSkip) > len.Px(kSearchDepth);
  band.tooTall = last + 1 - first > len.Px(kMaxLineHeight);
  // A line clearly nearer the next photo than this one is that photo's
  // label; one about as near to both is either's.
  const int fromThis = std::max(0, first - strip.inside);
  const int toOther = strip.otherGap - (last + 1 - strip.inside);
  band.elsewhere = strip.otherGap >= 0 && toOther <= kClearlyNearer * fromThis;
  band.either = strip.otherGap >= 0 && !band.elsewhere && fromThis > kClearlyNearer * toOther;
  band.top = strip.below ? first : n - 1 - last;
  band.bottom = strip.below ? last + 1 : n - first;
  const bool cut = band.cut;
  FollowSideways(ink, strip, band);
  band.cut = band.cut || cut;
  return band;
}

LabelRead Unreadable(Reason reason) {
  return {LabelRead::State::Unreadable, QString(), 0.0, reason};
}

// A row of faint marks where a label would start, nearer this photo than
// any other.
bool FaintLine(const Rows& rows, const Strip& strip, const Lengths& len) {
  const int from = strip.inside + len.Px(kSkip);
  const int to = std::min(rows.Count(), from + len.Px(kSearchDepth));
  const int enough =
      std::max(3, static_cast<int>(kFaintShare * (strip.coreRight - strip.coreLeft)));
  for (int y = from; y < to; ++y) {
    if (rows.Faint(y) < enough) continue;
    const int fromThis = y - strip.inside;
    return strip.otherGap < 0 || strip.otherGap - fromThis > fromThis;
  }
  return false;
}

// The strip on one side of a photo, cut from the sheet in the view `level`
// and levelled, with its ink.
struct StripCut {
  Strip strip;
  cv::Mat grey, ink;
  Rows rows;
};

StripCut CutStrip(const QImage& sheet, const std::vector<FoundPhoto>& photos, std::size_t at,
                  bool below, const Lengths& len, const labels::Level& level) {
  StripCut cut;
  cut.strip = StripBeside(sheet, labels::InView(photos, level), at, below, len);
  if (cut.strip.area.Height() < 1 || cut.strip.coreRight <= cut.strip.coreLeft) return cut;
  const PixelRect bounds =
      labels::SheetBoundsOf(cut.strip.area, level, sheet.width(), sheet.height());
  cut.grey = labels::Levelled(GreyCopy(sheet, bounds), bounds, cut.strip.area, level);
  cut.ink = InkOf(cut.grey, cut.strip, cut.rows);
  return cut;
}

// Every part of the line's strokes, thin ones too (a Ming face's hairlines
// are lighter than its stems), but not the soft edge a scan gives them,
// which closes the gaps between words: darker than the paper by a share of
// the line's darkest strokes.
cv::Mat StrokesOf(const cv::Mat& grey, const Band& band, int paper) {
  const cv::Mat line = grey(cv::Range(band.top, band.bottom), cv::Range(band.left, band.right));
  std::vector<uchar> values(line.begin<uchar>(), line.end<uchar>());
  const auto at = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 50);
  std::nth_element(values.begin(), at, values.end());
  const double darkest = values.empty() ? 0 : *at;
  const double level = paper - std::max(double(kPaperSpread), kStrokeShare * (paper - darkest));
  cv::Mat strokes;
  cv::threshold(grey, strokes, level, 1, cv::THRESH_BINARY_INV);
  return strokes;
}

// What one side of a photo shows: the label there, if any, or what is
// there instead.
struct Side {
  std::optional<LabelRead> read;
  bool farInk = false;  // ink a little beyond where a label starts
  bool faint = false;   // a line too light to be read as print
  PixelRect shown;      // the line of ink found there, also when too far off
};

// The line of ink as the clerk is shown it, in sheet pixels: the upright
// bounds of the levelled view's rectangle round it. Its paper stops at the
// photo's edge; a line the finder took into the photo's box keeps only the
// bare paper it was found by on that side.
PixelRect ShownRect(const QImage& sheet, const Strip& strip, const Band& band, const Lengths& len,
                    const labels::Level& level) {
  const int margin = len.Px(kShownMargin);
  const int top = strip.area.Top + band.top, bottom = strip.area.Top + band.bottom;
  PixelRect r{strip.area.Left + band.left - margin, top - margin,
              strip.area.Left + band.right + margin, bottom + margin};
  const int bare = len.Px(kInsideGap);
  if (strip.below) {
    const int edge = strip.area.Top + strip.inside;
    r.Top = std::max(r.Top, top >= edge ? edge : top - bare);
  } else {
    const int edge = strip.area.Bottom - strip.inside;
    r.Bottom = std::min(r.Bottom, bottom <= edge ? edge : bottom + bare);
  }
  double left = sheet.width(), right = 0, up = sheet.height(), down = 0;
  for (const auto& [x, y] : {std::pair{r.Left, r.Top}, std::pair{r.Right, r.Top},
                             std::pair{r.Left, r.Bottom}, std::pair{r.Right, r.Bottom}}) {
    const SheetPoint at = level.ToSheet(x, y);
    left = std::min(left, at.X);
    right = std::max(right, at.X);
    up = std::min(up, at.Y);
    down = std::max(down, at.Y);
  }
  return PixelRect{std::max(0, static_cast<int>(std::floor(left))),
                   std::max(0, static_cast<int>(std::floor(up))),
                   std::min(sheet.width(), static_cast<int>(std::ceil(right))),
                   std::min(sheet.height(), static_cast<int>(std::ceil(down)))};
}

// The label on one side of the photo: its line found in the strip cut along
// the print's sides, then, when the line itself lies turned in it (a label
// printed level by a print laid turned, or a turn the finder missed a
// little), in the strip cut again along the line.
Side ReadSide(const QImage& sheet, const std::vector<FoundPhoto>& photos, std::size_t at,
              bool below, const Lengths& len, labels::LineReader& reader) {
  Side side;
  labels::Level level = labels::LevelOf(photos[at]);
  StripCut cut = CutStrip(sheet, photos, at, below, len, level);
  if (cut.grey.empty()) return side;
  std::optional<Band> band = LineNearest(cut.ink, cut.rows, cut.strip, len);
  if (band && !band->elsewhere && band->Width() > 0) {
    const cv::Mat line =
        cut.ink(cv::Range(band->top, band->bottom), cv::Range(band->left, band->right));
    const double slope = labels::LineSlope(line, kLineTurn);
    if (std::abs(slope) >= kLevelAgain) {
      const labels::Level along = level.TurnedBy(slope);
      StripCut again = CutStrip(sheet, photos, at, below, len, along);
      std::optional<Band> levelled = LineNearest(again.ink, again.rows, again.strip, len);
      if (levelled) {
        cut = std::move(again);
        band = levelled;
        level = along;
      }
    }
  }
  if (!band) {
    side.faint = FaintLine(cut.rows, cut.strip, len);
    return side;
  }
  if (band->elsewhere) return side;
  side.shown = ShownRect(sheet, cut.strip, *band, len, level);
  if (band->far) {
    side.farInk = true;
    return side;
  }
  if (band->tooTall || band->cut || band->either) {
    side.read = Unreadable(band->cut ? Reason::Cut : Reason::OutOfPlace);
    return side;
  }
  const cv::Mat marks = StrokesOf(cut.grey, *band, cut.rows.paper);
  Band whole = *band;
  labels::TakeInThinStrokes(marks, whole);
  const labels::NumberPart part = labels::KeepNumberPart(marks, whole);
  // A name told by the gap alone that reads as digits was part of the
  // number: cut off, the number would read as a shorter one.
  const bool digits = part.checkName && reader.ReadsAsCharacters(cut.grey, *part.checkName);
  side.read = reader.Read(cut.grey, digits ? whole : part.number);
  return side;
}

}  // namespace

std::vector<LabelRead> ReadLabels(const QImage& sheet, const std::vector<FoundPhoto>& photos,
                                  const QString& alphabet) {
  const Lengths len{
      PixelsPerMillimetre(SheetDpi(sheet.width(), sheet.height(), sheet.dotsPerMeterX()))};
  labels::LineReader reader(alphabet);
  std::vector<LabelRead> reads;
  reads.reserve(photos.size());
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const Side below = ReadSide(sheet, photos, i, true, len, reader);
    std::optional<LabelRead> read = below.read;
    Side above;
    if (!read) {
      above = ReadSide(sheet, photos, i, false, len, reader);
      read = above.read;
    }
    // Ink a little beyond where a label starts, and nearer this photo than
    // any other, may be its label beside a box the finder drew short: a
    // photo said to carry no label takes a student by list order, so it is
    // unreadable rather than absent. So is a label too light to read.
    if (!read && (below.farInk || above.farInk)) read = Unreadable(Reason::OutOfPlace);
    if (!read && (below.faint || above.faint)) read = Unreadable(Reason::TooFaint);
    if (read) read->strip = below.read || above.shown.IsEmpty() ? below.shown : above.shown;
    reads.push_back(read.value_or(LabelRead{}));
  }
  return reads;
}

}  // namespace zubrelt
