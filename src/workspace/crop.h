#pragma once

#include <QImage>

#include "platform/rect.h"

namespace zubrelt {

struct WorkingState;

// Cuts rect out of source into a new RGB888 picture of rect's size, pixel for
// pixel; pixels whose place lies outside the source are white. Expects
// rect.Width() >= 1 and rect.Height() >= 1. Throws Error when the picture is
// too large to create.
QImage CutRect(const QImage& source, const TRect& rect);

// The exact clockwise quarter turn: turned(H - 1 - y, x) = picture(x, y).
QImage TurnClockwise(const QImage& picture);

// CropRect := (0, 0, w, h) of SelRect; CropBitmap := SelRect cut out of source.
void MakeCrop(WorkingState& state, const QImage& source);

// The start-up cut of the saved rectangle (Saved*), or the whole picture as an
// independent copy when the rectangle is empty.
void InitialCrop(WorkingState& state, const QImage& source);

// One turn of CropBitmap through TurnBitmap (made, copied back, released).
void TurnCropOnce(WorkingState& state);

}  // namespace zubrelt
