#include "modules/photo_finder/head_finder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "modules/common/mat_bridge.h"
#include "modules/photo_finder/chin_edge.h"

namespace zubrelt {

namespace {

// The reduced copy's longer side. An ID print's face is then 70 to 100
// pixels wide whatever the scan's resolution: ample for the cascades (whose
// windows are 20 to 45 pixels), and the cost of a photo no longer grows with
// its size. Small prints are enlarged to it. Searched in steps of 12 %: finer
// steps found no more faces in the benchmark's prints and cost twice the time.
constexpr int kWorkSide = 224;
// A print at least this many times the copy's size is first averaged in
// whole blocks, several times quicker than averaging by a fraction; the copy
// left is too small for the rest to cost much. Below it the two steps save
// little and do not average alike: a print laid on the turned sheets was lost
// to them.
constexpr int kFirstBlock = 3;

// Three frontal detectors trained apart: each misses faces and finds things
// that are none, but seldom the same ones.
constexpr const char* kFaceCascades[] = {"haarcascades/haarcascade_frontalface_default.xml",
                                         "haarcascades/haarcascade_frontalface_alt2.xml",
                                         "lbpcascades/lbpcascade_frontalface_improved.xml"};
constexpr std::size_t kFaceCascadeCount = std::size(kFaceCascades);
// The second look's evidence: the windows a detector needs round a face (0:
// every window it fires on, ungrouped; the clusters gather them), and the
// share of the face's middle that must be skin, at least and at most. What two
// detectors agreed on in the benchmark's faceless prints at 0 showed no skin
// at all; the bowed face with shut eyes it is for shows about half. A middle
// of skin alone is more often a drawn portrait's (the generated sheets' show
// 0.96 to 0.98), left to the first look as before; an evenly lit real face
// can show as much (the astronaut's) and is then left to it too.
constexpr int kWeakNeighbours = 0;
constexpr double kWeakSkinShare[2] = {0.4, 0.9};
// How near windows must lie to be grouped into one box: the detectors' own
// figure, so grouping the windows of one search for each look gives the boxes
// a search of its own would.
constexpr double kGroupOverlap = 0.2;
constexpr char kEyeCascade[] = "haarcascades/haarcascade_eye.xml";
constexpr double kEyeFaceWidth = 120;

// Where the face's parts sit in the detectors' merged box, as fractions of
// its width and height, measured on the benchmark's labelled faces
// (bench/head_labels.txt): the box's sides lie on the cheeks (labelled on the
// astronaut only), the chin is a little below its foot (the median; single
// faces lie 0.87 to 1.4: kChinInBox, chin_edge.h), and the hair's top half a
// box above its top (0.26 to 0.84), used only when no backdrop shows above
// the head.
constexpr double kSideInset = 0;
constexpr double kCrownAboveBox = 0.5;

void LoadCascade(cv::CascadeClassifier& cascade, const std::string& folder, const char* name) {
  const std::string path = folder + "/" + name;
  bool loaded = false;
  try {
    loaded = cascade.load(path);
  } catch (const cv::Exception&) {
    loaded = false;
  }
  if (!loaded) throw std::runtime_error("不能读人脸检测文件 " + path);
}

}  // namespace

struct HeadFinder::Cascades {
  cv::CascadeClassifier faces[kFaceCascadeCount];
  cv::CascadeClassifier eyes;
  // OpenCV does not promise that one classifier may search two pictures at
  // once.
  std::mutex busy;
};

namespace {

struct Work {
  cv::Mat colour;     // RGB, reduced
  cv::Mat grey;       // reduced, contrast not touched
  cv::Mat even;       // contrast equalised, for the detectors
  double scaleX = 1;  // photo pixels per work pixel
  double scaleY = 1;
};

Work Reduce(const QImage& photo) {
  const MatView pixels = ColourView(photo);
  const cv::Mat& full = pixels.mat;
  const double factor = double(kWorkSide) / std::max(full.cols, full.rows);
  const cv::Size size(std::max(1, int(std::lround(full.cols * factor))),
                      std::max(1, int(std::lround(full.rows * factor))));
  Work work;
  const int block = int(1 / factor);
  if (block >= kFirstBlock && full.cols >= block * size.width && full.rows >= block * size.height) {
    cv::Mat blocks;
    cv::resize(full, blocks, cv::Size(full.cols / block, full.rows / block), 0, 0, cv::INTER_AREA);
    cv::resize(blocks, work.colour, size, 0, 0, cv::INTER_AREA);
  } else {
    cv::resize(full, work.colour, size, 0, 0, factor < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  }
  if (pixels.toRgb >= 0) cv::cvtColor(work.colour, work.colour, pixels.toRgb);
  work.scaleX = double(full.cols) / size.width;
  work.scaleY = double(full.rows) / size.height;
  cv::cvtColor(work.colour, work.grey, cv::COLOR_RGB2GRAY);
  cv::equalizeHist(work.grey, work.even);
  return work;
}

struct Cluster {
  cv::Rect2d sum;
  int boxes = 0;
  unsigned cascades = 0;  // one bit a detector that saw it
  cv::Rect2d Mean() const {
    return {sum.x / boxes, sum.y / boxes, sum.width / boxes, sum.height / boxes};
  }
};

// One face's boxes: overlapping by a third of their union, or one's centre
// inside the other (a detector may frame the face with the hair and the
// neck).
bool SameFace(const cv::Rect2d& a, const cv::Rect2d& b) {
  const double inter = (a & b).area();
  const double uni = a.area() + b.area() - inter;
  if (uni > 0 && inter / uni >= 0.35) return true;
  const cv::Point2d ca(a.x + a.width / 2, a.y + a.height / 2);
  const cv::Point2d cb(b.x + b.width / 2, b.y + b.height / 2);
  return a.contains(cb) || b.contains(ca);
}

// Every window each detector fires on over the equalised picture, ungrouped:
// both looks are taken from the one search.
using Windows = std::array<std::vector<cv::Rect>, kFaceCascadeCount>;

Windows DetectWindows(cv::CascadeClassifier* faces, const cv::Mat& even) {
  // A face narrower than a quarter of the print is no ID portrait's (theirs
  // are half its width and more). The smallest windows are the most: those
  // between a fifth and a quarter cost the search a sixth of its time.
  const int smallest = std::max(24, std::min(even.cols, even.rows) / 4);
  Windows windows;
  for (std::size_t c = 0; c < kFaceCascadeCount; ++c) {
    faces[c].detectMultiScale(even, windows[c], 1.12, 0, 0, cv::Size(smallest, smallest));
  }
  return windows;
}

// The detectors' boxes with `neighbours` windows round each (grouped as the
// detectors group them), those of one face gathered into one cluster.
std::vector<Cluster> DetectFaces(const Windows& windows, int neighbours) {
  std::vector<Cluster> clusters;
  for (std::size_t c = 0; c < kFaceCascadeCount; ++c) {
    std::vector<cv::Rect> found = windows[c];
    cv::groupRectangles(found, neighbours, kGroupOverlap);
    for (const cv::Rect& box : found) {
      const cv::Rect2d rect(box);
      auto joined = std::find_if(clusters.begin(), clusters.end(),
                                 [&](const Cluster& k) { return SameFace(k.Mean(), rect); });
      if (joined == clusters.end()) joined = clusters.insert(clusters.end(), Cluster{});
      joined->sum = cv::Rect2d(joined->sum.x + rect.x, joined->sum.y + rect.y,
                               joined->sum.width + rect.width, joined->sum.height + rect.height);
      ++joined->boxes;
      joined->cascades |= 1u << c;
    }
  }
  return clusters;
}

// The line through the eyes' centres in a face's box, when an eye is found on
// each side of its centre at about the same height.
std::optional<double> FindEyeLine(cv::CascadeClassifier& eyes, const cv::Mat& even,
                                  const cv::Rect2d& face) {
  // The eyes lie in the box's upper half, below the brows.
  const cv::Rect band =
      cv::Rect(cv::Rect2d(face.x, face.y + 0.15 * face.height, face.width, 0.42 * face.height)) &
      cv::Rect(0, 0, even.cols, even.rows);
  if (band.width < 20 || band.height < 10) return std::nullopt;
  // The reduced copy leaves an eye smaller than the eye cascade's window:
  // the band is enlarged to a face of kEyeFaceWidth pixels.
  const double k = std::max(1.0, kEyeFaceWidth / face.width);
  cv::Mat enlarged;
  cv::resize(even(band), enlarged, cv::Size(), k, k, cv::INTER_LINEAR);
  // Equalised over the band alone: a bright or dark backdrop no longer
  // flattens the eyes' contrast.
  cv::equalizeHist(enlarged, enlarged);
  const int smallest = std::max(20, int(face.width * k * 0.12));
  const int largest = std::max(smallest + 1, int(face.width * k * 0.4));
  std::vector<cv::Rect> found;
  eyes.detectMultiScale(enlarged, found, 1.08, 3, 0, cv::Size(smallest, smallest),
                        cv::Size(largest, largest));
  // On each side, the eye nearest where an eye should be.
  const double centre = face.x + face.width / 2 - band.x;
  std::optional<cv::Point2d> best[2];
  double bestDistance[2] = {1e9, 1e9};
  for (const cv::Rect& eye : found) {
    const cv::Point2d at((eye.x + eye.width / 2.0) / k, (eye.y + eye.height / 2.0) / k);
    const int side = at.x < centre ? 0 : 1;
    const double expectX = centre + (side == 0 ? -0.2 : 0.2) * face.width;
    const double expectY = 0.23 * face.height;
    const double distance = std::hypot(at.x - expectX, at.y - expectY);
    if (distance < bestDistance[side]) {
      bestDistance[side] = distance;
      best[side] = at;
    }
  }
  if (!best[0] || !best[1]) return std::nullopt;
  if (std::abs(best[0]->y - best[1]->y) > 0.12 * face.height) return std::nullopt;
  if (best[1]->x - best[0]->x < 0.2 * face.width) return std::nullopt;
  return band.y + (best[0]->y + best[1]->y) / 2;
}

struct Face {
  cv::Rect2d box;
  std::optional<double> eyeLine;
  int support = 0;  // detectors that saw it, one more with its eyes found
};

// Drops what cannot be a second sitter beside a better-seen face: a box
// inside or mostly over it (found again at another scale), one less than half
// as wide, or one lying wholly below its chin, among the neck, the clothes and
// a neighbour's hair that a group picture left in the cut.
void DropShadows(std::vector<Face>& faces) {
  std::sort(faces.begin(), faces.end(),
            [](const Face& a, const Face& b) { return a.support > b.support; });
  std::vector<Face> kept;
  for (const Face& face : faces) {
    const bool shadow = std::any_of(kept.begin(), kept.end(), [&](const Face& better) {
      return SameFace(better.box, face.box) || face.box.width < better.box.width / 2 ||
             face.box.y >= better.box.y + better.box.height;
    });
    if (!shadow) kept.push_back(face);
  }
  faces = std::move(kept);
}

// The share of a face box's middle whose colour is a skin's, any skin's:
// the chroma of light to dark skin in YCrCb, whatever its brightness.
double SkinShare(const cv::Mat& colour, const cv::Rect2d& face) {
  const cv::Rect middle =
      cv::Rect(cv::Rect2d(face.x + 0.25 * face.width, face.y + 0.3 * face.height, 0.5 * face.width,
                          0.5 * face.height)) &
      cv::Rect(0, 0, colour.cols, colour.rows);
  if (middle.area() == 0) return 0;
  cv::Mat ycrcb;
  cv::cvtColor(colour(middle), ycrcb, cv::COLOR_RGB2YCrCb);
  cv::Mat skin;
  cv::inRange(ycrcb, cv::Scalar(40, 135, 80), cv::Scalar(250, 175, 125), skin);
  return double(cv::countNonZero(skin)) / middle.area();
}

// The faces the detectors see with `neighbours` windows round each, and
// with both eyes looked for in each.
std::vector<Face> SeenFaces(const Windows& windows, cv::CascadeClassifier& eyes,
                            const cv::Mat& even, int neighbours) {
  std::vector<Face> seen;
  for (const Cluster& cluster : DetectFaces(windows, neighbours)) {
    Face face{cluster.Mean(), FindEyeLine(eyes, even, cluster.Mean()), 0};
    face.support = std::popcount(cluster.cascades) + (face.eyeLine ? 1 : 0);
    seen.push_back(face);
  }
  return seen;
}

// The faces two detectors agree on; a face one detector alone saw counts only
// with both its eyes found in it, so a patterned shirt or a knot of hair
// seldom passes for a second face. When none is, the detectors look again
// taking weaker evidence (a face whose eyes are shut or hidden under the
// brow leaves them few windows), and what two of them see (or one, with both
// eyes) then counts only when much of its middle is skin.
std::vector<Face> AgreedFaces(cv::CascadeClassifier* faces, cv::CascadeClassifier& eyes,
                              const Work& work) {
  const Windows windows = DetectWindows(faces, work.even);
  std::vector<Face> agreed;
  for (const Face& face : SeenFaces(windows, eyes, work.even, 3)) {
    if (face.support >= 2) agreed.push_back(face);
  }
  if (agreed.empty()) {
    for (const Face& face : SeenFaces(windows, eyes, work.even, kWeakNeighbours)) {
      const double skin = SkinShare(work.colour, face.box);
      if (face.support >= 2 && skin >= kWeakSkinShare[0] && skin <= kWeakSkinShare[1]) {
        agreed.push_back(face);
      }
    }
  }
  DropShadows(agreed);
  return agreed;
}

// The backdrop as the photo's two top corners show it; a pixel is backdrop
// when near either (a backdrop lit unevenly, or hair in one corner).
struct Backdrop {
  cv::Vec3d corner[2];
  double tolerance = 0;

  explicit Backdrop(const cv::Mat& colour) {
    const int rows = std::max(2, colour.rows / 25);
    const int cols = std::max(2, colour.cols / 8);
    double spread = 0;
    for (int side = 0; side < 2; ++side) {
      cv::Scalar mean, deviation;
      const int x = side == 0 ? 0 : colour.cols - cols;
      cv::meanStdDev(colour(cv::Rect(x, 0, cols, rows)), mean, deviation);
      corner[side] = cv::Vec3d(mean[0], mean[1], mean[2]);
      spread = std::max({spread, deviation[0], deviation[1], deviation[2]});
    }
    // Grain and JPEG noise stay inside; light hair on white stands out.
    tolerance = std::min(60.0, 22 + 3 * spread);
  }

  bool Differs(const cv::Vec3b& p) const {
    double nearest = 1e9;
    for (const cv::Vec3d& c : corner) {
      const double d =
          std::max({std::abs(p[0] - c[0]), std::abs(p[1] - c[1]), std::abs(p[2] - c[2])});
      nearest = std::min(nearest, d);
    }
    return nearest > tolerance;
  }
};

// The hair's top: going down from the photo's top edge over the face's middle,
// the first of three rows running whose pixels depart from the backdrop on at
// least a third of the band. Null when none does before the face.
std::optional<double> FindCrown(const cv::Mat& colour, const cv::Rect2d& face) {
  const Backdrop backdrop(colour);
  const int left = std::max(0, int(face.x + 0.25 * face.width));
  const int right = std::min(colour.cols, int(face.x + 0.75 * face.width));
  const int bottom = std::clamp(int(face.y + 0.2 * face.height), 0, colour.rows);
  if (right - left < 4) return std::nullopt;
  int run = 0;
  for (int y = 0; y < bottom; ++y) {
    const cv::Vec3b* row = colour.ptr<cv::Vec3b>(y);
    int departing = 0;
    for (int x = left; x < right; ++x) departing += backdrop.Differs(row[x]) ? 1 : 0;
    run = departing * 3 >= right - left ? run + 1 : 0;
    if (run == 3) return y - 2;
  }
  return std::nullopt;
}

}  // namespace

HeadFinder::HeadFinder(const std::string& cascadeFolder) : cascades_(new Cascades) {
  for (std::size_t c = 0; c < kFaceCascadeCount; ++c) {
    LoadCascade(cascades_->faces[c], cascadeFolder, kFaceCascades[c]);
  }
  LoadCascade(cascades_->eyes, cascadeFolder, kEyeCascade);
}

HeadFinder::~HeadFinder() = default;

HeadMeasure HeadFinder::Measure(const QImage& photo) const {
  HeadMeasure measured;
  if (photo.isNull() || photo.width() < 8 || photo.height() < 8) return measured;
  const Work work = Reduce(photo);
  std::vector<Face> faces;
  std::optional<double> crown;
  {
    const std::lock_guard<std::mutex> lock(cascades_->busy);
    faces = AgreedFaces(cascades_->faces, cascades_->eyes, work);
  }
  measured.Faces = static_cast<int>(faces.size());
  if (faces.size() != 1) return measured;
  const cv::Rect2d& box = faces.front().box;
  crown = FindCrown(work.colour, box);
  const double sx = work.scaleX;
  const double sy = work.scaleY;
  measured.FaceLeft = (box.x + kSideInset * box.width) * sx;
  measured.FaceRight = (box.x + (1 - kSideInset) * box.width) * sx;
  cv::Mat ycrcb;
  cv::cvtColor(work.colour, ycrcb, cv::COLOR_RGB2YCrCb);
  const std::optional<Skin> skin = SampleSkin(ycrcb, box);
  const ChinEdges edges = skin ? FindChinEdge(work.grey, ycrcb, *skin, box) : ChinEdges{};
  const ChinEdge prior{box.y + kChinInBox * box.height, kChinSpread * box.height};
  const ChinEdge chin = edges.found.value_or(prior);
  measured.Chin = std::min(chin.at * sy, double(photo.height()));
  measured.ChinSpread = chin.spread * sy;
  measured.CutChin = std::min(edges.kept.value_or(prior).at * sy, double(photo.height()));
  // A crown found at the photo's very top is hair running off it.
  if (crown) {
    measured.Crown = *crown <= 0 ? 0 : (*crown + 0.5) * sy;
  } else {
    measured.Crown = std::max(0.0, (box.y - kCrownAboveBox * box.height) * sy);
  }
  if (faces.front().eyeLine) measured.EyeLine = (*faces.front().eyeLine + 0.5) * sy;
  return measured;
}

namespace {

// A finder for each search under way: the cascades of one finder search one
// photo at a time, so photos measured on several threads at once (the pass
// looks at several sheets at once) each take a finder of their own, made
// the first time so many run together and kept for the next. A folder that
// failed is tried again, so every call throws rather than the later ones
// finding no face.
class FinderPool {
 public:
  std::unique_ptr<HeadFinder> Take() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<HeadFinder> finder = std::move(idle_.back());
        idle_.pop_back();
        return finder;
      }
    }
    return std::make_unique<HeadFinder>(kCascadeFolder);
  }
  void Give(std::unique_ptr<HeadFinder> finder) {
    const std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(std::move(finder));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<HeadFinder>> idle_;
};

}  // namespace

HeadMeasure MeasureHead(const QImage& photo) {
  static FinderPool pool;
  std::unique_ptr<HeadFinder> finder = pool.Take();
  HeadMeasure measured = finder->Measure(photo);
  pool.Give(std::move(finder));
  return measured;
}

}  // namespace zubrelt
