#pragma once

#include <array>

#include <QImage>
#include <QPointF>

#include "imaging/contracts/form_entry.h"

// The 2-D codes of the class form, written and read with zxing-cpp. Only
// this module links it: the program loads the module when a form is written
// or read, so a start pays nothing for it.

namespace zubrelt {

// The code's modules for `request` (QR only; the quiet zone is the
// drawer's). Throws Error when the kind is not one it writes or the payload
// does not fit the largest version.
CodeMatrix EncodeCode(const CodeRequest& request);

// The first QR code or Data Matrix in `crop`, tried the hard way (every
// quarter turn, mirrored, the image scaled down) since a crop holds one code
// and a miss costs the clerk a photo; kind None when none is found.
CodeRead DecodeCode(const QImage& crop);

// A code read and where it lies in the crop: the corners of the symbol as
// its own modules run, top-left, top-right, bottom-right, bottom-left, in
// the crop's pixels.
struct CodePlace {
  CodeRead read;
  std::array<QPointF, 4> corners;
  // Read from its mirror image: no page lying on the glass shows that.
  bool mirrored = false;
};

// `thorough` false looks once, as for a code that has room and pixels
// enough: the quick look on a sheet that may be no form at all.
CodePlace LocateCode(const QImage& crop, bool thorough = true);

}  // namespace zubrelt
