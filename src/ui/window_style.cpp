/*
 * Builds the named font at a pixel size, falling back to sans-serif.
 */
#include "ui/window_style.h"

#include <QString>

namespace zubrelt {

QFont ControlFont(int pixelSize) {
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  return font;
}

}  // namespace zubrelt
