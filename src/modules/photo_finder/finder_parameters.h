#pragma once

#include <cstdint>

#include "modules/common/paper_units.h"

// Everything the photo finder decides by, in one place: each figure with its
// unit, its default and why it is what it is. Default-constructed, the
// parameters are those the finder is tuned and tested with; a stage reads
// its figures from here and holds no number of its own.

namespace zubrelt {

// Every length the finder knows is a length on paper. The sheet is brought
// to one working resolution first, whatever it was scanned at, so that a
// length becomes the same count of pixels on every sheet: a finer scan is
// reduced, a coarser one enlarged (its edges are then measured between its
// own pixels). The lengths below are pixels at this resolution ("px"),
// given in millimetres.
inline constexpr double kWorkingDpi = 300;
constexpr int WorkingPixels(double millimetres) { return WholePixels(millimetres, kWorkingDpi); }

// A share as a fraction, compared in whole numbers so that no rounding
// decides: `parts` of every `of`.
struct Share {
  std::int64_t parts;
  std::int64_t of;
};

// Whether `part` is more, or less, than the share of `whole`.
inline bool MoreThan(std::int64_t part, std::int64_t whole, Share share) {
  return part * share.of > whole * share.parts;
}
inline bool LessThan(std::int64_t part, std::int64_t whole, Share share) {
  return part * share.of < whole * share.parts;
}

// The stretch of a side's length looked at, as shares of it from its first
// corner: the ends are left out, where the corners round off and where the
// next side's shadow or edge line crosses.
struct SideSpan {
  double from;
  double to;
};

struct FinderParameters {
  // --- Sizes ---------------------------------------------------------------
  // The evidence is gathered at this fraction of the working size (4: 75
  // dpi): a photo is still 70 pixels or more across there, and the pass costs
  // a sixteenth. The evidence's own filter sizes are pixels at 75 dpi
  // ("evidence px"), each about a third of a millimetre.
  int evidenceScale = 4;
  // A sheet whose evidence would be fewer evidence px across than this (a
  // strip, a dot) has no photo.
  int leastEvidenceSide = 4;
  // ID photos are 2.5 to 5 cm wide; the bounds (px, 16.93 and 84.67 mm)
  // leave room for other prints while keeping out text lines and whole
  // tables.
  double minSide = WorkingPixels(16.93);
  double maxSide = WorkingPixels(84.67);
  // The longer side over the shorter at most: a print, not a rule or a strip.
  double maxElongation = 2.4;

  // --- Evidence (evidence px unless said) -----------------------------------
  // The paper's grey is the commonest grey of each tile this wide; uneven
  // light drifts slowly across a sheet.
  int paperTile = 64;
  // A tile whose commonest grey is further than this (grey levels) from the
  // sheet's is taken up by a photo, and takes the sheet's paper instead.
  int tilePaperTolerance = 20;
  // Histogram bins the grey histogram is smoothed over, so that noise does
  // not split the paper's peak.
  int histogramSmoothing = 5;
  // Darker than the paper nearby by more than this (grey levels) is ink: a
  // photo's content or print, while the paper's own noise and shading stay
  // well under it.
  double inkDepth = 28;
  // More coloured than the paper's own tint by more than this (levels of the
  // largest channel over the smallest) is colour ink.
  int colourInk = 12;
  // Places this near ink (a square this wide) are made paper before faint
  // lines are looked for: the steep border of anything printed answers a
  // line filter too.
  int nearInkGrowth = 5;
  // A thin-line response is averaged along its direction over this many
  // pixels, so that noise cancels and a line a couple of levels deep stands
  // out.
  int lineAlong = 21;
  // A line response holds above this floor (grey levels of the ridge
  // filter) ...
  double lineFloor = 0.8;
  // ... and where it keeps at least this share of the strongest response
  // nearby (twice lineAlong along it, two pixels across): the averaging
  // smears a line's end out, which would join photos across a narrow gap.
  double lineHeldShare = 0.5;
  // Rows of the response taken at a time for the nearby maximum (memory
  // only: the maximum is the same however the rows are cut up).
  int lineBandRows = 64;
  // A line shorter than this is a dark speck smeared by the averaging; a
  // side of a photo is longer (lineAlong and a quarter more).
  int lineLeastLength = 26;
  // Lines grow along themselves by this much to close a photo's corners,
  // where two sides each fade a little before meeting.
  int cornerGrowth = 9;
  // Ink opened by a square this wide is broad printed area, as a photo
  // holds even on a white backdrop, where text and rules are thinner.
  int broadInkOpening = 5;

  // --- Shapes (evidence px unless said) -------------------------------------
  // The marks are closed by a square this wide before their outlines are
  // traced, bridging the breaks of a faint edge ...
  int shapeClosing = 3;
  // ... and again by this much for the outlines traced last, which keep a
  // white photo whole when its inside did not fill.
  int outlineClosing = 5;
  // The filled shapes are opened by a square this wide, to cut what still
  // joins two photos: a photo is far broader.
  int shapeOpening = 21;
  // A hole narrower than this share of minSide, as long as it, and this
  // straight (its area over its rectangle's) is the paper between two
  // photos whose outlines touch at both ends: it is not filled.
  double stripNarrowShare = 0.6;
  double stripStraightness = 0.7;
  // A band across a shape is free of ink when at most this share of its
  // pixels are inked, and at least this many pixels wide; it is cut this
  // wide (pixels).
  Share bandClear{1, 50};
  int bandLeastWidth = 2;
  int bandCutWidth = 3;
  // A shape turned further than this (degrees) is a photo with something
  // attached at a corner (a label); its upright bounds are nearer the photo.
  double maxShapeTurnDegrees = 8;
  // The coarse shape may be this much smaller or larger than a photo may be,
  // since refinement moves its sides onto the paper's edge.
  double coarseSlackBelow = 0.8;
  double coarseSlackAbove = 1.2;

  // --- Edges across a side (px unless said) ---------------------------------
  // How far the edge search looks either side of the coarse border (1.7 mm):
  // the coarse border is a few evidence pixels off at most.
  int edgeSearch = WorkingPixels(1.7);
  // A side is measured in stretches of this length (4.1 mm), each on its own.
  int stretch = WorkingPixels(4.1);
  // The first this many samples of a profile, outside the side, are the
  // paper there (their median) ...
  int edgePaperSamples = 6;
  // ... which must be within this (grey levels) of the paper nearby, or the
  // profile does not start on paper ...
  double edgePaperTolerance = 20;
  // ... and the first clear departure from it is looked for from this
  // sample on; the edge is the steepest change from this many samples before
  // the departure to this many after it.
  int edgeDepartureFrom = 4;
  int edgeSteepestBefore = 2;
  int edgeSteepestAfter = 5;
  // A clear departure, in grey levels: on a stretch's profile, which noise
  // moves more ...
  double stretchEdgeStep = 4;
  // ... and on the profile of a whole side, averaged over its length.
  double sideEdgeStep = 3;
  // The paper's grey is read this far outside a side's middle (2.03 mm).
  double paperOutside = WorkingPixels(2.03);

  // --- Refinement (px unless said) ------------------------------------------
  // The turn is fitted on each side's middle, so ...
  SideSpan turnFitSpan{0.08, 0.92};
  // ... from at least this many stretches that show an edge; only a side
  // whose edges lie on one line (within this many px of it, for at least
  // this share of them) vouches for the turn.
  int turnFitLeastPoints = 4;
  double turnFitResidual = 2.5;
  Share turnFitAgreement{7, 10};
  // Each side is moved onto the edge across its whole profile this many
  // times: after the first move the profile is straighter across the edge.
  int sidePasses = 2;
  SideSpan sideProfileSpan{0.1, 0.9};
  // A stretch agrees with its side when its edge lies within this many px of
  // the side; the stretches looked at ...
  double agreementDistance = 3;
  SideSpan agreementSpan{0.05, 0.95};
  // ... and a side along the sheet's edge agreeing less than this counts as
  // straight: the photo runs off the sheet there.
  double borderAgreement = 0.5;
  // A side agreeing less than this may sit on a label or a shadow taken in
  // with the photo, or on its content: the edge is looked for further out ...
  double straightSide = 0.6;
  // ... as far as this either way (8.1 mm), past a label written under a
  // photo or a shadow taken into the candidate ...
  int wideSearch = WorkingPixels(8.1);
  // ... sampled every this many px along the side, over the turn fit's span,
  // in segments of `stretch` ...
  int wideStep = 2;
  // ... where a steep change is one of at least this many grey levels over
  // the whole side, shown by a segment rising at least this share of it
  // (and at least wideSupportLeast levels) ...
  double wideLeastSlope = 1;
  double wideSupportShare = 0.5;
  double wideSupportLeast = 2;
  // ... with paper (within widePaperTolerance levels) from wideOutsideFrom
  // to wideOutsideTo px outside it in at least this share of the segments
  // that see there ...
  int wideOutsideFrom = 16;
  int wideOutsideTo = 8;
  double widePaperTolerance = 15;
  Share wideLeastPaperOutside{6, 10};
  // ... and the one shown along most of the side wins, if at least this share
  // of it shows it; among those within wideNearEqual of the most, the
  // nearest to the side.
  double wideLeastShare = 0.3;
  double wideNearEqual = 0.1;
  // The wider edge is taken when it shows along this much more of the side.
  double wideBetterBy = 0.2;
  // A side agreeing at least this much counts as having an edge.
  double straightSideLeast = 0.4;
  // A photo shows its edge on at least this many sides ...
  int minSidesWithEdge = 3;
  // ... and is at least this straight (see Refined::straightness) ...
  double minStraightness = 0.5;
  // ... turned from the sheet by at most this (degrees) ...
  double maxTurnDegrees = 6;
  // ... and holds at least this share of broad printed area, inside this
  // share of its frame: a white-backdrop portrait still has its subject.
  double refinedBroadInk = 0.12;
  double broadInkInset = 0.85;
  // The least share of broad printed area inside a coarse shape before a
  // closer look; text and rules hold none.
  double coarseBroadInk = 0.06;

  // --- Overlaps -------------------------------------------------------------
  // Two coarse rectangles sharing this much of the larger are the same shape
  // found twice (the filled shapes and the outlines often agree).
  Share sameShapeShare{19, 20};
  // A straight candidate (at least this straight), no larger than this share
  // of another and lying within it by at least the next share, is a part of
  // it ...
  double partStraightness = 0.75;
  Share partLargestShare{7, 10};
  Share partInsideShare{8, 10};
  // ... and two parts that share less than this of the smaller are two
  // photos: the candidate holding both is dropped.
  Share separatePartsShare{1, 10};
  // Straightness is compared in steps of one over this, so that near equals
  // go by size.
  double straightnessSteps = 10;
  // A candidate sharing more than this of the smaller box with one already
  // taken is the same photo again.
  Share clashShare{3, 10};

  // --- Labels taken in (px unless said) -------------------------------------
  // A pixel this many grey levels off the paper is marked; this much darker,
  // it is ink, as a printed character's stroke is.
  int labelMarked = 12;
  int strokeDarker = 50;
  // Rows across a side are read every this many px along it, over this span.
  int labelRowStep = 2;
  SideSpan labelRowSpan{0.04, 0.96};
  // A row of bare paper has no ink, at most this share of marked pixels (the
  // noise's own) and a mean this close (levels) to the paper's.
  Share bareMarked{1, 25};
  double bareMean = 4;
  // The band of bare paper between label and print ends where the mean of a
  // row across the side leaves the band's own by this much (levels).
  double bandSteady = 1.5;
  // A row of text leaves paper between its characters: at most this share of
  // it is marked. Over the whole line, the strokes cover at most the first
  // share below, and are dark: at least the second share of what is marked
  // is ink, where a pale part of a photo is marked without ink.
  Share textRowMarked{9, 10};
  Share textInk{3, 5};
  Share textDark{3, 10};
  // A line of text stands 1 to 7 mm tall, and bare paper parts it from the
  // print: at least 0.3 mm of it, since a Chinese glyph reaches a good way
  // above the digits' tops; no label lies further out than 12 mm nor takes
  // more than this share of the box.
  int leastText = WorkingPixels(1);
  int mostText = WorkingPixels(7);
  int leastGap = WorkingPixels(0.3);
  int labelReach = WorkingPixels(12);
  double labelShare = 0.3;
  // The print's edge is the steepest change from this many rows before the
  // band's end to this many after it.
  int labelSteepestBefore = 2;
  int labelSteepestAfter = 4;
  // The paper beyond a label is the lightest row from paperBeyondFrom to
  // paperBeyondTo px outside the side, every paperBeyondStep px.
  int paperBeyondFrom = 4;
  int paperBeyondTo = 20;
  int paperBeyondStep = 2;

  // --- Doubts about a sure candidate (px unless said) -----------------------
  // Broad printed area from runOnFrom to runOnTo outside a side (0.7 to 1.4
  // mm) over more than this share of the side, over this span of it, is
  // the rest of a subject: the candidate is a part of one, not a print.
  double runOnFrom = WorkingPixels(0.7);
  double runOnTo = WorkingPixels(1.4);
  Share runOnShare{1, 10};
  SideSpan runOnSpan{0.05, 0.95};
  // A band this many evidence px wide free of broad printed area, leaving
  // this share of minSide either side with at least pieceInk of broad printed
  // area, crosses the gap between two prints or more.
  int gapLeastWidth = 2;
  double gapLeastPiece = 0.5;
  double pieceInk = 0.1;

  // --- Subjects (px unless said) --------------------------------------------
  // A blob of broad printed area at least this share of minSide across and
  // down may be a subject whose print's edge was missed.
  double leastSubject = 0.35;
  // Broad printed areas this many evidence px apart, one above the other, are
  // one subject (about 3 mm): a head and the shoulders part at a pale neck,
  // by less than the least gap from one print's shoulders to the head on the
  // print below.
  int neckJoin = 9;
  // The print's edge lies at most this share of the side's length beyond the
  // subject's bounds (a head on a white shirt leaves the widest).
  double subjectMargin = 0.4;
  // Profiles outwards start this many px inside the subject's bounds and are
  // read in stretches of this length: a subject's side is short, and its
  // share of a side must be told finely.
  int outwardInside = 4;
  int shortStretch = WorkingPixels(4.1) / 2;
  // A step in tone is the mean of this many px either side of a place; the
  // paper beyond it is read from edgeFarFrom to edgeFarTo px out, within
  // paperBeyond levels of the paper's grey.
  int stepWindow = 3;
  int edgeFarFrom = 4;
  int edgeFarTo = 9;
  double paperBeyond = 6;
  // A stretch shows the paper's edge by a step or a line this many levels
  // deep.
  double faintEdge = 1.2;
  // Darker than the paper by this much (levels), read this many px inside a
  // place, is the subject, not a tone; a step of half of it with no subject
  // inside is the subject's curved outline passing.
  double subjectDarker = 28;
  int subjectInset = 2;
  // A side shows the print's edge where at least the first share of its
  // stretches do; either the subject is cut off straight along the second
  // share of them, or faint edges show along the third share of those beyond
  // the subject.
  Share edgeStretches{1, 2};
  Share subjectCutOff{4, 5};
  Share faintBeyond{7, 20};
  // A side shows an edge only over at least this many stretches; the edge's
  // strongest place is looked for this many px past its first.
  int subjectLeastStretches = 2;
  int subjectSteepestAfter = 4;
  // A framed subject shows an edge on at least this many sides; a missing
  // side is set by the proportions of an ID print, which stands 7 to 5 (35
  // by 25 mm, or 45 by 33); framed, it must stand between the next two.
  int subjectLeastSides = 3;
  double printRatio = 1.4;
  double leastPortrait = 1.15;
  double mostPortrait = 1.6;

  // --- Grid -----------------------------------------------------------------
  // Prints agreeing in width and height within this share are of one size,
  // and at least this many of one size make a grid.
  double sameSize = 0.04;
  int leastGridPrints = 3;
  // Centres within this share of the print's side are one row or column; a
  // row or column is predicted at most this many steps beyond the last one
  // seen, while its centre lies this share of a print within the sheet.
  double sameLine = 0.3;
  int gridReach = 2;
  double gridSheetMargin = 0.4;
  // A print at a predicted place shows its edge along the whole side,
  // averaged there, by this many levels, at least this many px inside the
  // edge search, on at least this many sides ...
  double slotEdge = 1.0;
  int slotEdgeMargin = 2;
  int slotSides = 2;
  // ... and comes out within this share of the grid's size.
  double slotSize = 0.06;
  // A sure photo on the grid this share larger or smaller than its prints
  // holds a part of another, or only part of its own.
  double offGrid = 0.12;
  // A place is taken when a photo of the grid's size covers more than this
  // share of it.
  Share placeTaken{3, 10};
};

}  // namespace zubrelt
