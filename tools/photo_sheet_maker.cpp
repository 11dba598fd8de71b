/*
 * Plans sheets of photos from a seed and draws them as a scanner would see them, with each photo's
 * true corners and box. Planning only settles numbers such as places, angles, colours and noise
 * levels; RenderSheet then paints paper, writing and photos and lays uneven light, blur and noise
 * over them, in that order. Plans are in pixels at 300 dpi, and RenderSheetAt reduces that drawing
 * for other resolutions. Random numbers come from seeded streams used in sequence, so a draw
 * added, dropped or moved changes what follows it in its stream. StripeTiltDegrees works the other
 * way, measuring the tilt of dark bands in a finished picture.
 */
#include "photo_sheet_maker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <utility>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/jpeg_codec.h"

namespace zubrelt::sheets {
namespace {

// Draws from mt19937's raw output only: the standard distributions may give
// other numbers on another standard library, and the set must not change.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : engine_(seed) {}
  double Uniform(double low, double high) {
    // Uses the top 24 bits, so the fraction runs from 0 up to but not including 1.
    return low + (high - low) * static_cast<double>(Raw() >> 8) / 16777216.0;
  }
  int Int(int low, int high) {  // both included
    // Int(-3, 3) takes the raw number modulo 7 and subtracts 3. `high` below `low` would break the
    // modulus.
    return low + static_cast<int>(Raw() % static_cast<std::uint32_t>(high - low + 1));
  }
  bool Chance(double p) { return Uniform(0, 1) < p; }
  std::uint32_t Raw() { return static_cast<std::uint32_t>(engine_()); }

 private:
  std::mt19937 engine_;
};

QColor Jitter(Dice& dice, int r, int g, int b, int spread) {
  return QColor(std::clamp(r + dice.Int(-spread, spread), 0, 255),
                std::clamp(g + dice.Int(-spread, spread), 0, 255),
                std::clamp(b + dice.Int(-spread, spread), 0, 255));
}

// Grey takes two draws and the other backdrops three, so one `look` can give a different face on
// grey than on the rest.
QColor BackdropColour(Backdrop backdrop, Dice& dice) {
  switch (backdrop) {
    case Backdrop::White:
      return Jitter(dice, 251, 251, 251, 4);
    case Backdrop::LightBlue:
      return QColor(dice.Int(198, 224), dice.Int(220, 236), dice.Int(238, 252));
    case Backdrop::Blue:
      return Jitter(dice, 70, 140, 212, 15);
    case Backdrop::Red:
      return Jitter(dice, 200, 40, 45, 14);
    case Backdrop::Dark: {
      const int v = dice.Int(22, 62);
      // One shared level with small additions to green and blue: a dark grey that may lean towards
      // blue but not towards red.
      return QColor(v, v + dice.Int(0, 8), v + dice.Int(0, 25));
    }
    case Backdrop::Grey: {
      const int v = dice.Int(168, 205);
      return QColor(v, v, v + dice.Int(-4, 4));
    }
  }
  return Qt::white;
}

// A head-and-shoulders portrait as a studio prints an ID photo.
void DrawPortrait(QPainter& p, int w, int h, Backdrop backdrop, std::uint32_t look) {
  // The portrait has its own stream, so it comes out the same wherever on the sheet it stands and
  // whatever is drawn before it.
  Dice dice(look);
  const QColor back = BackdropColour(backdrop, dice);
  QLinearGradient studio(0, 0, 0, h);
  // For lighter() and darker(), 100 means unchanged. The backdrop brightens by at most 4 per cent
  // at the top and darkens by at most 6 at the bottom.
  studio.setColorAt(0, back.lighter(100 + dice.Int(0, 4)));
  studio.setColorAt(1, back.darker(100 + dice.Int(0, 6)));
  p.fillRect(QRectF(0, 0, w, h), studio);
  p.setPen(Qt::NoPen);

  static const QColor kSkins[] = {QColor(241, 204, 176), QColor(224, 183, 148),
                                  QColor(198, 154, 118), QColor(150, 108, 78),
                                  QColor(246, 218, 196)};
  static const QColor kHair[] = {QColor(22, 18, 16), QColor(58, 40, 26), QColor(92, 64, 36),
                                 QColor(12, 12, 14), QColor(150, 110, 60)};
  static const QColor kShirts[] = {
      QColor(250, 250, 250), QColor(30, 40, 90),    QColor(20, 20, 24), QColor(180, 40, 40),
      QColor(60, 110, 70),   QColor(230, 230, 215), QColor(90, 90, 100)};
  const QColor skin = kSkins[dice.Int(0, 4)];
  const QColor hair = kHair[dice.Int(0, 4)];
  const QColor shirt = kShirts[dice.Int(0, 6)];
  // The figure is built from the head: its width follows from the photo's width, its height from
  // its own width, and the shoulders start just below the chin, at 1.05 to 1.2 head heights from
  // the top.
  const double cx = w * dice.Uniform(0.45, 0.55);
  const double headW = w * dice.Uniform(0.36, 0.48);
  const double headH = headW * dice.Uniform(1.2, 1.35);
  const double headTop = h * dice.Uniform(0.12, 0.22);
  const double shoulderTop = headTop + headH * dice.Uniform(1.05, 1.2);

  QPainterPath body;
  // The body runs 0.3 of the width past the lower edge, with corners of radius 0.25, so its
  // rounded bottom falls outside the photo and the shoulders reach the edge whole.
  body.addRoundedRect(QRectF(w * dice.Uniform(0.0, 0.1), shoulderTop, w * dice.Uniform(0.85, 1.0),
                             h - shoulderTop + w * 0.3),
                      w * 0.25, w * 0.25);
  p.setBrush(shirt);
  p.drawPath(body);
  // A collar, so a white shirt still shows against a white backdrop.
  p.setBrush(shirt.darker(115));
  QPolygonF collar;
  collar << QPointF(cx - headW * 0.45, shoulderTop) << QPointF(cx, shoulderTop + headH * 0.35)
         << QPointF(cx + headW * 0.45, shoulderTop);
  p.drawPolygon(collar);
  p.setBrush(skin.darker(112));
  // The neck starts at 0.7 of the head's height, behind the face, which is painted later and
  // covers the join.
  p.drawRect(QRectF(cx - headW * 0.2, headTop + headH * 0.7, headW * 0.4, headH * 0.45));
  const bool longHair = dice.Chance(0.4);
  p.setBrush(hair);
  if (longHair) {
    // Painted before the face, so long hair shows only around it.
    p.drawRoundedRect(QRectF(cx - headW * 0.65, headTop - headH * 0.05, headW * 1.3, headH * 1.25),
                      headW * 0.4, headW * 0.4);
  }
  const QRectF head(cx - headW / 2, headTop, headW, headH);
  p.setBrush(skin);
  p.drawEllipse(head);
  p.setBrush(hair);
  // Qt counts angles in sixteenths of a degree, so this is the upper half of the ellipse. Its flat
  // side lies between 0.24 and 0.34 of the head's height, above the brows at 0.41.
  p.drawChord(QRectF(head.left() - headW * 0.04, head.top() - headH * 0.06, headW * 1.08,
                     headH * dice.Uniform(0.6, 0.8)),
              0, 180 * 16);
  const double eyeY = head.top() + headH * 0.5;
  for (double side : {-1.0, 1.0}) {
    p.setBrush(QColor(40, 30, 28));
    p.drawEllipse(QPointF(cx + side * headW * 0.2, eyeY), headW * 0.06, headH * 0.03);
    p.fillRect(QRectF(cx + side * headW * 0.2 - headW * 0.1, eyeY - headH * 0.09, headW * 0.2,
                      headH * 0.025),
               hair);
  }
  if (dice.Chance(0.3)) {
    p.setBrush(Qt::NoBrush);
    // At least one pixel wide, or the frames would fade out on a small head.
    p.setPen(QPen(QColor(25, 25, 25), std::max(1.0, headW * 0.025)));
    for (double side : {-1.0, 1.0}) {
      p.drawEllipse(QPointF(cx + side * headW * 0.2, eyeY), headW * 0.14, headH * 0.09);
    }
    p.setPen(Qt::NoPen);
  }
  p.setBrush(skin.darker(125));
  p.drawEllipse(QPointF(cx, eyeY + headH * 0.14), headW * 0.05, headH * 0.04);
  p.setPen(QPen(QColor(165, 70, 70), std::max(1.0, headW * 0.03)));
  p.setBrush(Qt::NoBrush);
  // From 200 degrees over 140 more, anticlockwise from three o'clock: the lower part of the
  // ellipse, which makes a smile.
  p.drawArc(QRectF(cx - headW * 0.15, eyeY + headH * 0.18, headW * 0.3, headH * 0.1), 200 * 16,
            140 * 16);
  p.setPen(Qt::NoPen);
}

// A window of a real photograph, cut to the photo's proportions.
void DrawPhotograph(QPainter& p, int w, int h, const QImage& source, std::uint32_t look) {
  Dice dice(look);
  // Finds the largest window of the photo's shape that fits the source. For a 300 by 420 photo and
  // a 600 by 400 source the full width would need 840 rows, so the height becomes 400 and the
  // width about 286.
  const double aspect = double(h) / w;
  double sw = source.width(), sh = sw * aspect;
  if (sh > source.height()) {
    sh = source.height();
    sw = sh / aspect;
  }
  const double scale = dice.Uniform(0.65, 1.0);
  sw *= scale;
  sh *= scale;
  // The window is no larger than the source, so neither range turns negative and the window stays
  // inside the picture.
  const double sx = dice.Uniform(0, source.width() - sw);
  const double sy = dice.Uniform(0, source.height() - sh);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(0, 0, w, h), source, QRectF(sx, sy, sw, sh));
}

// Handwriting-like strokes in character cells: text for the eye without a
// font, so the sheets come out the same on every machine.
void DrawScribble(QPainter& p, double x, double y, double length, double size, Dice& dice,
                  QColor ink) {
  // Saved and restored because the callers go on drawing with their own pen and brush.
  p.save();
  p.setPen(QPen(ink, std::max(1.5, size * dice.Uniform(0.08, 0.13)), Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  double at = x;
  // Stops one character size short of the end. A glyph is at most 0.95 of that wide, so no stroke
  // passes x + length; a length no greater than `size` draws nothing.
  while (at < x + length - size) {
    const int glyphs = dice.Int(1, 7);
    for (int g = 0; g < glyphs && at < x + length - size; ++g) {
      const double gw = size * dice.Uniform(0.55, 0.95);
      const int strokes = dice.Int(2, 5);
      for (int s = 0; s < strokes; ++s) {
        // Strokes join random points between y - size and y, so `y` is the foot of the writing and
        // not its top.
        const QPointF a(at + dice.Uniform(0, gw), y - dice.Uniform(0, size));
        const QPointF b(at + dice.Uniform(0, gw), y - dice.Uniform(0, size));
        p.drawLine(a, b);
      }
      at += gw + size * 0.15;
    }
    // The wider step that parts one run of glyphs from the next, as between words.
    at += size * dice.Uniform(0.5, 0.9);
  }
  p.restore();
}

void DrawForm(QPainter& p, const SheetPlan& plan, Dice& dice) {
  const QColor ink(dice.Int(10, 60), dice.Int(10, 60), dice.Int(10, 70));
  const double margin = dice.Uniform(150, 260);
  const double right = plan.width - margin;
  DrawScribble(p, plan.width * 0.3, margin + 60, plan.width * 0.4, 70, dice, ink);
  double y = margin + 160;
  // A table of fields with a box to paste the photo into.
  const int rows = dice.Int(4, 8);
  const double rowH = dice.Uniform(80, 130);
  const double boxW = dice.Uniform(300, 440), boxH = boxW * dice.Uniform(1.25, 1.45);
  p.setPen(QPen(ink, dice.Uniform(2, 5)));
  p.setBrush(Qt::NoBrush);
  // The table must hold the rows and also the photo box with 20 pixels above and below it. Four
  // rows of 80 make 320, but a box 375 high needs 415, so the box decides.
  const double tableBottom = y + std::max(rows * rowH, boxH + 40);
  p.drawRect(QRectF(margin, y, right - margin, tableBottom - y));
  const double boxLeft = right - boxW - 30;
  for (int r = 1; r < rows; ++r) {
    p.drawLine(QPointF(margin, y + r * rowH), QPointF(boxLeft - 30, y + r * rowH));
  }
  p.drawLine(QPointF(boxLeft - 30, y), QPointF(boxLeft - 30, tableBottom));
  p.drawLine(QPointF(margin + 300, y), QPointF(margin + 300, y + rows * rowH));
  p.drawRect(QRectF(boxLeft, y + 20, boxW, boxH));
  DrawScribble(p, boxLeft + boxW * 0.3, y + 20 + boxH * 0.5, boxW * 0.4, 40, dice, ink);
  for (int r = 0; r < rows; ++r) {
    // Captions are at most 240 pixels long and start 20 in, which keeps them inside the first
    // column of 300.
    DrawScribble(p, margin + 20, y + r * rowH + rowH * 0.7, 240, 40, dice, ink);
    if (dice.Chance(0.7)) {
      DrawScribble(p, margin + 330, y + r * rowH + rowH * 0.7, dice.Uniform(200, 700), 40, dice,
                   ink);
    }
  }
  y = tableBottom + 120;
  // Paragraphs, and lines to fill in.
  while (y < plan.height - margin - 200) {
    const int lines = dice.Int(3, 9);
    const double size = dice.Uniform(30, 48);
    // The outer loop starts a paragraph only with 200 pixels to spare above the margin; this test
    // ends one that would run on past it.
    for (int l = 0; l < lines && y < plan.height - margin; ++l) {
      DrawScribble(p, margin, y, (right - margin) * dice.Uniform(0.6, 1.0), size, dice, ink);
      y += size * dice.Uniform(1.5, 2.0);
    }
    if (dice.Chance(0.5)) {
      p.setPen(QPen(ink, 2));
      for (int l = 0; l < 3; ++l) {
        y += 70;
        p.drawLine(QPointF(margin + 200, y), QPointF(right, y));
      }
    }
    y += dice.Uniform(80, 200);
  }
}

// Returns top left, top right, bottom right and bottom left, as seen before turning. A positive
// angle turns clockwise on the sheet because y grows downwards, which matches the rotation in
// DrawPhoto; the truth depends on the two agreeing. Separation also relies on this order.
std::array<Point, 4> CornersOf(const PhotoPlan& photo) {
  const double a = photo.angle * std::numbers::pi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  const double hx = photo.width / 2, hy = photo.height / 2;
  const double local[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  std::array<Point, 4> corners;
  for (int i = 0; i < 4; ++i) {
    corners[static_cast<std::size_t>(i)] = {photo.centre.x + local[i][0] * c - local[i][1] * s,
                                            photo.centre.y + local[i][0] * s + local[i][1] * c};
  }
  return corners;
}

// The distance between two convex quadrilaterals that do not overlap, or
// a negative number when they do.
double Separation(const std::array<Point, 4>& a, const std::array<Point, 4>& b) {
  auto inside = [](const std::array<Point, 4>& poly, Point q) {
    for (std::size_t i = 0; i < 4; ++i) {
      const Point& u = poly[i];
      const Point& v = poly[(i + 1) % 4];
      // With y downwards and corners in CornersOf's order, a point inside lies on the non-negative
      // side of all four edges. A point on an edge counts as inside; corners listed the other way
      // round would turn the test over.
      if ((v.x - u.x) * (q.y - u.y) - (v.y - u.y) * (q.x - u.x) < 0) return false;
    }
    return true;
  };
  for (const Point& q : a) {
    if (inside(b, q)) return -1;
  }
  for (const Point& q : b) {
    if (inside(a, q)) return -1;
  }
  // Drops a perpendicular on the edge and clamps it to the edge's ends. The squared length is the
  // divisor, so u and v must differ.
  auto pointToSegment = [](Point q, Point u, Point v) {
    const double dx = v.x - u.x, dy = v.y - u.y;
    const double t =
        std::clamp(((q.x - u.x) * dx + (q.y - u.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(q.x - u.x - t * dx, q.y - u.y - t * dy);
  };
  double best = 1e18;
  // Two convex shapes that are apart come closest at a corner of one of them, so measuring corners
  // against edges in both directions is enough.
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      best = std::min(best, pointToSegment(a[i], b[j], b[(j + 1) % 4]));
      best = std::min(best, pointToSegment(b[i], a[j], a[(j + 1) % 4]));
    }
  }
  // Crossing edges without a corner inside: treat as overlapping.
  return best < 0.5 ? -1 : best;
}

// The photo's corners grown by the label written under it.
std::array<Point, 4> Footprint(const PhotoPlan& photo) {
  PhotoPlan grown = photo;
  if (!photo.label.isEmpty()) {
    // The photo grows by 110 and its centre moves 55 down its own axis, so the top edge stays
    // where it is. For a height of 400 the top is 255 - 55 = 200 above the old centre, as before.
    grown.height += 110;
    const double a = photo.angle * std::numbers::pi / 180.0;
    grown.centre.x -= 55 * std::sin(a);
    grown.centre.y += 55 * std::cos(a);
  }
  return CornersOf(grown);
}

bool Fits(const std::vector<PhotoPlan>& placed, const PhotoPlan& photo, int width, int height,
          double gap) {
  const std::array<Point, 4> mine = Footprint(photo);
  // Only the photo itself is held to the sheet; the label's strip counts against other photos but
  // may cross the border.
  for (const Point& q : CornersOf(photo)) {
    // A photo may run off the sheet a little, as when laid against the
    // scanner's edge, but most of it must be there.
    if (q.x < -20 || q.y < -20 || q.x > width + 20 || q.y > height + 20) return false;
  }
  for (const PhotoPlan& other : placed) {
    // Overlapping footprints give -1, which is below any gap asked for here.
    if (Separation(mine, Footprint(other)) < gap) return false;
  }
  return true;
}

// The limits add up: 28 per cent white, 28 light blue, 14 red, 12 dark, 12 blue and the last 6
// grey.
Backdrop PickBackdrop(Dice& dice) {
  const double u = dice.Uniform(0, 1);
  if (u < 0.28) return Backdrop::White;
  if (u < 0.56) return Backdrop::LightBlue;
  if (u < 0.70) return Backdrop::Red;
  if (u < 0.82) return Backdrop::Dark;
  if (u < 0.94) return Backdrop::Blue;
  return Backdrop::Grey;
}

// Fills in all that doesn't depend on where the photo lies; the caller sets centre and label. The
// light's direction is handed in, so the shadows of one sheet fall the same way.
PhotoPlan PlanPhoto(Dice& dice, double width, double height, double lightDx, double lightDy) {
  PhotoPlan photo;
  photo.width = width;
  photo.height = height;
  // Most sheets are laid with care; some photos are turned by the full 3 degrees.
  photo.angle = dice.Chance(0.2) ? dice.Uniform(-0.3, 0.3) : dice.Uniform(-3.0, 3.0);
  // The chance is drawn only if there are photographs, so a machine without them gets other plans
  // from the same seed.
  if (!Photographs().empty() && dice.Chance(0.3)) {
    photo.photograph = dice.Int(0, static_cast<int>(Photographs().size()) - 1);
  } else {
    photo.backdrop = PickBackdrop(dice);
  }
  // Kept as a seed for the photo's own stream, so how many draws its picture needs has no effect
  // on the rest of the plan.
  photo.look = dice.Raw();
  photo.whiteBorder = dice.Chance(0.08) ? dice.Int(8, 30) : 0;
  photo.edgeLine = dice.Int(5, 18);
  photo.shadowDx = lightDx;
  photo.shadowDy = lightDy;
  photo.shadowStrength = dice.Int(10, 40);
  return photo;
}

QString StudentNumber(Dice& dice) { return QString::number(dice.Int(10000, 99999)); }

// Tries up to 200 complete layouts and keeps the first in which each photo fits. If none does, the
// plan is left without photos.
void PlanGrid(SheetPlan& plan, Dice& dice, double lightDx, double lightDy) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    const int cols = dice.Int(2, 5);
    const int rows = dice.Int(2, 5);
    // From 6 to 20 photos: 2 by 2 is too few and 5 by 5 too many.
    if (cols * rows < 6 || cols * rows > 20) continue;
    const bool labels = dice.Chance(0.35);
    const bool touching = dice.Chance(0.3);
    const double aspect = dice.Uniform(1.22, 1.5);
    const double gapX = dice.Uniform(40, 170);
    // A labelled row needs more room below it: 120 pixels, a little over the 110 that Footprint
    // adds.
    const double gapY = dice.Uniform(40, 170) + (labels ? 120 : 0);
    const double marginX = touching ? dice.Uniform(-12, 35) : dice.Uniform(60, 300);
    const double marginY = touching ? dice.Uniform(-12, 35) : dice.Uniform(60, 300);
    const double top = marginY + (plan.header ? 200 : 0);
    // The widest photo that fits both ways, the height being turned into a width by the aspect.
    // Across a sheet 2480 wide, four columns with margins of 100 and gaps of 80 leave (2480 - 200
    // - 240) / 4 = 510.
    const double maxW =
        std::min((plan.width - 2 * marginX - (cols - 1) * gapX) / cols,
                 ((plan.height - top - marginY - (rows - 1) * gapY) / rows) / aspect);
    // 295 pixels are 25 mm, the narrowest print made. Smaller layouts must be dropped before the
    // next draw, whose upper limit would otherwise lie below its lower one.
    if (maxW < 295) continue;
    const double w = dice.Uniform(295, std::min(590.0, maxW));
    const double h = w * aspect;
    // Centre the block across, or start it at the margin.
    const double blockW = cols * w + (cols - 1) * gapX;
    const double left = touching ? marginX : (plan.width - blockW) / 2;
    std::vector<PhotoPlan> photos;
    bool ok = true;
    for (int r = 0; r < rows && ok; ++r) {
      for (int c = 0; c < cols && ok; ++c) {
        PhotoPlan photo = PlanPhoto(dice, w, h, lightDx, lightDy);
        photo.centre = {left + c * (w + gapX) + w / 2 + dice.Uniform(-10, 10),
                        top + r * (h + gapY) + h / 2 + dice.Uniform(-10, 10)};
        if (labels) photo.label = StudentNumber(dice);
        // Jitter may bring two turned neighbours too close: straighten that one.
        if (!Fits(photos, photo, plan.width, plan.height, 20)) photo.angle = 0;
        // Tested again after straightening, as this photo may still be too close to one that is
        // itself turned. A failure ends both loops and throws the whole layout away.
        ok = Fits(photos, photo, plan.width, plan.height, 20);
        photos.push_back(photo);
      }
    }
    if (!ok) continue;
    plan.photos = std::move(photos);
    return;
  }
}

// Drops photos one at a time and keeps those that clear the ones already placed. It stops at the
// wanted number or after 3000 tries, so a crowded sheet may end up with fewer.
void PlanRandom(SheetPlan& plan, Dice& dice, double lightDx, double lightDy) {
  const int wanted = dice.Int(6, 14);
  const bool labels = dice.Chance(0.25);
  for (int attempt = 0; attempt < 3000 && static_cast<int>(plan.photos.size()) < wanted;
       ++attempt) {
    const double w = dice.Uniform(295, 590);
    // One in ten is nearly square or wider than high, with a height down to 0.7 of its width.
    const double aspect = dice.Chance(0.1) ? dice.Uniform(0.7, 1.05) : dice.Uniform(1.2, 1.5);
    PhotoPlan photo = PlanPhoto(dice, w, w * aspect, lightDx, lightDy);
    // Half the diagonal: a centre this far from the border keeps the photo on the sheet at any
    // angle.
    const double r = std::hypot(photo.width, photo.height) / 2;
    if (dice.Chance(0.15)) {
      // Against an edge of the sheet, or within 3 mm of it.
      const double inset = dice.Uniform(-12, 35);
      const int side = dice.Int(0, 3);
      const double bx = photo.width / 2, by = photo.height / 2;
      // The angle is redrawn within one degree because Fits allows corners only 20 pixels outside.
      // A print 885 high adds about 7.7 at one degree, which with the inset of -12 makes 19.7.
      photo.angle = dice.Uniform(-1, 1);
      // Both coordinates are drawn first and then one is pinned to the chosen side, so each side
      // uses the same number of draws.
      photo.centre = {dice.Uniform(bx, plan.width - bx), dice.Uniform(by, plan.height - by)};
      if (side == 0) photo.centre.x = inset + bx;
      if (side == 1) photo.centre.x = plan.width - inset - bx;
      if (side == 2) photo.centre.y = inset + by;
      if (side == 3) photo.centre.y = plan.height - inset - by;
    } else {
      photo.centre = {dice.Uniform(r, plan.width - r),
                      dice.Uniform(r + (plan.header ? 200 : 0), plan.height - r)};
    }
    // The label must be set before Fits is asked, since it makes the footprint larger.
    if (labels) photo.label = StudentNumber(dice);
    if (Fits(plan.photos, photo, plan.width, plan.height, 24)) plan.photos.push_back(photo);
  }
}

// Dark bands 12 pixels high every 48 on a light blue backdrop, the first
// and last well inside the photo. Not on white: white gaps across a print
// look to the finder like paper between two prints.
void DrawStripes(QPainter& p, int w, int h) {
  p.fillRect(QRectF(0, 0, w, h), QColor(130, 170, 225));
  // The condition leaves at least 30 pixels under the last band. A height of 413 gets eight bands,
  // the last from 366 to 378; a height under 72 gets none.
  for (int y = 30; y + 42 <= h; y += 48) p.fillRect(QRectF(0, y, w, 12), QColor(30, 30, 30));
}

// The print is painted upright on its own image and then laid on the sheet turned, so its contents
// turn with the paper and can't spill over its edge.
void DrawPhoto(QPainter& p, const PhotoPlan& photo) {
  const int w = static_cast<int>(std::lround(photo.width));
  const int h = static_cast<int>(std::lround(photo.height));
  QImage print(w, h, QImage::Format_RGB32);
  // The paper's own colour, which stays visible as the white border where the picture is inset.
  print.fill(QColor(252, 252, 250));
  {
    QPainter q(&print);
    q.setRenderHint(QPainter::Antialiasing);
    const int b = photo.whiteBorder;
    q.translate(b, b);
    // The first source that is set wins: a given picture, then stripes, then a photograph, and a
    // drawn portrait if there is none of these.
    if (!photo.picture.isNull()) {
      q.setRenderHint(QPainter::SmoothPixmapTransform);
      q.drawImage(QRectF(0, 0, w - 2 * b, h - 2 * b), photo.picture);
    } else if (photo.stripes) {
      DrawStripes(q, w - 2 * b, h - 2 * b);
    } else if (photo.photograph >= 0) {
      DrawPhotograph(q, w - 2 * b, h - 2 * b,
                     Photographs()[static_cast<std::size_t>(photo.photograph)], photo.look);
    } else {
      DrawPortrait(q, w - 2 * b, h - 2 * b, photo.backdrop, photo.look);
    }
  }
  p.save();
  p.translate(photo.centre.x, photo.centre.y);
  p.rotate(photo.angle);
  const QRectF paper(-photo.width / 2, -photo.height / 2, photo.width, photo.height);
  // The paper's thickness throws a soft shadow on the scanner glass.
  p.setPen(Qt::NoPen);
  // Shadows go down before the print, so only the sliver past its edge remains visible. The
  // second, at half strength and twice the distance, softens the first.
  p.setBrush(QColor(0, 0, 0, photo.shadowStrength));
  p.drawRect(paper.translated(photo.shadowDx, photo.shadowDy));
  p.setBrush(QColor(0, 0, 0, photo.shadowStrength / 2));
  p.drawRect(paper.translated(photo.shadowDx * 2, photo.shadowDy * 2));
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Stretched from whole pixels to the planned size, so the paper's edges lie on the corners that
  // TruthOf reports.
  p.drawImage(paper, print);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0, 0, 0, photo.edgeLine * 21 / 20), 1.2));
  p.drawRect(paper);
  p.restore();
}

}  // namespace

// The environment variable, when set and not empty, takes the place of the default folder.
QString PhotographFolder() {
  const QByteArray env = qgetenv("ZUBRELT_PHOTOGRAPHS");
  return env.isEmpty() ? QStringLiteral("/usr/lib/python3/dist-packages/skimage/data")
                       : QString::fromLocal8Bit(env);
}

// Read once, on the first call; a change of folder after that has no effect. Missing or unreadable
// files are left out, so a plan's photograph index counts the pictures found and not the names
// listed.
const std::vector<QImage>& Photographs() {
  // Photographs of real scenes; the rest of the folder is test patterns.
  static const std::vector<QImage> photographs = [] {
    std::vector<QImage> found;
    const QDir folder(PhotographFolder());
    for (const char* name :
         {"astronaut.png", "chelsea.png", "coffee.png", "camera.png", "rocket.jpg",
          "motorcycle_left.png", "ihc.png", "hubble_deep_field.jpg", "retina.jpg", "moon.png",
          "coins.png", "brick.png", "grass.png", "gravel.png"}) {
      const QString path = folder.filePath(QString::fromLatin1(name));
      QImage picture;
      if (path.endsWith(QStringLiteral(".jpg"))) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
          try {
            picture = DecodeJpeg(file.readAll());
          } catch (...) {
            // A picture that fails to decode stays null and is passed over below, as a missing
            // file is.
            picture = QImage();
          }
        }
      } else {
        picture.load(path);
      }
      if (!picture.isNull()) found.push_back(picture.convertToFormat(QImage::Format_RGB32));
    }
    return found;
  }();
  return photographs;
}

const char* KindName(SheetKind kind) {
  switch (kind) {
    case SheetKind::Grid:
      return "grid";
    case SheetKind::Random:
      return "random";
    case SheetKind::Blank:
      return "blank";
    case SheetKind::Form:
      return "form";
  }
  return "?";
}

SheetPlan PlanSheet(std::uint32_t seed, int index) {
  // The seed and index are spread by different factors so that neighbouring sheets start from
  // different numbers; unsigned arithmetic wraps without harm.
  Dice dice(seed * 1000003u + static_cast<std::uint32_t>(index) * 7919u + 17u);
  SheetPlan plan;
  // Rendering starts from its own seed, so it doesn't depend on how many draws the planning below
  // takes.
  plan.seed = dice.Raw();
  // Of every twenty sheets one is blank and one a form, at fixed places; the others are grids six
  // times in ten and random layouts otherwise.
  const int slot = index % 20;
  plan.kind = slot == 0          ? SheetKind::Blank
              : slot == 10       ? SheetKind::Form
              : dice.Chance(0.6) ? SheetKind::Grid
                                 : SheetKind::Random;
  const int base = dice.Int(236, 250);
  plan.paper = {std::min(255, base + dice.Int(-3, 3)), std::min(255, base + dice.Int(-3, 3)),
                std::min(255, base + dice.Int(-6, 2))};
  plan.lightFall = dice.Uniform(0.0, 0.08);
  plan.noise = dice.Uniform(1.5, 4.0);
  plan.blur = dice.Uniform(0.5, 1.2);
  // A form writes its own heading, so it gets no header.
  plan.header = plan.kind != SheetKind::Form && dice.Chance(0.2);
  // The sign is drawn apart from the size, so the offset is never near zero and the shadow falls
  // clearly to one side.
  const double lightDx = (dice.Chance(0.5) ? 1 : -1) * dice.Uniform(0.8, 2.5);
  const double lightDy = (dice.Chance(0.5) ? 1 : -1) * dice.Uniform(0.8, 2.5);
  if (plan.kind == SheetKind::Grid) PlanGrid(plan, dice, lightDx, lightDy);
  if (plan.kind == SheetKind::Random) PlanRandom(plan, dice, lightDx, lightDy);
  return plan;
}

// A seed and index pair goes through other factors than in PlanSheet, so the two sets don't run on
// the same numbers.
SheetPlan PlanWhiteOnWhiteSheet(std::uint32_t seed, int index) {
  Dice dice(seed * 1000033u + static_cast<std::uint32_t>(index) * 7907u + 29u);
  SheetPlan plan;
  plan.seed = dice.Raw();
  plan.kind = SheetKind::Grid;
  // Office paper from white to a shade off it.
  const int base = dice.Int(246, 255);
  plan.paper = {base, base, std::max(240, base - dice.Int(0, 4))};
  plan.lightFall = dice.Uniform(0.0, 0.05);
  plan.noise = dice.Uniform(1.5, 3.5);
  plan.blur = dice.Uniform(0.5, 1.2);
  const bool shadows = dice.Chance(0.5);  // the lid's light throws none on half of them
  const double lightDx = (dice.Chance(0.5) ? 1 : -1) * dice.Uniform(0.8, 2.0);
  const double lightDy = (dice.Chance(0.5) ? 1 : -1) * dice.Uniform(0.8, 2.0);
  // 1-inch prints, 25 by 35 mm, in four columns of five, 3 to 4 mm apart.
  const double w = dice.Uniform(295, 320), h = w * 1.4;
  const double gapX = dice.Uniform(35, 47), gapY = dice.Uniform(35, 47);
  // The block is centred with no jitter and no call to Fits. A print 448 high turned 0.6 degrees
  // moves its corners sideways by about 2.3 pixels, so even a gap of 35 keeps some 30.
  const double left = (plan.width - (4 * w + 3 * gapX)) / 2;
  const double top = (plan.height - (5 * h + 4 * gapY)) / 2;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 4; ++c) {
      // PlanPhoto may choose a photograph, another backdrop, a border or a larger angle; the lines
      // below overrule these.
      PhotoPlan photo = PlanPhoto(dice, w, h, lightDx, lightDy);
      photo.photograph = -1;
      photo.backdrop = Backdrop::White;
      photo.angle = dice.Uniform(-0.6, 0.6);  // a cut sheet of prints lies square
      photo.whiteBorder = 0;
      // Fainter edges and shadows than on other sheets, down to none at all, since the print's
      // outline is what is hard to see here.
      photo.edgeLine = dice.Int(0, 5);
      photo.shadowStrength = shadows ? dice.Int(4, 12) : 0;
      photo.centre = {left + c * (w + gapX) + w / 2, top + r * (h + gapY) + h / 2};
      plan.photos.push_back(photo);
    }
  }
  return plan;
}

namespace {

// The corners' axis-aligned bounds, clipped to the sheet.
TruePhoto Bounded(const std::array<Point, 4>& corners, int sheetWidth, int sheetHeight) {
  TruePhoto truth;
  // The corners are kept as they are, even outside the sheet; only the box is clipped. A corner at
  // x = -12.3 stays in the list while `left` becomes 0.
  truth.corners = corners;
  double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
  for (const Point& q : truth.corners) {
    x0 = std::min(x0, q.x);
    y0 = std::min(y0, q.y);
    x1 = std::max(x1, q.x);
    y1 = std::max(y1, q.y);
  }
  truth.left = std::clamp(static_cast<int>(std::lround(x0)), 0, sheetWidth);
  truth.top = std::clamp(static_cast<int>(std::lround(y0)), 0, sheetHeight);
  truth.right = std::clamp(static_cast<int>(std::lround(x1)), 0, sheetWidth);
  truth.bottom = std::clamp(static_cast<int>(std::lround(y1)), 0, sheetHeight);
  return truth;
}

}  // namespace

// Covers the print alone: a label under it is not part of the truth.
TruePhoto TruthOf(const PhotoPlan& photo, int sheetWidth, int sheetHeight) {
  return Bounded(CornersOf(photo), sheetWidth, sheetHeight);
}

Sheet RenderSheetAt(const SheetPlan& plan, int dpi) {
  // Rendered at 300 dpi whatever is asked for, so each resolution shows the same sheet.
  Sheet fine = RenderSheet(plan);
  if (dpi == 300) return fine;
  const double scale = dpi / 300.0;
  // At least one pixel each way, so a very low dpi still gives a usable image.
  const int width = std::max(1, static_cast<int>(std::lround(plan.width * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(plan.height * scale)));
  Sheet sheet;
  sheet.image = QImage(width, height, QImage::Format_RGB888);
  const cv::Mat from(fine.image.height(), fine.image.width(), CV_8UC3, fine.image.bits(),
                     static_cast<std::size_t>(fine.image.bytesPerLine()));
  // Wraps the result image's memory. Size and type already match what resize produces; otherwise
  // OpenCV would allocate a new buffer and the image would stay unwritten.
  cv::Mat to(height, width, CV_8UC3, sheet.image.bits(),
             static_cast<std::size_t>(sheet.image.bytesPerLine()));
  cv::resize(from, to, to.size(), 0, 0, cv::INTER_AREA);
  cv::Mat noise(to.size(), CV_16SC3), sum;
  // Averaging weakens the noise: at 150 dpi four pixels become one and its spread is halved. Fresh
  // noise at the planned strength is added, from another seed than the fine sheet's.
  cv::RNG rng(plan.seed + 1);
  rng.fill(noise, cv::RNG::NORMAL, 0, plan.noise);
  to.convertTo(sum, CV_16SC3);
  sum += noise;
  sum.convertTo(to, CV_8UC3);
  for (const TruePhoto& t : fine.truth) {
    std::array<Point, 4> corners;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      // The box is worked out again from the scaled corners, which avoids scaling a value already
      // rounded to whole pixels.
      corners[i] = {t.corners[i].x * scale, t.corners[i].y * scale};
    }
    sheet.truth.push_back(Bounded(corners, width, height));
  }
  return sheet;
}

QImage GreyPaletteScan(const QImage& sheet) {
  const QImage grey = sheet.convertToFormat(QImage::Format_Grayscale8);
  QImage indexed(grey.width(), grey.height(), QImage::Format_Indexed8);
  QList<QRgb> palette;
  // Entry i is grey level i, so a grey byte serves unchanged as its own palette index.
  for (int i = 0; i < 256; ++i) palette.push_back(qRgb(i, i, i));
  indexed.setColorTable(palette);
  for (int y = 0; y < grey.height(); ++y) {
    std::copy_n(grey.constScanLine(y), grey.width(), indexed.scanLine(y));
  }
  return indexed;
}

Sheet RenderSheet(const SheetPlan& plan) {
  // Feeds the ink, the writing, the form and the centre of the light. Photos draw from their own
  // `look`, so a changed picture leaves the rest of the sheet as it was.
  Dice dice(plan.seed);
  QImage canvas(plan.width, plan.height, QImage::Format_RGB32);
  canvas.fill(QColor(plan.paper[0], plan.paper[1], plan.paper[2]));
  Sheet sheet;
  {
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(dice.Int(10, 50), dice.Int(10, 50), dice.Int(10, 60));
    if (plan.header) {
      DrawScribble(p, plan.width * 0.25, 150, plan.width * 0.5, 60, dice, ink);
    }
    if (plan.kind == SheetKind::Form) DrawForm(p, plan, dice);
    for (const PhotoPlan& photo : plan.photos) {
      DrawPhoto(p, photo);
      if (!photo.label.isEmpty()) {
        // Written by hand under the photo, as the office numbers them.
        const double a = photo.angle * std::numbers::pi / 180.0;
        // Steps 75 pixels past the lower edge along the photo's own axis, then 90 left to centre a
        // strip 180 long. At a size of 38 the writing lies about 37 to 75 below the edge, inside
        // the 110 that Footprint reserves.
        const double below = photo.height / 2 + 75;
        const double x = photo.centre.x - below * std::sin(a) - 90;
        const double y = photo.centre.y + below * std::cos(a);
        DrawScribble(p, x, y, 180, 38, dice, ink);
      }
      sheet.truth.push_back(TruthOf(photo, plan.width, plan.height));
    }
  }
  // Three bytes a pixel, as OpenCV's CV_8UC3 expects. The matrix shares the image's memory, so the
  // steps below change `rgb` directly.
  QImage rgb = canvas.convertToFormat(QImage::Format_RGB888);
  cv::Mat pixels(rgb.height(), rgb.width(), CV_8UC3, rgb.bits(),
                 static_cast<std::size_t>(rgb.bytesPerLine()));
  // Uneven light: a smooth fall-off towards one corner and the sides.
  {
    cv::Mat coarse(16, 12, CV_32F);
    // The brightest point, somewhere on the sheet; the light falls off with the squared distance
    // from it.
    const double cx = dice.Uniform(0, 1), cy = dice.Uniform(0, 1);
    for (int y = 0; y < coarse.rows; ++y) {
      for (int x = 0; x < coarse.cols; ++x) {
        const double u = double(x) / (coarse.cols - 1) - cx, v = double(y) / (coarse.rows - 1) - cy;
        // The distance term is capped at 1, so no place loses more than `lightFall`: at 0.08 the
        // darkest corner keeps 92 per cent.
        coarse.at<float>(y, x) =
            static_cast<float>(1.0 - plan.lightFall * std::min(1.0, (u * u + v * v)));
      }
    }
    cv::Mat light;
    cv::resize(coarse, light, pixels.size(), 0, 0, cv::INTER_LINEAR);
    cv::Mat light3;
    cv::merge(std::vector<cv::Mat>{light, light, light}, light3);
    cv::Mat lit;
    // Multiplied in floating point, as the factors lie just under 1 and whole numbers would lose
    // them.
    pixels.convertTo(lit, CV_32FC3);
    cv::multiply(lit, light3, lit);
    lit.convertTo(pixels, CV_8UC3);
  }
  // Blurred before the noise goes on: the optics soften the picture, but the sensor's noise stays
  // sharp from pixel to pixel.
  cv::GaussianBlur(pixels, pixels, cv::Size(0, 0), plan.blur);
  {
    cv::Mat noise(pixels.size(), CV_16SC3);
    cv::RNG rng(plan.seed);
    rng.fill(noise, cv::RNG::NORMAL, 0, plan.noise);
    cv::Mat sum;
    // Widened to signed 16 bits so the sum can leave 0..255; the conversion back clips it, which
    // matters on nearly white paper.
    pixels.convertTo(sum, CV_16SC3);
    sum += noise;
    sum.convertTo(pixels, CV_8UC3);
  }
  sheet.image = rgb;
  return sheet;
}

namespace {

// The rows [first, last) whose mean darkness over the middle columns is
// past half way between the lightest and darkest row: the bands, each as
// its first and last row.
std::vector<std::pair<int, int>> BandRows(const QImage& grey, int x0, int x1) {
  std::vector<double> dark(static_cast<std::size_t>(grey.height()));
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* row = grey.constScanLine(y);
    double sum = 0;
    for (int x = x0; x < x1; ++x) sum += 255 - row[x];
    // The caller must leave at least one column between x0 and x1, or this divides by zero.
    dark[static_cast<std::size_t>(y)] = sum / (x1 - x0);
  }
  const auto [lo, hi] = std::minmax_element(dark.begin(), dark.end());
  // On the stripes of DrawStripes the backdrop's darkness is about 90 and a band's 225, so the cut
  // lies near 157. In an even picture no row is past the half, and no band is found.
  const double half = (*lo + *hi) / 2;
  std::vector<std::pair<int, int>> bands;
  for (int y = 0; y < grey.height();) {
    if (dark[static_cast<std::size_t>(y)] <= half) {
      ++y;
      continue;
    }
    int end = y;
    while (end < grey.height() && dark[static_cast<std::size_t>(end)] > half) ++end;
    // A band cut by the picture's edge has no true centre.
    if (y > 2 && end < grey.height() - 2) bands.emplace_back(y, end);
    y = end;
  }
  return bands;
}

}  // namespace

// Finds the bands by rows, follows each one's centre from column to column and fits a straight
// line through the centres; the result is the mean of the lines' angles. A positive angle means
// the bands sink towards the right.
double StripeTiltDegrees(const QImage& picture) {
  const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
  // Leaves out a tenth at either side, where the picture's edge could disturb the bands.
  const int x0 = grey.width() / 10, x1 = grey.width() - grey.width() / 10;
  if (x1 - x0 < 2) return std::nan("");
  double sum = 0;
  int count = 0;
  for (const auto& [first, last] : BandRows(grey, x0, x1)) {
    // The window reaches half a band beyond it on both sides, and at least 3 rows, so a tilted
    // band stays in view towards its ends. A band of 12 rows gets 6 more above and below.
    const int margin = std::max(3, (last - first) / 2);
    const int top = std::max(0, first - margin), bottom = std::min(grey.height(), last + margin);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (int x = x0; x < x1; ++x) {
      // Darkness above the lightest pixel of the column's window.
      int light = 255;
      for (int y = top; y < bottom; ++y) light = std::min(light, 255 - grey.constScanLine(y)[x]);
      double weight = 0, moment = 0;
      for (int y = top; y < bottom; ++y) {
        // With the lightest pixel's darkness taken off, the plain backdrop weighs nothing and
        // can't pull the centre towards the middle of the window.
        const double d = 255 - grey.constScanLine(y)[x] - light;
        weight += d;
        moment += d * (y + 0.5);
      }
      // A column of one even shade has no centre to give, and is left out of the fit.
      if (weight <= 0) continue;
      const double centre = moment / weight;
      sx += x;
      sy += centre;
      sxx += double(x) * x;
      sxy += x * centre;
      ++n;
    }
    if (n < 2) continue;
    // The least-squares slope. Two different columns are enough to keep the divisor above zero.
    // Over 240 columns, one degree moves the centre by about 4.2 rows.
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    sum += std::atan(slope) * 180 / std::numbers::pi;
    ++count;
  }
  // Not-a-number rather than 0 when no band could be measured, so the caller can tell that from a
  // level picture.
  return count > 0 ? sum / count : std::nan("");
}

// Gives each photo its box as left, top, right and bottom, and its corners in CornersOf's order to
// two decimals.
std::string TruthJson(const SheetPlan& plan, const std::vector<TruePhoto>& truth) {
  std::string out = "{\"kind\": \"" + std::string(KindName(plan.kind)) +
                    "\", \"width\": " + std::to_string(plan.width) +
                    ", \"height\": " + std::to_string(plan.height) + ", \"photos\": [";
  char buffer[256];
  for (std::size_t i = 0; i < truth.size(); ++i) {
    const TruePhoto& t = truth[i];
    // An entry with four-digit coordinates takes about 130 characters, so the buffer has room;
    // snprintf would cut a longer one short.
    std::snprintf(buffer, sizeof buffer,
                  "%s\n  {\"box\": [%d, %d, %d, %d], \"corners\": [[%.2f, %.2f], [%.2f, %.2f], "
                  "[%.2f, %.2f], [%.2f, %.2f]]}",
                  i ? "," : "", t.left, t.top, t.right, t.bottom, t.corners[0].x, t.corners[0].y,
                  t.corners[1].x, t.corners[1].y, t.corners[2].x, t.corners[2].y, t.corners[3].x,
                  t.corners[3].y);
    out += buffer;
  }
  // With no photos the list closes on the same line as `[]`; otherwise the bracket gets its own
  // line after the last entry.
  out += truth.empty() ? "]}\n" : "\n]}\n";
  return out;
}

}  // namespace zubrelt::sheets
