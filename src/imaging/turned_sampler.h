#pragma once

#include <QImage>

#include "imaging/turned_cut.h"

namespace zubrelt {

// The pixels of a turned cut: a picture of the rectangle's size whose pixel
// (i, j) is the sheet at the rectangle's point (i, j) turned about the
// rectangle's centre by the cut's angle. Bicubic (Catmull-Rom), which passes
// through the sheet's own pixels, so no detail is blurred where the samples
// fall on them; at 0 degrees it is a plain copy. The picture has the sheet's
// format (grey stays grey, a colour table is kept); places off the sheet are
// white. Throws Error("内存不足") when the picture is too large to create.
QImage SampleTurnedCut(const QImage& sheet, const TurnedCut& cut);

}  // namespace zubrelt
