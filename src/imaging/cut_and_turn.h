#pragma once

#include <QImage>

#include "imaging/turned_cut.h"
#include "platform/pixel_rect.h"

namespace zubrelt {

// Cuts rect out of source into a new RGB888 picture of rect's size, pixel for
// pixel, no scaling; pixels whose place lies outside the source are white.
// Expects rect.Width() >= 1 and rect.Height() >= 1. Throws Error("内存不足")
// when the picture is too large to create.
QImage CutRect(const QImage& source, const PixelRect& rect);

// The cut as CutRect gives it: an upright cut is exactly CutRect's, a turned
// one is sampled (SampleTurnedCut) and given as RGB888 like every cut.
QImage CutTurnedRect(const QImage& source, const TurnedCut& cut);

// The whole picture as an RGB888 copy that shares no pixel memory with it.
QImage WholePictureCopy(const QImage& source);

// The exact clockwise quarter turn: turned(H - 1 - y, x) = picture(x, y).
QImage TurnClockwise(const QImage& picture);

}  // namespace zubrelt
