#pragma once

namespace zubrelt {

// The resolution a sheet was scanned at, in dots per inch, as the photo
// finder takes it: the picture's own pixels per metre (a BMP header's) when
// they hold a plausible scan, 100 to 1200 dpi; else the resolution at which
// the sheet's size is an A4 or a Letter page, when its proportions are one's
// and that resolution is plausible; else 300 dpi.
double SheetDpi(int width, int height, int dotsPerMetre);

}  // namespace zubrelt
