#include "ui/window_style.h"

#include <QString>

#include "ui/font_configuration.h"

namespace zubrelt {

QFont ControlFont(int pixelSize) {
  QFont font(QString::fromLatin1(kControlFamily));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  // Hinting loads each glyph through the auto-hinter: a fifth of what the
  // main thread spends on the first frame, for a face configured without it.
  if (!ControlFaceHinted()) font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

}  // namespace zubrelt
