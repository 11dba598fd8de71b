#pragma once

#include <QImage>

namespace zubrelt {

// A new RGB888 picture, its pixels not yet written. A sheet's tens of
// megabytes are taken in the system's large pages where it offers them, so
// the first write into them costs a fault every 2 MB rather than every 4 KB:
// most of what a cold start paid for decoding the sheet. Small pictures come
// from the ordinary heap. A null picture when the memory is not there.
QImage NewRgbPicture(int width, int height);

}  // namespace zubrelt
