#include "ui/font_configuration.h"

#include <mutex>

#include <fontconfig/fontconfig.h>

#include "ui/window_style.h"

namespace zubrelt {

namespace {

bool controlFaceHinted = true;

// The face's hinting as the configuration matches it at the controls' size.
bool ConfiguredHinting() {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return true;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kControlFamily));
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, kControlPixelSize);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcBool hinting = FcTrue;
  if (match != nullptr) {
    FcChar8* family = nullptr;
    // Only the face itself: another one standing in for it keeps its own.
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) != FcResultMatch ||
        FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(kControlFamily)) != 0 ||
        FcPatternGetBool(match, FC_HINTING, 0, &hinting) != FcResultMatch) {
      hinting = FcTrue;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return hinting != FcFalse;
}

}  // namespace

void LoadFontConfiguration() {
  static std::once_flag loaded;
  // FcInit makes the loaded configuration the current one, which is what the
  // toolkit's own FcInit then finds; a configuration that fails to load fails
  // again there, and the toolkit reports it as it always has.
  std::call_once(loaded, [] {
    if (FcInit()) controlFaceHinted = ConfiguredHinting();
  });
}

bool ControlFaceHinted() {
  LoadFontConfiguration();
  return controlFaceHinted;
}

}  // namespace zubrelt
