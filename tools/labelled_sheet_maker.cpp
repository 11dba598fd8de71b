/*
 * Plans sheets of twenty portrait prints with student numbers beside them, then renders a plan to
 * an image with its truth. The planners roll a Dice seeded from seed and index, and the rolls come
 * from one sequence, so adding, dropping or moving a roll changes everything planned after it.
 * RenderLabelledSheet draws the labels over the rendered photos, gives them a scanner's blur and
 * noise, and hands the result to ScannedAt for the wanted resolution. The planners share one font
 * list, loaded on first use, so the fonts installed on the machine also shape a plan.
 */
#include "labelled_sheet_maker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace zubrelt::sheets {
namespace {

// Plans are laid out in pixels at this resolution, whatever resolution the finished sheet is asked
// for.
constexpr double kPlanDpi = 300;
constexpr double kMillimetresPerInch = 25.4;

// Raw mt19937 output only, so the set is the same with every standard library.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : engine_(seed) {}
  // The top 24 bits of one engine output, divided by 2^24: low can come up, high can't.
  double Uniform(double low, double high) {
    return low + (high - low) * static_cast<double>(engine_() >> 8) / 16777216.0;
  }
  // Both ends can come up: Int(0, 3) takes the remainder by 4. It needs low <= high, so callers
  // picking from a list must first check that it isn't empty.
  int Int(int low, int high) {
    return low + static_cast<int>(static_cast<std::uint32_t>(engine_()) %
                                  static_cast<std::uint32_t>(high - low + 1));
  }
  bool Chance(double p) { return Uniform(0, 1) < p; }

 private:
  std::mt19937 engine_;
};

struct FontFile {
  const char* name;
  const char* path;
  bool handwriting;
};

// Debian's paths; the CJK collections hold the simplified Chinese face first.
// The first seven are the set's first edition, which PlanLabelledSheet draws
// from.
constexpr std::size_t kFirstFaces = 7;
// Faces are picked by index from the loaded entries, so order and count both matter: a new entry
// among the first seven changes PlanLabelledSheet's choice, and one added further down still
// changes the sets that draw from all printed or all handwriting faces.
constexpr std::array<FontFile, 25> kFontFiles = {{
    {"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false},
    {"DejaVuSerif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", false},
    {"LiberationSans", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", false},
    {"LiberationSerif", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", false},
    {"LiberationMono", "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", false},
    {"WenQuanYiZenHei", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", false},
    {"NotoSansCJK", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", false},
    {"NotoSerifCJK", "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc", false},
    {"ARPLUKai", "/usr/share/fonts/truetype/arphic/ukai.ttc", false},
    {"ARPLUMing", "/usr/share/fonts/truetype/arphic/uming.ttc", false},
    {"WenQuanYiMicroHei", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", false},
    {"NotoSans", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", false},
    {"NotoSerif", "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf", false},
    {"DejaVuSansMono", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", false},
    // Handwriting, from the best read by Tesseract to the worst.
    {"ComicNeue", "/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf", true},
    {"DancingScript", "/usr/share/fonts/opentype/dancingscript/DancingScript-Regular.otf", true},
    {"HumorSans", "/usr/share/fonts/truetype/humor-sans/Humor-Sans.ttf", true},
    {"Rufscript", "/usr/share/fonts/truetype/rufscript/Rufscript010.ttf", true},
    {"Breip", "/usr/share/fonts/truetype/breip/Breip.ttf", true},
    {"DkgHandwriting", "/usr/share/fonts/truetype/fifthhorseman/dkg.ttf", true},
    {"BecauseWeLearn", "/usr/share/fonts/opentype/bwht/BecauseWeLearn-Regular.otf", true},
    {"Kristi", "/usr/share/fonts/truetype/kristi/Kristi.ttf", true},
    {"SteveHand", "/usr/share/fonts/truetype/sjfonts/SteveHand.ttf", true},
    {"Femkeklaver", "/usr/share/fonts/truetype/femkeklaver/femkeklaver.ttf", true},
    {"Delphine", "/usr/share/fonts/truetype/sjfonts/Delphine.ttf", true},
}};

// The planners pick with Int(0, 15), a range that has to follow this array's size.
constexpr std::array<const char*, 16> kNames = {
    "张伟", "王芳", "李娜",   "刘洋",   "陈静",   "杨磊", "赵敏", "黄丽",
    "周杰", "吴婷", "何欣怡", "林志强", "郭晓燕", "马超", "孙悦", "欧阳娜娜"};

// A 25 mm wide print becomes 25 * 300 / 25.4 = 295.3 pixels.
double Pixels(double mm) { return mm * kPlanDpi / kMillimetresPerInch; }

QString LabelText(const LabelPlan& label) {
  if (label.name.isEmpty()) return label.number;
  return label.nameFirst ? label.name + QStringLiteral(" ") + label.number
                         : label.number + QStringLiteral("  ") + label.name;
}

QColor InkOf(LabelInk ink) {
  switch (ink) {
    case LabelInk::BallpointBlack:
      return QColor(38, 38, 52);
    case LabelInk::BallpointBlue:
      return QColor(36, 58, 150);
    case LabelInk::Print:
      break;
  }
  return QColor(30, 30, 34);
}

// A number written by hand, one digit at a time: each a little larger or
// smaller, turned, set above or below the line and spaced unevenly, as a
// hand does; drawn from the baseline's start.
double DrawWritten(QPainter& p, const LabelPlan& label, const QFontMetricsF& metrics, QPointF at,
                   bool draw) {
  // Seeding afresh from label.hand makes the measuring pass and the drawing pass roll the same
  // values, so the width found first fits the digits drawn later. For that reason the rolls must
  // stay outside the draw test.
  Dice dice(label.hand);
  double x = at.x();
  for (const QChar c : label.number) {
    const double scale = dice.Uniform(0.88, 1.12);
    const double turn = dice.Uniform(-8, 8);
    const double rise = dice.Uniform(-0.05, 0.05) * metrics.capHeight();
    const double advance = metrics.horizontalAdvance(c);
    if (draw) {
      p.save();
      // The origin moves to the middle of the digit's scaled width, so that it turns and grows
      // about its own centre on the baseline.
      p.translate(x + advance * scale / 2, at.y() + rise);
      p.rotate(turn);
      p.scale(scale, scale);
      p.drawText(QPointF(-advance / 2, 0), QString(c));
      p.restore();
    }
    // With an advance of 20, scale 1.1 and spacing 1.05 the pen moves 23.1. The spacing after the
    // last digit counts in the returned width too.
    x += advance * scale * dice.Uniform(0.95, 1.15);
  }
  return x - at.x();
}

// The label's text box on the sheet, for the blur and noise that follow.
QRect DrawLabel(QPainter& p, const LabelPlan& label, const PhotoPlan& plan,
                const TruePhoto& photo) {
  QFont font(label.family);
  // A size in pixels ties the text to the plan's resolution and not to the one the image carries:
  // 12 points give 12 * 300 / 72 = 50 pixels.
  font.setPixelSize(static_cast<int>(std::lround(label.points * kPlanDpi / 72.0)));
  font.setHintingPreference(QFont::PreferNoHinting);
  p.save();
  p.setFont(font);
  p.setPen(InkOf(label.ink));
  const QFontMetricsF metrics(font);
  const QString text = LabelText(label);
  // The width is needed before anything is drawn, because the text is centred on the photo.
  const double width = label.handwritten ? DrawWritten(p, label, metrics, {}, false)
                                         : metrics.horizontalAdvance(text);
  double centre = (photo.left + photo.right) / 2.0;
  double top = photo.top, bottom = photo.bottom;
  if (label.turnsWithPhoto) {
    // In the print's own axes, about its centre.
    p.translate(plan.centre.x, plan.centre.y);
    // From here the painter's origin is the print's centre and its axes are the print's, so the
    // edges are half its height away and the label turns along with it.
    p.rotate(plan.angle);
    centre = 0;
    top = -plan.height / 2;
    bottom = plan.height / 2;
  }
  const double gap = Pixels(label.gapMm);
  // The digits' tops stand a cap height over the baseline; Chinese glyphs
  // reach a little higher and lower.
  double baseline =
      label.above ? top - gap - metrics.descent() : bottom + gap + metrics.capHeight();
  if (label.handwritten) {
    // A hand's faces set their digits anywhere within the em: by the
    // digits' own ink instead.
    const QRectF ink = metrics.tightBoundingRect(label.number);
    // The ink box is measured from the baseline with y downwards, so its top is normally negative
    // and subtracting it lowers the baseline. With the photo's bottom at 1000, a gap of 24 and ink
    // from -30 to 2, the baseline is 1054 and the ink starts at 1024.
    baseline = label.above ? top - gap - ink.bottom() : bottom + gap - ink.top();
  }
  if (label.handwritten) {
    // A hand keeps no line quite level.
    Dice dice(label.hand ^ 0x5bd1e995u);
    // Move, turn and move back, so that the line tilts about its own middle. The altered seed
    // keeps this roll from repeating the one that scales the first digit.
    p.translate(centre, baseline);
    p.rotate(dice.Uniform(-2, 2));
    p.translate(-centre, -baseline);
    DrawWritten(p, label, metrics, QPointF(centre - width / 2, baseline), true);
  } else {
    p.drawText(QPointF(centre - width / 2, baseline), text);
  }
  // Taken before restore(), while the transform still holds any turn or tilt, so the box covers
  // the text where it really lies on the sheet. The 6 pixels around it leave room for soft edges
  // and for digits that stray.
  const QRect box =
      p.transform()
          .mapRect(QRectF(centre - width / 2, baseline - metrics.ascent(), width, metrics.height()))
          .toAlignedRect()
          .adjusted(-6, -6, 6, 6);
  p.restore();
  return box;
}

// A scanner's softness and noise on the printed text, as on the rest.
void ScanLook(cv::Mat& pixels, QRect area, std::uint32_t seed) {
  // OpenCV demands a region inside the image, so a box that runs off the sheet is clipped, and one
  // wholly outside is left out.
  area &= QRect(0, 0, pixels.cols, pixels.rows);
  if (area.isEmpty()) return;
  // roi shares the sheet's memory, so the blur and the noise land directly in the picture.
  cv::Mat roi = pixels(cv::Rect(area.x(), area.y(), area.width(), area.height()));
  cv::GaussianBlur(roi, roi, cv::Size(0, 0), 0.8);
  // Noise goes both ways, so the sum is made in signed 16-bit values. Converting back holds it to
  // 0 to 255, and as roi already has the right size and type, it is written in place.
  cv::Mat noise(roi.size(), CV_16SC3);
  cv::RNG rng(seed);
  rng.fill(noise, cv::RNG::NORMAL, 0, 2.5);
  cv::Mat wide;
  roi.convertTo(wide, CV_16SC3);
  wide += noise;
  wide.convertTo(roi, CV_8UC3);
}

TruePhoto Scaled(const TruePhoto& t, double f) {
  TruePhoto s = t;
  for (Point& c : s.corners) c = {c.x * f, c.y * f};
  // The box is rounded outwards so that it still encloses the photo: at f 0.5, left 101 becomes 50
  // and right 301 becomes 151.
  s.left = static_cast<int>(std::floor(t.left * f));
  s.top = static_cast<int>(std::floor(t.top * f));
  s.right = static_cast<int>(std::ceil(t.right * f));
  s.bottom = static_cast<int>(std::ceil(t.bottom * f));
  return s;
}

// A year from 2015 to 2026 and four to six more digits, so 8 to 10 digits in all.
QString NumberOf(Dice& dice) {
  QString number = QString::number(dice.Int(2015, 2026));
  const int rest = dice.Int(4, 6);
  for (int i = 0; i < rest; ++i) number += QChar(u'0' + dice.Int(0, 9));
  return number;
}

}  // namespace

// Loaded once, at the first call, in the table's order. Qt's font database needs a QGuiApplication
// by then. A font that is absent or won't load is passed over, so the list may be shorter than the
// table, or empty.
const std::vector<LabelFont>& LabelFonts() {
  static const std::vector<LabelFont> fonts = [] {
    std::vector<LabelFont> loaded;
    for (const FontFile& f : kFontFiles) {
      if (!QFile::exists(QString::fromLatin1(f.path))) continue;
      const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(f.path));
      const QStringList families = QFontDatabase::applicationFontFamilies(id);
      if (id < 0 || families.isEmpty()) continue;
      loaded.push_back({QString::fromLatin1(f.name), families.first(), f.handwriting});
    }
    return loaded;
  }();
  return fonts;
}

// Looks up the table's own name, not the family Qt reports. The pointer leads into the static list
// and stays valid; it is null for an unknown name or a font that didn't load.
const LabelFont* LabelFontNamed(const QString& name) {
  for (const LabelFont& f : LabelFonts()) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

namespace {

// Fewer than seven faces come back when some aren't installed, and the planner's choice then
// shifts.
std::vector<LabelFont> FirstFaces() {
  std::vector<LabelFont> faces;
  for (std::size_t i = 0; i < kFirstFaces; ++i) {
    if (const LabelFont* f = LabelFontNamed(QString::fromLatin1(kFontFiles[i].name))) {
      faces.push_back(*f);
    }
  }
  return faces;
}

}  // namespace

std::vector<LabelFont> PrintedFaces() {
  std::vector<LabelFont> faces;
  for (const LabelFont& f : LabelFonts()) {
    if (!f.handwriting) faces.push_back(f);
  }
  return faces;
}

std::vector<LabelFont> HandwritingFaces() {
  std::vector<LabelFont> faces;
  for (const LabelFont& f : LabelFonts()) {
    if (f.handwriting) faces.push_back(f);
  }
  return faces;
}

LabelledSheetPlan PlanLabelledSheet(std::uint32_t seed, int index) {
  Dice dice(seed * 7919u + static_cast<std::uint32_t>(index));
  LabelledSheetPlan plan;
  plan.sheet.kind = SheetKind::Grid;
  plan.sheet.seed = seed + static_cast<std::uint32_t>(index);
  const bool above = dice.Chance(0.25);
  const std::vector<LabelFont> fonts = FirstFaces();
  constexpr Backdrop kBackdrops[] = {Backdrop::White, Backdrop::LightBlue, Backdrop::Blue,
                                     Backdrop::Red};
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 4; ++c) {
      PhotoPlan photo;
      photo.width = Pixels(25);
      photo.height = Pixels(35);
      // The print gives up 30 pixels on the side away from its label: down when labels stand
      // above, up when below. The braces also fix the order of the two rolls, x before y.
      photo.centre = {kA4Width * (c + 0.5) / 4 + dice.Uniform(-20, 20),
                      kA4Height * (r + 0.5) / 5 + dice.Uniform(-20, 20) + (above ? 30 : -30)};
      photo.angle = dice.Uniform(-1.5, 1.5);
      photo.backdrop = kBackdrops[dice.Int(0, 3)];
      photo.look = static_cast<std::uint32_t>(dice.Int(0, 1 << 20));
      plan.sheet.photos.push_back(photo);
      LabelPlan label;
      // About one print in twelve gets no label. Its number stays empty, which RenderLabelledSheet
      // takes as nothing to draw.
      if (!fonts.empty() && !dice.Chance(1.0 / 12)) {
        label.number = NumberOf(dice);
        if (dice.Chance(0.5)) label.name = QString::fromUtf8(kNames[dice.Int(0, 15)]);
        label.nameFirst = dice.Chance(0.3);
        label.family = fonts[static_cast<std::size_t>(dice.Int(0, int(fonts.size()) - 1))].family;
        label.points = dice.Int(8, 14);
        // A label stays within its column, clear of its neighbours' labels: a
        // long number in a large size goes without its name.
        const double em = label.points * kPlanDpi / 72;
        // An estimate of the width: 0.65 em a digit, a full em a Chinese character, 0.7 em for the
        // space between. At 14 points em is 58.3, so ten digits and a name of four come to about
        // 653 pixels.
        if (em * (0.65 * double(label.number.size()) + double(label.name.size()) + 0.7) >
            kA4Width / 4.0 - 80) {
          label.name.clear();
        }
        label.gapMm = dice.Uniform(1.5, 3.5);
      }
      label.above = above;
      // Added even when blank, because labels and photos are matched by index.
      plan.labels.push_back(label);
    }
  }
  return plan;
}

namespace {

// What varies between the sets drawn after the first: how the prints lie,
// and what each label is.
struct SetRules {
  double turnFrom = 0, turnTo = 1.5;  // each print's turn either way, degrees
  // With no faces the set is planned without labels.
  std::vector<LabelFont> faces;
  int pointsFrom = 9, pointsTo = 14;
  double named = 0.55;  // the share of labels with a name beside the number
  bool turnsWithPhoto = false;
  bool handwritten = false;
};

// Twenty 1-inch prints in four columns, as the first set lays them, labelled
// by `rules`.
LabelledSheetPlan PlanSet(std::uint32_t seed, int index, const SetRules& rules) {
  Dice dice(seed * 7919u + static_cast<std::uint32_t>(index));
  LabelledSheetPlan plan;
  plan.sheet.kind = SheetKind::Grid;
  plan.sheet.seed = seed + static_cast<std::uint32_t>(index);
  const bool above = dice.Chance(0.25);
  constexpr Backdrop kBackdrops[] = {Backdrop::White, Backdrop::LightBlue, Backdrop::Blue,
                                     Backdrop::Red};
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 4; ++c) {
      PhotoPlan photo;
      photo.width = Pixels(25);
      photo.height = Pixels(35);
      photo.centre = {kA4Width * (c + 0.5) / 4 + dice.Uniform(-20, 20),
                      kA4Height * (r + 0.5) / 5 + dice.Uniform(-20, 20) + (above ? 30 : -30)};
      // Size and sign are separate, so a range of 1 to 3 gives angles from 1 to 3 or from -3 to
      // -1, and no print lies straight.
      photo.angle = dice.Uniform(rules.turnFrom, rules.turnTo) * (dice.Chance(0.5) ? 1 : -1);
      photo.backdrop = kBackdrops[dice.Int(0, 3)];
      photo.look = static_cast<std::uint32_t>(dice.Int(0, 1 << 20));
      plan.sheet.photos.push_back(photo);
      LabelPlan label;
      label.above = above;
      if (!rules.faces.empty() && !dice.Chance(1.0 / 12)) {
        label.number = NumberOf(dice);
        label.family =
            rules.faces[static_cast<std::size_t>(dice.Int(0, int(rules.faces.size()) - 1))].family;
        label.points = dice.Int(rules.pointsFrom, rules.pointsTo);
        label.gapMm = dice.Uniform(1.5, 3.5);
        label.turnsWithPhoto = rules.turnsWithPhoto;
        label.handwritten = rules.handwritten;
        label.hand = static_cast<std::uint32_t>(dice.Int(0, 1 << 30));
        // Handwritten labels get no name, since DrawWritten draws the number alone.
        if (rules.handwritten) {
          label.ink = dice.Chance(0.5) ? LabelInk::BallpointBlue : LabelInk::BallpointBlack;
        } else if (dice.Chance(rules.named)) {
          label.name = QString::fromUtf8(kNames[dice.Int(0, 15)]);
          label.nameFirst = dice.Chance(0.3);
        }
        // Clear of the neighbours' labels, as in the first set.
        const double em = label.points * kPlanDpi / 72;
        if (em * (0.65 * double(label.number.size()) + double(label.name.size()) + 0.7) >
            kA4Width / 4.0 - 80) {
          label.name.clear();
        }
      }
      plan.labels.push_back(label);
    }
  }
  return plan;
}

}  // namespace

LabelledSheetPlan PlanFaceSheet(std::uint32_t seed, int index, const QString& face) {
  SetRules rules;
  // An unknown or uninstalled face leaves the list empty, and the sheet comes out with photos but
  // no labels.
  if (const LabelFont* f = LabelFontNamed(face)) rules.faces = {*f};
  return PlanSet(seed, index, rules);
}

LabelledSheetPlan PlanTurnedSheet(std::uint32_t seed, int index) {
  SetRules rules;
  rules.turnFrom = 1;
  rules.turnTo = 3;
  rules.faces = PrintedFaces();
  rules.turnsWithPhoto = true;
  return PlanSet(seed, index, rules);
}

// turnsWithPhoto stays false: the prints turn by up to 3 degrees while the writing keeps close to
// the sheet's level, as DrawLabel tilts it by 2 at most.
LabelledSheetPlan PlanHandwrittenSheet(std::uint32_t seed, int index) {
  SetRules rules;
  rules.turnFrom = 0;
  rules.turnTo = 3;
  rules.faces = HandwritingFaces();
  rules.pointsFrom = 12;
  rules.pointsTo = 18;
  rules.handwritten = true;
  return PlanSet(seed, index, rules);
}

LabelledSheet RenderLabelledSheet(const LabelledSheetPlan& plan, int dpi) {
  LabelledSheet out;
  out.labels = plan.labels;
  Sheet sheet = RenderSheet(plan.sheet);
  QImage& image = sheet.image;
  std::vector<QRect> drawn;
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The loop stops at the shorter of labels and truth; plan.sheet.photos must be at least as
    // long, since it is read at the same index.
    for (std::size_t i = 0; i < plan.labels.size() && i < sheet.truth.size(); ++i) {
      if (plan.labels[i].number.isEmpty()) continue;
      drawn.push_back(DrawLabel(p, plan.labels[i], plan.sheet.photos[i], sheet.truth[i]));
    }
  }
  // A view of the image's own memory, three bytes a pixel, with no copy made. The painter's block
  // has closed by now, so all text is down before its pixels are changed, and the image must not
  // be moved until the loop is done.
  cv::Mat pixels(image.height(), image.width(), CV_8UC3, image.bits(),
                 static_cast<std::size_t>(image.bytesPerLine()));
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    ScanLook(pixels, drawn[i], plan.sheet.seed + static_cast<std::uint32_t>(i));
  }
  out.sheet = std::move(sheet);
  // out still has its default dpi here, which ScannedAt takes as the resolution the sheet was
  // drawn at.
  return ScannedAt(out, dpi);
}

LabelledSheet ScannedAt(const LabelledSheet& sheet, int dpi) {
  LabelledSheet out = sheet;
  out.dpi = dpi;
  QImage& image = out.sheet.image;
  // At the same resolution the pixels and the truth stay as they are, and just the resolution
  // marks are set.
  if (dpi != sheet.dpi) {
    const double f = double(dpi) / sheet.dpi;
    const cv::Mat pixels(image.height(), image.width(), CV_8UC3, image.bits(),
                         static_cast<std::size_t>(image.bytesPerLine()));
    cv::Mat reduced;
    // INTER_AREA averages the source pixels under each new one, which keeps thin strokes from
    // breaking up when the sheet shrinks.
    cv::resize(pixels, reduced, cv::Size(), f, f, cv::INTER_AREA);
    QImage small(reduced.cols, reduced.rows, QImage::Format_RGB888);
    // Copied row by row because QImage pads its rows to four bytes: 1239 pixels take 3717 bytes,
    // padded to 3720.
    for (int y = 0; y < reduced.rows; ++y) {
      std::copy_n(reduced.ptr<uchar>(y), reduced.cols * 3, small.scanLine(y));
    }
    image = small;
    // The truth has to shrink with the picture. The labels don't, as their sizes are in points and
    // millimetres.
    for (TruePhoto& t : out.sheet.truth) t = Scaled(t, f);
  }
  // 300 dpi gives 300 / 0.0254 = 11811 pixels per metre.
  const int perMetre = static_cast<int>(std::lround(dpi / 0.0254));
  image.setDotsPerMeterX(perMetre);
  image.setDotsPerMeterY(perMetre);
  return out;
}

}  // namespace zubrelt::sheets
