// Scanned sheets of printed photos with their truth, drawn from a seed: the
// benchmark's set, the photo finder's test fixtures and the demo's sheet.

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

namespace zubrelt::sheets {

inline constexpr int kA4Width = 2480;  // 300 dpi
inline constexpr int kA4Height = 3508;

enum class Backdrop { White, LightBlue, Blue, Red, Dark, Grey };
enum class SheetKind { Grid, Random, Blank, Form };

struct Point {
  double x = 0;
  double y = 0;
};

// One photo on the sheet: its paper's centre, size and turn (degrees,
// clockwise on the screen), and what is printed on it.
struct PhotoPlan {
  Point centre;
  double width = 0;
  double height = 0;
  double angle = 0;
  // A portrait drawn on a backdrop, or a real photograph (an index into the
  // photographs found; -1 for a portrait).
  Backdrop backdrop = Backdrop::White;
  int photograph = -1;
  std::uint32_t look = 0;  // varies the portrait or the photograph's window
  int whiteBorder = 0;     // pixels of bare photo paper round the picture
  // Dark bands along the photo's own width on light blue, in place of the
  // picture: how level they lie in a cut of the photo tells how level the
  // cut is (StripeTiltDegrees).
  bool stripes = false;
  // A print made elsewhere (an ID print of a labelled face), drawn as it is
  // over the whole picture, in place of all of the above; null for none.
  QImage picture;
  // The paper's edge as the scanner sees it: a thin grey line on every side
  // and a shadow thrown towards (shadowDx, shadowDy).
  int edgeLine = 10;  // levels darker
  double shadowDx = 1.5;
  double shadowDy = 1.5;
  int shadowStrength = 25;
  QString label;  // written under the photo, empty for none
};

struct SheetPlan {
  SheetKind kind = SheetKind::Grid;
  int width = kA4Width;
  int height = kA4Height;
  std::uint32_t seed = 1;
  std::array<int, 3> paper = {246, 246, 242};
  double lightFall = 0.04;  // the largest darkening by uneven light
  double noise = 2.5;       // sensor noise, standard deviation in levels
  double blur = 0.8;        // sigma in pixels
  bool header = false;      // a printed title line above the photos
  std::vector<PhotoPlan> photos;
};

// What the finder should report for one photo.
struct TruePhoto {
  std::array<Point, 4> corners;  // top-left, top-right, bottom-right, bottom-left
  // The corners' axis-aligned bounds clipped to the sheet, right and bottom
  // exclusive.
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct Sheet {
  QImage image;  // RGB888
  std::vector<TruePhoto> truth;
};

// Real photographs that Debian ships (scikit-image's data folder), loaded
// once. Empty when the folder is missing.
const std::vector<QImage>& Photographs();
QString PhotographFolder();

// The plan of sheet `index` of the set made from `seed`: blank sheets, text
// forms, grids and random layouts in fixed shares.
SheetPlan PlanSheet(std::uint32_t seed, int index);

// The plan of sheet `index` of the white-on-white set made from `seed`:
// twenty 1-inch white-backdrop prints in a tight grid (3 to 4 mm apart) on
// white or near-white paper, their edges faint, on half the sheets without
// a shadow.
SheetPlan PlanWhiteOnWhiteSheet(std::uint32_t seed, int index);

// Draws the plan. Text is drawn as strokes, so no font or QGuiApplication is needed.
Sheet RenderSheet(const SheetPlan& plan);

TruePhoto TruthOf(const PhotoPlan& photo, int sheetWidth, int sheetHeight);

// The plan drawn as a scanner working at `dpi` would see it, the plan's own
// sizes being those at 300 dpi: drawn at 300 dpi, each of the scanner's
// pixels the mean of what it covers, with the plan's sensor noise again in
// every pixel. The truth is scaled alike. At 300 dpi, RenderSheet itself.
Sheet RenderSheetAt(const SheetPlan& plan, int dpi);

// The sheet as a scanner's grey mode leaves it: 8 bits with a palette of 256
// greys.
QImage GreyPaletteScan(const QImage& sheet);

// The slope of the dark bands across a picture, in degrees, positive when
// they fall to the right (clockwise on the screen): each band whole in the
// picture is followed by the centre of its darkness in every column of the
// middle 80 percent, and a line fitted through them; the bands' mean. NaN
// when the picture holds no whole band.
double StripeTiltDegrees(const QImage& picture);

// The truth as a small JSON document.
std::string TruthJson(const SheetPlan& plan, const std::vector<TruePhoto>& truth);

const char* KindName(SheetKind kind);

}  // namespace zubrelt::sheets
