#include "modules/photo_finder/subjects.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "modules/photo_finder/edges.h"
#include "modules/photo_finder/grey_sampler.h"

namespace zubrelt::finder {
namespace {

// The grey across one side of a frame, from a little inside it to `reach`
// outside, averaged over each stretch of the side's middle: [stretch][o],
// o counting pixels outwards from outwardInside pixels within the side; -1
// where nothing was seen.
using Outward = std::vector<std::vector<double>>;

Outward OutwardProfiles(const GreySampler& grey, const Side& side, int reach,
                        const FinderParameters& p) {
  const double from = side.length * p.sideProfileSpan.from;
  const double to = side.length * p.sideProfileSpan.to;
  const int stretches = std::max(1, static_cast<int>((to - from) / p.shortStretch));
  const auto span = static_cast<std::size_t>(reach + p.outwardInside + 1);
  Outward sums(static_cast<std::size_t>(stretches), std::vector<double>(span, 0));
  std::vector<std::vector<int>> counts(static_cast<std::size_t>(stretches),
                                       std::vector<int>(span, 0));
  for (double s = from; s < to; s += 1) {
    const auto j = static_cast<std::size_t>(
        std::min(stretches - 1, static_cast<int>((s - from) / p.shortStretch)));
    const double px = side.start.X + s * side.ux, py = side.start.Y + s * side.uy;
    for (std::size_t o = 0; o < span; ++o) {
      const int d = p.outwardInside - static_cast<int>(o);  // into the photo
      const int x = Nearest(px + d * side.nx), y = Nearest(py + d * side.ny);
      if (!grey.Inside(x, y)) continue;
      sums[j][o] += grey.At(x, y);
      ++counts[j][o];
    }
  }
  for (std::size_t j = 0; j < sums.size(); ++j) {
    for (std::size_t o = 0; o < span; ++o) {
      sums[j][o] = counts[j][o] ? sums[j][o] / counts[j][o] : -1;
    }
  }
  return sums;
}

// How strongly stretch profile `g` shows photo paper ending at o with bare
// paper beyond: a step in tone or a faint dark line there; 0 when what lies
// beyond is not paper.
double EdgeStrengthAt(const std::vector<double>& g, int o, double paper,
                      const FinderParameters& p) {
  const auto at = [&](int i) { return g[static_cast<std::size_t>(i)]; };
  const int farCount = p.edgeFarTo - p.edgeFarFrom + 1;
  double far = 0;
  for (int i = o + p.edgeFarFrom; i <= o + p.edgeFarTo; ++i) {
    if (at(i) < 0) return 0;
    far += at(i) / farCount;
  }
  if (std::abs(far - paper) > p.paperBeyond) return 0;
  const int w = p.stepWindow;
  for (int i = o - w; i <= o + w; ++i) {
    if (at(i) < 0) return 0;
  }
  double in = 0, out = 0;
  for (int i = w; i >= 1; --i) in += at(o - i);
  for (int i = 1; i <= w; ++i) out += at(o + i);
  in /= w;
  out /= w;
  const double line = (at(o - w) + at(o + w)) / 2 - at(o);
  return std::max(std::abs(out - in), line);
}

// Whether stretch profile `g` has the subject itself (printed area, far
// darker than the paper) just inside o.
bool SubjectInside(const std::vector<double>& g, int o, double paper, const FinderParameters& p) {
  return paper - g[static_cast<std::size_t>(o - p.subjectInset)] > p.subjectDarker;
}

// Whether the side's stretches show the print's edge at o: most of them do,
// and either the subject is cut off straight along nearly all of the side
// (a print's edge), or a good share of the stretches beyond the subject
// show the faint edge itself. The outline of a head or of a shirt shows
// only where the subject is.
bool EdgeAt(const Outward& profiles, int o, double paper, const FinderParameters& p) {
  const auto n = static_cast<std::int64_t>(profiles.size());
  int faint = 0, subject = 0, bare = 0;
  for (const auto& g : profiles) {
    const double strength = EdgeStrengthAt(g, o, paper, p);
    const bool inside = SubjectInside(g, o, paper, p);
    bare += inside ? 0 : 1;
    if (strength < p.faintEdge) continue;
    // A strong step with no subject wholly inside is the subject's curved
    // outline passing through the stretch: neither kind of evidence.
    if (inside) {
      ++subject;
    } else if (strength < p.subjectDarker / 2) {
      ++faint;
    }
  }
  if (LessThan(faint + subject, n, p.edgeStretches)) return false;
  if (!LessThan(subject, n, p.subjectCutOff)) return true;
  return !LessThan(faint, bare, p.faintBeyond) && faint > 0;
}

// The edge of a print around a subject beyond one side of the subject's
// bounds: the nearest place outwards where the side's stretches show the
// paper ending (see EdgeAt), so that the next print's edge further out is
// not taken. Gives the distance outwards; nothing when no such place shows.
std::optional<double> PrintEdgeOutwards(const GreySampler& grey, const Side& side, double paper,
                                        int reach, const FinderParameters& p) {
  // Far enough out for the paper beyond the last place looked at.
  const Outward profiles = OutwardProfiles(grey, side, reach + p.edgeFarTo + 1, p);
  if (static_cast<int>(profiles.size()) < p.subjectLeastStretches) return std::nullopt;
  const int inside = p.outwardInside;
  int first = -1;
  for (int o = inside; o <= inside + reach && first < 0; ++o) {
    if (EdgeAt(profiles, o, paper, p)) first = o;
  }
  if (first < 0) return std::nullopt;
  // The step is blurred over a few pixels: take its strongest place.
  int best = first;
  double bestSum = -1;
  for (int o = first; o <= std::min(first + p.subjectSteepestAfter, inside + reach); ++o) {
    double sum = 0;
    for (const auto& g : profiles) sum += EdgeStrengthAt(g, o, paper, p);
    if (sum > bestSum) {
      bestSum = sum;
      best = o;
    }
  }
  return best - inside + 0.5;
}

// Prints the edge search did not find: a subject standing alone on the
// sheet, framed by the faint edges around it. Each is uncertain, and none
// may touch a sure photo.
std::vector<Candidate> SubjectCandidates(const SearchMaps& maps, const std::vector<Candidate>& sure,
                                         const FinderParameters& p) {
  const cv::Mat& stats = maps.subjectBlobs;
  const int scale = p.evidenceScale;
  std::vector<Candidate> found;
  for (int i = 1; i < stats.rows; ++i) {
    const cv::Rect blob(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                        stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    if (blob.width * scale < p.minSide * p.leastSubject ||
        blob.height * scale < p.minSide * p.leastSubject ||
        std::max(blob.width, blob.height) * scale > p.maxSide) {
      continue;
    }
    const PixelRect box{blob.x * scale, blob.y * scale, (blob.x + blob.width) * scale,
                        (blob.y + blob.height) * scale};
    bool taken = false;
    for (const Candidate& s : sure) taken = taken || Overlap(box, s.box) > 0;
    for (const Candidate& s : found) taken = taken || Overlap(box, s.box) > 0;
    if (taken) continue;
    const std::optional<Candidate> c = FrameAroundSubject(maps, blob, p);
    if (!c) continue;
    bool clash = false;
    for (const Candidate& s : sure) clash = clash || Overlap(c->box, s.box) > 0;
    if (!clash) found.push_back(*c);
  }
  return found;
}

}  // namespace

bool RunsOnBeyondASide(const cv::Mat& broadInk, const Frame& f, const FinderParameters& p) {
  const int scale = p.evidenceScale;
  for (int k = 0; k < 4; ++k) {
    const Side side = SideOf(f, k);
    int seen = 0, inked = 0;
    for (double s = side.length * p.runOnSpan.from; s < side.length * p.runOnSpan.to; s += scale) {
      for (double d = p.runOnFrom; d <= p.runOnTo; d += scale) {
        const int x = static_cast<int>((side.start.X + s * side.ux - d * side.nx) / scale);
        const int y = static_cast<int>((side.start.Y + s * side.uy - d * side.ny) / scale);
        if (x < 0 || y < 0 || x >= broadInk.cols || y >= broadInk.rows) continue;
        ++seen;
        inked += broadInk.at<uchar>(y, x) ? 1 : 0;
      }
    }
    if (seen > 0 && MoreThan(inked, seen, p.runOnShare)) return true;
  }
  return false;
}

bool SpansAGap(const cv::Mat& broadInk, const PixelRect& box, const FinderParameters& p) {
  const int scale = p.evidenceScale;
  const cv::Rect area =
      cv::Rect(box.Left / scale, box.Top / scale, static_cast<int>(box.Width() / scale),
               static_cast<int>(box.Height() / scale)) &
      cv::Rect(0, 0, broadInk.cols, broadInk.rows);
  const int minPiece = static_cast<int>(p.minSide * p.gapLeastPiece / scale);
  const int gap = p.gapLeastWidth;
  for (const bool across : {true, false}) {
    const int length = across ? area.width : area.height;
    const int thickness = across ? area.height : area.width;
    if (length < 2 * minPiece || thickness <= 0) continue;
    cv::Mat counts;
    cv::reduce(broadInk(area) / 255, counts, across ? 0 : 1, cv::REDUCE_SUM, CV_32S);
    const int* c = counts.ptr<int>();
    std::vector<int> before(static_cast<std::size_t>(length) + 1, 0);
    for (int i = 0; i < length; ++i) before[static_cast<std::size_t>(i) + 1] = before[i] + c[i];
    const auto inkShare = [&](int from, int to) {
      return double(before[static_cast<std::size_t>(to)] - before[static_cast<std::size_t>(from)]) /
             (double(to - from) * thickness);
    };
    for (int i = minPiece; i + gap <= length - minPiece; ++i) {
      if (std::any_of(c + i, c + i + gap, [](int inked) { return inked > 0; })) continue;
      if (inkShare(0, i) >= p.pieceInk && inkShare(i + gap, length) >= p.pieceInk) return true;
    }
  }
  return false;
}

std::optional<Candidate> FrameAroundSubject(const SearchMaps& maps, const cv::Rect& blob,
                                            const FinderParameters& p) {
  const int scale = p.evidenceScale;
  Frame f;
  f.cx = (blob.x + blob.width / 2.0) * scale;
  f.cy = (blob.y + blob.height / 2.0) * scale;
  f.reach = {blob.height * scale / 2.0, blob.width * scale / 2.0, blob.height * scale / 2.0,
             blob.width * scale / 2.0};
  const GreySampler grey(maps.full);
  std::array<bool, 4> seen = {};
  int sides = 0;
  for (int k = 0; k < 4; ++k) {
    const Side side = SideOf(f, k);
    const double paper = PaperNear(maps.paper, side, p);
    const int reach = static_cast<int>(side.length * p.subjectMargin) + p.outwardInside;
    if (const auto out = PrintEdgeOutwards(grey, side, paper, reach, p)) {
      seen[static_cast<std::size_t>(k)] = true;
      ++sides;
      f.reach[static_cast<std::size_t>(k)] += *out;
    }
  }
  if (sides < p.subjectLeastSides) return std::nullopt;
  const double ratio = p.printRatio;
  if (!seen[0] || !seen[2]) {
    const std::size_t known = seen[0] ? 0 : 2, other = 2 - known;
    f.reach[other] = f.Width() * ratio - f.reach[known];
  } else if (!seen[1] || !seen[3]) {
    const std::size_t known = seen[1] ? 1 : 3, other = 4 - known;
    f.reach[other] = f.Height() / ratio - f.reach[known];
  }
  const double fw = f.Width(), fh = f.Height();
  if (fw < p.minSide || fh > p.maxSide || fh < fw * p.leastPortrait || fh > fw * p.mostPortrait) {
    return std::nullopt;
  }
  return Candidate{.frame = f,
                   .straightness = 0,
                   .box = ToFound(f, maps.full.cols, maps.full.rows).Box,
                   .certainty = Certainty::Uncertain};
}

std::vector<Candidate> WithSubjects(const SearchMaps& maps, const std::vector<Candidate>& sure,
                                    const FinderParameters& p) {
  std::vector<Candidate> trusted, doubted;
  for (const Candidate& c : sure) {
    const bool doubt =
        RunsOnBeyondASide(maps.broadInk, c.frame, p) || SpansAGap(maps.broadInk, c.box, p);
    (doubt ? doubted : trusted).push_back(c);
  }
  const std::vector<Candidate> subjects = SubjectCandidates(maps, trusted, p);
  std::vector<Candidate> out = trusted;
  for (const Candidate& d : doubted) {
    bool explained = false;
    for (const Candidate& s : subjects) explained = explained || Overlap(d.box, s.box) > 0;
    if (!explained) out.push_back(d);
  }
  out.insert(out.end(), subjects.begin(), subjects.end());
  return out;
}

}  // namespace zubrelt::finder
