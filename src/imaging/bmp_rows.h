#pragma once

#include <QtGlobal>

#include "imaging/bmp_headers.h"
#include "imaging/bmp_source.h"

// A bitmap's pixels decoded by its plan: into a picture of RGB888, or of
// Grayscale8 for a grey ramp's, row by row or run by run.

namespace zubrelt::bmp {

// Writes every pixel of the plan into the picture whose rows begin at
// `bits`, made for this plan and written by nobody else.
void DecodePixels(const PixelPlan& plan, Source& source, uchar* bits, qsizetype bytesPerLine);

// One uncompressed file row's pixels (`plan.width` of them, from `src`) as
// DecodePixels writes them, into `out`.
void ConvertRow(const PixelPlan& plan, const uchar* src, uchar* out);

}  // namespace zubrelt::bmp
