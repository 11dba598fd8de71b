#pragma once

#include <QColor>
#include <QFont>

namespace zubrelt {

// The window's colours and its typeface, kept together so that a control
// added later looks like the rest.

// Captions, the student list, the file name and the notices; one phase of
// the blinking labels.
inline const QColor kBlue(0, 0, 255);
// The other phase of the blinking labels; a photo's size out of range.
inline const QColor kRed(255, 0, 0);
// The caption of the photo folder.
inline const QColor kFolderBlue(0, 128, 255);
// The tick of a student who has a photo.
inline const QColor kTickGreen(0, 150, 0);
// The numbers and rings of photos found on the sheet.
inline const QColor kFoundMarkInk(20, 90, 230);
// The ring of a found photo not yet taken, over the sheet.
inline const QColor kFoundMarkPaper(255, 255, 255, 170);

// The controls' face. Stands in for the designed "MS Sans Serif", which has
// no Chinese glyphs on Linux; the install script brings this face.
inline constexpr char kControlFamily[] = "WenQuanYi Micro Hei";
// The size most controls' text is drawn at.
inline constexpr int kControlPixelSize = 13;

// The controls' face at a pixel size, hinted as the font configuration says
// of the face.
QFont ControlFont(int pixelSize);

}  // namespace zubrelt
