#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

// ID prints composed from real faces, with the truth of where the head is:
// the head finder's test fixtures and benchmark set. A face is cut out of its
// picture with a soft mask around head and shoulders laid from hand-made
// labels, and drawn on a plain backdrop.

namespace zubrelt::heads {

// Where a head is in its source picture, labelled by hand.
struct HeadLabels {
  double crown = 0;    // the hair's top
  double chin = 0;     // the chin's lowest point
  double eyeLine = 0;  // through the eyes' centres
  double centreX = 0;  // the face's centre line
};

// The same, in a print's pixels.
struct HeadTruth {
  double crown = 0;
  double chin = 0;
  double eyeLine = 0;
  double centreX = 0;
};

// Draws the labelled head onto `print`, scaled to `headHeight` print pixels
// from crown to chin, its crown at `crownAt`; returns where it landed.
HeadTruth DrawHead(QImage& print, const QImage& source, const HeadLabels& labels, double headHeight,
                   QPointF crownAt);

// A plain backdrop print, 3 wide to 4 high, with a little grain.
QImage Backdrop(int height, QColor colour);

// Adds the grain of a print scanned at home: a few levels up and down,
// fixed by the seed.
void AddGrain(QImage& print, unsigned seed);

// The studio's light on a backdrop: the whole a little over or under
// exposed, brightest at one point and falling off from it.
struct BackdropLight {
  double exposure = 1;          // the colour's levels times this, held to 255
  QPointF brightest{0.5, 0.2};  // as shares of the print's width and height
  double falloff = 0;           // how much darker the farthest corner is, 0 to 1
};

// A backdrop print, 3 wide to 4 high, under that light (no grain).
QImage LitBackdrop(int height, QColor colour, const BackdropLight& light);

// The shadow a head throws on the backdrop behind it, the light coming from
// the other side: the head's outline moved by `offset` (head heights),
// softened, `depth` darker at its heart (0 to 1). Drawn before the head, at
// the head's place as DrawHead puts it.
struct HeadShadow {
  QPointF offset{0.08, 0.04};
  double depth = 0.25;
};
void DrawHeadShadow(QImage& print, double headHeight, QPointF crownAt, const HeadShadow& shadow);

}  // namespace zubrelt::heads
