#include "modules/label_reader/label_reader.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/sheet_resolution.h"
#include "modules/common/mat_bridge.h"
#include "modules/common/paper_units.h"

namespace zubrelt {
namespace {

// Lengths on paper, in millimetres. The label is printed a little apart from
// the photo; the strip starts past the photo's edge line and shadow.
constexpr double kSkip = 0.8;
// How far from the photo a label's first line may start, and how tall the
// line may be: a label is one printed line, 8 to 14 pt, well under 12 mm.
constexpr double kSearchDepth = 9.0;
constexpr double kMaxLineHeight = 12.0;
// Blank rows a line may hold (between a Chinese character's parts).
constexpr double kLineGap = 0.6;
// A label printed close to its photo may be taken into the photo's box by
// the finder: the box's last rows are searched too, for a line of ink set
// off from the photo by blank paper at least this tall.
constexpr double kInside = kMaxLineHeight + 1.5;
constexpr double kInsideGap = 0.8;
// The finder's box may reach a little past the label it took in.
constexpr double kInsideMargin = 3.0;
// Paper, as the blank rows between a photo and its label show it: every
// pixel within this many levels of the paper's.
constexpr int kPaperSpread = 24;
// A label's line is looked for this far past the photo's sides; once found,
// it is followed sideways up to three quarters of the photo's width further,
// since a number with a name beside it may be wider than the photo.
constexpr double kWiden = 3.0;
constexpr double kReach = 0.75;

// Tesseract reads digits best when they are 30 to 40 pixels tall.
constexpr double kReadHeight = 34.0;
// A word whose glyphs stand this much taller than the line's shortest word
// is not in the number's script: Chinese glyphs fill the em, digits and
// capitals about three quarters of it.
constexpr double kForeignHeight = 1.16;
// White round the line handed to Tesseract, in its pixels.
constexpr int kMargin = 16;
// Paper round the line the clerk is shown of it, in millimetres: enough to
// see that nothing of the label was left off.
constexpr double kShownMargin = 1.5;

struct Lengths {
  double perMm = 0;
  int Px(double mm) const { return std::max(1, static_cast<int>(mm * perMm + 0.5)); }
};

// A line of ink found in a strip, in the strip's own pixels.
struct Band {
  int top = 0, bottom = 0;  // rows, bottom exclusive
  int left = 0, right = 0;  // columns, right exclusive
  bool tooTall = false;
  bool elsewhere = false;  // it lies nearer another photo than this one
  bool cut = false;        // it runs on past the strip's side
  bool far = false;        // it starts farther from the photo than a label does
};

// A strip beside a photo, in sheet pixels, and how far from its near edge
// the next photo beyond it lies (-1 when none is near).
struct Strip {
  PixelRect area;
  bool below = true;
  int otherGap = -1;
  int coreLeft = 0, coreRight = 0;  // the columns the line is looked for in
  int inside = 0;                   // its rows nearest the photo lie in the photo's box
};

bool Overlap(int a0, int a1, int b0, int b1) { return std::max(a0, b0) < std::min(a1, b1); }

// The strip under (or above) a photo: deep enough to hold a whole line that
// starts within the search depth, kept clear of the other photos: a
// neighbour in the same row narrows it, one in the next row shortens it.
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
  strip.inside = std::min(len.Px(kInside), static_cast<int>(box.Height() / 3));
  r.Top = below ? box.Bottom - strip.inside : box.Top - depth;
  r.Bottom = below ? box.Bottom + depth : box.Top + strip.inside;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const PixelRect& o = photos[i].Box;
    if (i == at || !Overlap(o.Top, o.Bottom, box.Top, box.Bottom)) continue;
    if (o.Right <= box.Left) r.Left = std::max(r.Left, o.Right);
    if (o.Left >= box.Right) r.Right = std::min(r.Right, o.Left);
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
  int Count() const { return static_cast<int>(ink.size()); }
  bool Inked(int y) const { return ink[static_cast<std::size_t>(y)] >= 2; }
  bool Bare(int y) const { return bare[static_cast<std::size_t>(y)]; }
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
  cv::Mat ink;
  cv::threshold(grey, ink, paper * 0.6, 1, cv::THRESH_BINARY_INV);
  const cv::Mat core = grey.colRange(strip.coreLeft, strip.coreRight);
  cv::Mat paperLike;
  cv::inRange(core, cv::Scalar(paper - kPaperSpread), cv::Scalar(255), paperLike);
  rows.ink.assign(static_cast<std::size_t>(n), 0);
  rows.bare.assign(static_cast<std::size_t>(n), false);
  for (int y = 0; y < n; ++y) {
    const std::size_t at = static_cast<std::size_t>(y);
    const int row = strip.below ? y : n - 1 - y;
    rows.ink[at] = cv::countNonZero(ink.row(row).colRange(strip.coreLeft, strip.coreRight));
    rows.bare[at] =
        rows.ink[at] == 0 && cv::countNonZero(paperLike.row(row)) * 50 >= core.cols * 49;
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
  // Followed to within a gap of the side, it may go on beyond.
  band.cut = band.left <= maxGap || ink.cols - band.right <= maxGap;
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
  const int last = LineEnd(rows, first, len);
  if (last + 1 - first > len.Px(kMaxLineHeight)) return std::nullopt;
  // Bare paper between the photo and the line, past the line's soft edge.
  int k = first - 1;
  while (k >= 0 && first - k <= len.Px(kLineGap) && !rows.Inked(k) && !rows.Bare(k)) --k;
  const int gap = len.Px(kInsideGap);
  if (k + 1 - gap < 0) return std::nullopt;
  for (int end = k - gap; k > end; --k) {
    if (!rows.Bare(k)) return std::nullopt;
  }
  return std::pair{first, last};
}

// The line of ink nearest the photo: one the finder took into its box, or
// the first rows with ink beyond it.
std::optional<Band> LineNearest(const cv::Mat& ink, const Rows& rows, const Strip& strip,
                                const Lengths& len) {
  const int n = rows.Count();
  int first = 0, last = 0;
  if (const auto in = LineInsideBox(rows, strip.inside, len)) {
    std::tie(first, last) = *in;
  } else {
    const int from = strip.inside + len.Px(kSkip);
    first = from;
    while (first < n && !rows.Inked(first)) ++first;
    if (first >= n) return std::nullopt;
    last = LineEnd(rows, first, len);
  }
  Band band;
  band.far = first - strip.inside - len.Px(kSkip) > len.Px(kSearchDepth);
  band.tooTall = last + 1 - first > len.Px(kMaxLineHeight);
  // A line nearer the next photo than this one is that photo's label.
  const int fromThis = std::max(0, first - strip.inside);
  const int toOther = strip.otherGap - (last + 1 - strip.inside);
  band.elsewhere = strip.otherGap >= 0 && toOther < fromThis;
  band.top = strip.below ? first : n - 1 - last;
  band.bottom = strip.below ? last + 1 : n - first;
  FollowSideways(ink, strip, band);
  return band;
}

// A stretch of the line between wide blank gaps: a word, or a run of
// Chinese characters, with the rows its ink spans.
struct InkWord {
  int left = 0, right = 0, top = 0, bottom = 0;
  int Height() const { return bottom - top; }
};

std::vector<InkWord> InkWords(const cv::Mat& ink, const Band& band) {
  const cv::Mat line = ink(cv::Range(band.top, band.bottom), cv::Range(band.left, band.right));
  cv::Mat cols;
  cv::reduce(line, cols, 0, cv::REDUCE_SUM, CV_32S);
  // Digits stand closer than this, a space and the side bearings about it
  // farther.
  const int wordGap = std::max(2, (band.bottom - band.top) * 3 / 10);
  std::vector<InkWord> words;
  int lastInk = -wordGap - 1;
  for (int x = 0; x < line.cols; ++x) {
    if (cols.at<int>(0, x) == 0) continue;
    if (x - lastInk > wordGap) words.push_back({x, x + 1, 0, 0});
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

// Narrows the band to the number: the widest run of words no taller than
// the line's shortest full word. Chinese glyphs fill the em, digits and
// capitals about three quarters of it, so a name beside the number stands
// taller, and read with the number's alphabet would only spoil it.
void KeepNumberPart(const cv::Mat& ink, Band& band) {
  if (band.right <= band.left || band.bottom <= band.top) return;
  const std::vector<InkWord> words = InkWords(ink, band);
  // A Chinese character is about as wide as it is tall; a narrow word is a
  // digit or two, whose height at a coarse scan says nothing.
  auto wide = [](const InkWord& w) { return w.right - w.left >= w.Height() * 7 / 10; };
  int shortest = 0;
  for (const InkWord& w : words) {
    if (wide(w) && (shortest == 0 || w.Height() < shortest)) shortest = w.Height();
  }
  if (shortest == 0) return;
  auto fits = [&](const InkWord& w) { return w.Height() <= kForeignHeight * shortest || !wide(w); };
  std::optional<InkWord> best;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < words.size();) {
    if (!fits(words[i])) {
      ++i;
      continue;
    }
    InkWord run = words[i];
    const std::size_t start = i;
    for (; i < words.size() && fits(words[i]); ++i) {
      run.right = words[i].right;
      run.top = std::min(run.top, words[i].top);
      run.bottom = std::max(run.bottom, words[i].bottom);
    }
    if (!best || run.right - run.left > best->right - best->left) {
      best = run;
      kept = i - start;
    }
  }
  // What is left must look like a number of several characters; else the
  // whole line is read, and judged as a whole.
  if (!best || kept == words.size() || best->right - best->left < 3 * best->Height() / 2) return;
  band.left = best->left;
  band.right = best->right;
  band.top = best->top;
  band.bottom = best->bottom;
}

// The line, scaled so its text is about kReadHeight pixels tall, made black
// on white with a white margin, as Tesseract reads best.
cv::Mat PreparedLine(const cv::Mat& grey, const Band& band) {
  const int height = band.bottom - band.top;
  // Nothing beside the line: a neighbouring photo's edge or a name's stroke
  // would be ink no character of the number accounts for.
  const cv::Rect keep =
      cv::Rect(band.left - 1, band.top - 1, band.right - band.left + 2, height + 2) &
      cv::Rect(0, 0, grey.cols, grey.rows);
  const double scale = std::clamp(kReadHeight / height, 0.2, 8.0);
  cv::Mat scaled;
  cv::resize(grey(keep), scaled, cv::Size(), scale, scale,
             scale > 1 ? cv::INTER_CUBIC : cv::INTER_AREA);
  cv::Mat binary;
  cv::threshold(scaled, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  cv::copyMakeBorder(binary, binary, kMargin, kMargin, kMargin, kMargin, cv::BORDER_CONSTANT,
                     cv::Scalar(255));
  return binary;
}

struct Word {
  QString text;
  double confidence = 100;                   // the lowest of its characters'
  std::vector<std::pair<int, int>> columns;  // each character's, right exclusive
  std::vector<int> heights;                  // each character's
};

std::vector<Word> WordsOf(tesseract::TessBaseAPI& api, const QString& alphabet) {
  std::vector<Word> words;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it) return words;
  bool startWord = true;
  do {
    if (it->Empty(tesseract::RIL_SYMBOL)) continue;
    const std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_SYMBOL));
    const QString symbol = QString::fromUtf8(utf8 ? utf8.get() : "");
    int left = 0, top = 0, right = 0, bottom = 0;
    it->BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom);
    // A character outside the alphabet ends a word as a space does.
    const bool fits = !symbol.isEmpty() && std::all_of(symbol.begin(), symbol.end(), [&](QChar c) {
      return alphabet.contains(c);
    });
    if (!fits) {
      startWord = true;
      continue;
    }
    if (startWord || it->IsAtBeginningOf(tesseract::RIL_WORD)) {
      words.push_back({QString(), 100.0, {}, {}});
      startWord = false;
    }
    Word& word = words.back();
    word.text += symbol;
    word.confidence = std::min(word.confidence, double(it->Confidence(tesseract::RIL_SYMBOL)));
    word.columns.emplace_back(left, right);
    word.heights.push_back(bottom - top);
  } while (it->Next(tesseract::RIL_SYMBOL));
  return words;
}

// Whether every stroke of the line went into a character: Tesseract may pass
// over a glyph it cannot match to the alphabet, and the number left would
// be a shorter one, possibly another student's.
bool EveryGlyphRead(const cv::Mat& line, const std::vector<Word>& words) {
  std::vector<bool> covered(static_cast<std::size_t>(line.cols), false);
  for (const Word& w : words) {
    for (const auto& [left, right] : w.columns) {
      for (int x = std::max(0, left - 2); x < std::min(line.cols, right + 2); ++x) {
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

// Whether the characters stand alike: the number's digits and capitals are
// one height, give or take a round glyph's overshoot; a taller one is a
// Chinese character the alphabet forced into a digit.
bool OneHeight(const std::vector<Word>& words) {
  std::vector<int> heights;
  for (const Word& w : words) heights.insert(heights.end(), w.heights.begin(), w.heights.end());
  if (heights.empty()) return true;
  std::vector<int> sorted = heights;
  const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
  std::nth_element(sorted.begin(), middle, sorted.end());
  const double limit = *middle * kForeignHeight;
  return std::all_of(heights.begin(), heights.end(), [&](int h) { return h <= limit; });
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
  for (const Word& w : words) characters += double(w.columns.size());
  const double height = line.rows - 2 * kMargin;
  const double width = right - left;
  return width <= characters * 1.1 * height && width >= characters * 0.3 * height;
}

// The words read, a space between them, with the lowest confidence of any
// of their characters; Unreadable when nothing was read or some ink was
// left out.
LabelRead NumberOf(const cv::Mat& line, const std::vector<Word>& words) {
  LabelRead read{LabelRead::State::Read, QString(), 100.0};
  for (const Word& w : words) {
    if (!read.text.isEmpty()) read.text += QLatin1Char(' ');
    read.text += w.text;
    read.confidence = std::min(read.confidence, w.confidence);
  }
  if (read.text.isEmpty() || !EveryGlyphRead(line, words) || !OneHeight(words) ||
      !PlausibleWidth(line, words)) {
    return {LabelRead::State::Unreadable, QString(), 0.0};
  }
  read.confidence = std::clamp(read.confidence, 0.0, 100.0);
  return read;
}

// One Tesseract for one call, made when the first label is to be read.
class Reader {
 public:
  explicit Reader(const QString& alphabet) : alphabet_(alphabet) {}

  LabelRead Read(const cv::Mat& line) {
    if (alphabet_.isEmpty()) return {LabelRead::State::Unreadable, QString(), 0.0};
    tesseract::TessBaseAPI& api = Api();
    api.SetImage(line.data, line.cols, line.rows, 1, static_cast<int>(line.step));
    api.SetSourceResolution(300);
    if (api.Recognize(nullptr) != 0) return {LabelRead::State::Unreadable, QString(), 0.0};
    return NumberOf(line, WordsOf(api, alphabet_));
  }

 private:
  tesseract::TessBaseAPI& Api() {
    if (api_) return *api_;
    api_ = std::make_unique<tesseract::TessBaseAPI>();
    // Labels are numbers, not English words: the dictionaries only slow the
    // start and pull reads towards words.
    const std::vector<std::string> names = {"load_system_dawg", "load_freq_dawg"};
    const std::vector<std::string> values = {"0", "0"};
    // Debian's data folder, compiled into the library, unless TESSDATA_PREFIX says otherwise.
    if (api_->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) !=
        0) {
      api_.reset();
      throw std::runtime_error("Tesseract cannot load its English data (eng.traineddata)");
    }
    api_->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    api_->SetVariable("tessedit_char_whitelist", alphabet_.toUtf8().constData());
    return *api_;
  }

  QString alphabet_;
  std::unique_ptr<tesseract::TessBaseAPI> api_;
};

// The line of ink as the clerk is shown it, in sheet pixels. Its paper
// stops at the photo's edge; a line the finder took into the photo's box
// keeps only the bare paper it was found by on that side.
PixelRect ShownRect(const QImage& sheet, const Strip& strip, const Band& band, const Lengths& len) {
  const int margin = len.Px(kShownMargin);
  const int top = strip.area.Top + band.top, bottom = strip.area.Top + band.bottom;
  PixelRect r{std::max(0, strip.area.Left + band.left - margin), std::max(0, top - margin),
              std::min(sheet.width(), strip.area.Left + band.right + margin),
              std::min(sheet.height(), bottom + margin)};
  const int bare = len.Px(kInsideGap);
  if (strip.below) {
    const int edge = strip.area.Top + strip.inside;
    r.Top = std::max(r.Top, top >= edge ? edge : top - bare);
  } else {
    const int edge = strip.area.Bottom - strip.inside;
    r.Bottom = std::min(r.Bottom, bottom <= edge ? edge : bottom + bare);
  }
  return r;
}

// The label on one side of the photo: nullopt when that side shows none.
// `shown` is the line of ink found there, also when it is too far off.
std::optional<LabelRead> ReadSide(const QImage& sheet, const Strip& strip, const Lengths& len,
                                  Reader& reader, bool& farInk, PixelRect& shown) {
  if (strip.area.Height() < 1 || strip.coreRight <= strip.coreLeft) return std::nullopt;
  const cv::Mat grey = GreyCopy(sheet, strip.area);
  Rows rows;
  const cv::Mat ink = InkOf(grey, strip, rows);
  const std::optional<Band> band = LineNearest(ink, rows, strip, len);
  if (!band || band->elsewhere) return std::nullopt;
  shown = ShownRect(sheet, strip, *band, len);
  if (band->far) {
    farInk = true;
    return std::nullopt;
  }
  if (band->tooTall || band->cut) return LabelRead{LabelRead::State::Unreadable, QString(), 0.0};
  Band number = *band;
  KeepNumberPart(ink, number);
  return reader.Read(PreparedLine(grey, number));
}

}  // namespace

std::vector<LabelRead> ReadLabels(const QImage& sheet, const std::vector<FoundPhoto>& photos,
                                  const QString& alphabet) {
  const Lengths len{
      PixelsPerMillimetre(SheetDpi(sheet.width(), sheet.height(), sheet.dotsPerMeterX()))};
  Reader reader(alphabet);
  std::vector<LabelRead> reads;
  reads.reserve(photos.size());
  for (std::size_t i = 0; i < photos.size(); ++i) {
    bool farInk = false;
    PixelRect under, over;
    std::optional<LabelRead> read =
        ReadSide(sheet, StripBeside(sheet, photos, i, true, len), len, reader, farInk, under);
    const bool readUnder = read.has_value();
    if (!read) {
      read = ReadSide(sheet, StripBeside(sheet, photos, i, false, len), len, reader, farInk, over);
    }
    // Ink a little beyond where a label starts, and nearer this photo than
    // any other, may be its label beside a box the finder drew short: a
    // photo said to carry no label takes a student by list order, so it is
    // unreadable rather than absent.
    if (!read && farInk) read = LabelRead{LabelRead::State::Unreadable, QString(), 0.0};
    if (read) read->strip = readUnder || over.IsEmpty() ? under : over;
    reads.push_back(read.value_or(LabelRead{}));
  }
  return reads;
}

}  // namespace zubrelt
