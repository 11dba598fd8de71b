#include "ui/font_configuration.h"

#include <mutex>

#include <fontconfig/fontconfig.h>

namespace zubrelt {

void LoadFontConfiguration() {
  static std::once_flag loaded;
  // FcInit makes the loaded configuration the current one, which is what the
  // toolkit's own FcInit then finds; a configuration that fails to load fails
  // again there, and the toolkit reports it as it always has.
  std::call_once(loaded, [] { FcInit(); });
}

}  // namespace zubrelt
