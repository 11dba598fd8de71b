#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QImage>

#include "imaging/bmp_reader.h"
#include "platform/pixel_rect.h"
#include "settings/startup_settings.h"

namespace zubrelt {

// The JPEG of a photo's pixels at one quality and density, and what the
// photo box shows of those bytes once known. The encoder is deterministic, so the same
// pixels at the same quality and density make the same bytes: a remake that
// finds them here writes these bytes instead of encoding again.
struct PreparedPreview {
  QImage pixels;
  // What the pixels were cut from, when known: the sheet's rectangle, the
  // angle it was cut at and the quarter turns then given to it. Start-up takes such a cut as its
  // own instead of cutting it again.
  PixelRect cut;
  double angleDegrees = 0;
  std::int32_t quarterTurns = 0;
  std::uint8_t quality = 0;
  std::uint16_t dotsPerInch = 0;
  QByteArray jpeg;
  // What the photo box shows of `jpeg` (DecodeJpegIntoBox), drawn ahead.
  QImage box;

  // Made from this very picture (shared, not a copy) at this quality and
  // density: the bytes are known without reading a pixel.
  bool MadeFrom(const QImage& otherPixels, std::uint8_t otherQuality,
                std::uint16_t otherDotsPerInch) const;
  // MadeFrom, or another picture of the same pixels at them.
  bool Matches(const QImage& otherPixels, std::uint8_t otherQuality,
               std::uint16_t otherDotsPerInch) const;
};

// The preview start-up will make from `sheet` with these settings when no
// photo rule changes its pixels or density: the saved rectangle cut (or the
// whole sheet), given the saved turns, encoded at the start position's
// quality and drawn into the photo box. nullopt when it cannot be made here;
// start-up then makes it itself.
std::optional<PreparedPreview> PrepareStartupPreview(const QImage& sheet,
                                                     const StartupSettings& settings);

// Whether the start-up preview of this bitmap can be made from its rows as
// they lie in the file, before its picture is decoded: the saved cut is
// upright, lies wholly on the sheet and is given no quarter turns.
bool PreparesFromRows(const BmpFile& bitmap, const StartupSettings& settings);

// The same preview made from the bitmap's rows in the file (see
// PreparesFromRows), before its picture is decoded: `pixels` reads the
// picture in place, so it holds the cut's pixels once the picture is
// decoded, and until then is only what start-up matches its own cut against.
std::optional<PreparedPreview> PrepareStartupPreviewFromRows(BmpFile& bitmap,
                                                             const StartupSettings& settings);

}  // namespace zubrelt
