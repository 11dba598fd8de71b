#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QImage>

#include "settings/startup_settings.h"

namespace zubrelt {

// A cut's JPEG at one quality, and what those bytes decode to once known.
// The encoder is deterministic, so the same pixels at the same quality make
// the same bytes: a remake that finds its cut and quality here writes these
// bytes instead of encoding again.
struct PreparedPreview {
  QImage cut;
  std::uint8_t quality = 0;
  QByteArray jpeg;
  QImage decoded;

  bool Matches(const QImage& otherCut, std::uint8_t otherQuality) const;
};

// The preview start-up will make from `sheet` with these settings: the saved
// rectangle cut (or the whole sheet), given the saved turns, encoded at the
// start position's quality and decoded. nullopt when it cannot be made here;
// start-up then makes it itself.
std::optional<PreparedPreview> PrepareStartupPreview(const QImage& sheet,
                                                     const StartupSettings& settings);

}  // namespace zubrelt
