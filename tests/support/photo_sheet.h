#pragma once

#include <vector>

#include "imaging/found_photo.h"
#include "photo_sheet_maker.h"

// Small generated sheets of printed photos with their truth, and what a
// centred rectangle inside a photo may be, for the finder's tests and those
// of taking found photos.

namespace zubrelt::test {

// A photo as the scanner shows photo paper: a grey edge line, a soft shadow
// towards the bottom right.
sheets::PhotoPlan PrintedPhoto(double cx, double cy, double angle, sheets::Backdrop backdrop,
                               double width = 360, double height = 470);

// A sheet of these photos on slightly uneven paper with noise and blur.
sheets::SheetPlan SheetPlanOf(int width, int height, std::vector<sheets::PhotoPlan> photos,
                              sheets::SheetKind kind = sheets::SheetKind::Random);

// Four photos in two rows, in reading order: a white backdrop turned 1.5
// degrees, a light-blue one turned back 3, a landscape print and a dark one.
sheets::Sheet FourPhotoSheet();

// A photo of that centre, size and turn (degrees, clockwise on the screen).
FoundPhoto Tilted(double cx, double cy, double width, double height, double angle);
// The true photo in the same terms, from its corners alone.
FoundPhoto FromTruth(const sheets::TruePhoto& truth);

// Whether a point lies in the photo, by its own axes, within `slack` pixels.
bool InPhoto(const FoundPhoto& photo, double x, double y, double slack = 1e-6);
bool CentredRectFits(const FoundPhoto& photo, double w, double h);
// The largest area of a centred rectangle in the photo, by trying every
// whole height and the widest width that fits it.
double LargestAreaBySearch(const FoundPhoto& photo);

}  // namespace zubrelt::test
