#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include "imaging/contracts/head_measure.h"
#include "imaging/lab_colour.h"

// The backdrop of a photo, measured from its margins round the head: the
// band above the hair and the two columns beside it, above the shoulders. It
// only reads the pixels: the backdrop is checked, never painted.

namespace zubrelt {

// Every threshold of the measure, with its unit.
struct BackdropParameters {
  // Left out along every edge, as a share of the photo's shorter side (at
  // least leastEdge pixels): a print's paper edge, or white a cut took off
  // the sheet.
  double edgeShare = 0.02;
  int leastEdge = 2;
  // Left out above the crown, as a share of the head's height (at least
  // leastEdge pixels): the hair's soft edge and loose hairs.
  double crownGap = 0.03;
  // Left out beyond each side of the face, as a share of its width: the
  // ears and the hair, which stands out further than the cheeks.
  double sideGap = 0.35;
  // Where the columns beside the head end, above the chin, as a share of
  // the head's height: the neck and the shoulders below.
  double shoulderGap = 0.2;
  // The least pixels a band or column is looked at with, and the least
  // share of the photo's area the uniform backdrop must cover in all.
  int leastRegionArea = 120;
  double leastAreaShare = 0.004;
  // The most pixels looked at: a large photo is sampled on a coarser grid,
  // so the time does not grow with it.
  int mostSamples = 12000;
  // A pixel is of a region's backdrop when its lightness lies within
  // lightnessSpread of the region's colour and its a*b* within chromaSpread
  // plus chromaShare of that colour's chroma (light falling off dims a
  // strong colour's chroma further than a pale one's).
  double lightnessSpread = 15;
  double chromaSpread = 8;
  double chromaShare = 0.25;
  // A region is uniform when at least this share of its pixels is its
  // backdrop: hair or a shadow may take the rest.
  double leastUniformShare = 0.6;
  // The uniform regions must cover at least this share of the regions
  // looked at, and each must lie within regionsAgree (delta E*ab) of the
  // colour of them all.
  double leastUniformCover = 0.5;
  double regionsAgree = 12;
  // The share of its brightest pixels a region's colour is taken from, and
  // the backdrop's (see BackdropSample::colour).
  double regionLitShare = 0.5;
  double litShare = 0.2;
};

// Where the backdrop is looked for, in the photo's pixels; an empty
// rectangle for a region the photo leaves no room for.
struct BackdropRegions {
  QRect above;  // the band between the top edge and the crown
  QRect left;   // the column left of the head, above the shoulders
  QRect right;
};

BackdropRegions BackdropRegionsOf(QSize photo, const HeadMeasure& head,
                                  const BackdropParameters& parameters = {});

// Why a backdrop could not be measured.
enum class BackdropDoubt {
  None,        // measured
  NoHead,      // the photo does not show one face to measure round
  TooLittle,   // the margins round the head are too small
  NotUniform,  // they are not of one colour: no plain backdrop
};

struct BackdropSample {
  BackdropDoubt doubt = BackdropDoubt::NoHead;
  // The backdrop where it is lit: the median of each of L*, a* and b* over
  // the brightest fifth of the uniform regions' pixels (litShare). Falling
  // light, a shadow behind the head and dark hair only darken a backdrop,
  // so its brightest part is its own colour.
  LabColour colour{};
  int area = 0;  // pixels of the uniform regions

  bool Measured() const { return doubt == BackdropDoubt::None; }
};

// The backdrop of `photo` (RGB888, RGB32 or any format Qt converts) round
// `head`, measured in the photo's own pixels.
BackdropSample MeasureBackdrop(const QImage& photo, const HeadMeasure& head,
                               const BackdropParameters& parameters = {});

}  // namespace zubrelt
