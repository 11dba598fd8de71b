#pragma once

#include <QImage>

#include "imaging/turned_cut.h"
#include "platform/pixel_rect.h"

namespace zubrelt {

// The format of a cut from `source`: a Grayscale8 picture's cuts stay
// Grayscale8, every other picture's are RGB888.
QImage::Format CutFormat(const QImage& source);

// Cuts rect out of source into a new picture of rect's size in CutFormat,
// pixel for pixel, no scaling; pixels whose place lies outside the source
// are white. Expects rect.Width() >= 1 and rect.Height() >= 1. Throws
// Error("内存不足") when the picture is too large to create.
QImage CutRect(const QImage& source, const PixelRect& rect);

// The cut as CutRect gives it: an upright cut is exactly CutRect's, a turned
// one is sampled (SampleTurnedCut) and given in CutFormat like every cut.
QImage CutTurnedRect(const QImage& source, const TurnedCut& cut);

// CutRect into `into`, written over in place when it already is a picture of
// that size and format whose pixels no other picture shares; else `into`
// becomes a new picture.
void CutRectInto(const QImage& source, const PixelRect& rect, QImage& into);

// CutRect without the copy: a read-only picture of rect's pixels that points
// into the source's memory and keeps it alive, when rect lies wholly on the
// source and the source is already in CutFormat; else a null picture. What
// writes into it writes into a copy of its own.
QImage SharedCutRect(const QImage& source, const PixelRect& rect);

// CutTurnedRect's cut, read in place where SharedCutRect can give it: an
// upright cut lying wholly on a source in CutFormat is the source's own
// pixels.
QImage CutTurnedRectShared(const QImage& source, const TurnedCut& cut);

// Whether every pixel row of `part` lies in the pixel memory of `whole`.
bool PointsInto(const QImage& part, const QImage& whole);

// The whole picture as a copy in CutFormat that shares no pixel memory with it.
QImage WholePictureCopy(const QImage& source);

// The exact clockwise quarter turn: turned(H - 1 - y, x) = picture(x, y). A
// Grayscale8 picture turns into Grayscale8, any other into RGB888.
QImage TurnClockwise(const QImage& picture);

// TurnClockwise into `into`, reusing its memory as CutRectInto does.
// `picture` and `into` must not share pixels.
void TurnClockwiseInto(const QImage& picture, QImage& into);

}  // namespace zubrelt
