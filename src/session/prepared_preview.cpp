#include "session/prepared_preview.h"

#include <exception>

#include "imaging/cut_and_turn.h"
#include "imaging/jpeg_codec.h"
#include "session/current_cut.h"

namespace zubrelt {

bool PreparedPreview::Matches(const QImage& otherPixels, std::uint8_t otherQuality,
                              std::uint16_t otherDotsPerInch) const {
  if (otherQuality != quality || otherDotsPerInch != dotsPerInch) return false;
  if (otherPixels.size() != pixels.size()) return false;
  // The same picture shared, or another one with the same pixels.
  return otherPixels.cacheKey() == pixels.cacheKey() || otherPixels == pixels;
}

std::optional<PreparedPreview> PrepareStartupPreview(const QImage& sheet,
                                                     const StartupSettings& settings) {
  if (sheet.isNull()) return std::nullopt;
  try {
    PreparedPreview prepared;
    const PixelRect& saved = settings.savedSelection;
    const TurnedCut cut = SavedCut(saved, settings.savedSelectionAngle, sheet.size());
    // Read in place where it can be: the encoder only reads the cut, and
    // start-up takes it as its own.
    prepared.pixels = saved.IsEmpty() ? WholePictureCopy(sheet) : CutTurnedRectShared(sheet, cut);
    prepared.cut = cut.rect;
    prepared.angleDegrees = cut.angleDegrees;
    prepared.quarterTurns = settings.savedQuarterTurns;
    for (std::int32_t i = 0; i < settings.savedQuarterTurns; ++i) {
      prepared.pixels = TurnClockwise(prepared.pixels);
    }
    prepared.quality = static_cast<std::uint8_t>(100 - settings.StartSliderPosition());
    prepared.jpeg = EncodeJpeg(prepared.pixels, prepared.quality);
    prepared.decoded = DecodeJpeg(prepared.jpeg);
    return prepared;
  } catch (const std::exception&) {
    // Whatever failed here fails again in start-up's own hands, and is told there.
    return std::nullopt;
  }
}

}  // namespace zubrelt
