#include "session/prepared_preview.h"

#include <cstddef>
#include <cstring>
#include <exception>
#include <vector>

#include "imaging/cut_and_turn.h"
#include "imaging/jpeg_codec.h"
#include "session/current_cut.h"

namespace zubrelt {

bool PreparedPreview::Matches(const QImage& otherPixels, std::uint8_t otherQuality,
                              std::uint16_t otherDotsPerInch) const {
  if (otherQuality != quality || otherDotsPerInch != dotsPerInch) return false;
  // The cheap tests come first, because comparing two separate pictures of one size has to read
  // their pixels.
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

bool PreparesFromRows(const BmpFile& bitmap, const StartupSettings& settings) {
  const QImage& sheet = bitmap.Picture();
  const PixelRect& saved = settings.savedSelection;
  return bitmap.ReadsRows() && !saved.IsEmpty() && settings.savedSelectionAngle == 0 &&
         settings.savedQuarterTurns == 0 && saved.Left >= 0 && saved.Top >= 0 &&
         saved.Right <= sheet.width() && saved.Bottom <= sheet.height();
}

std::optional<PreparedPreview> PrepareStartupPreviewFromRows(BmpFile& bitmap,
                                                             const StartupSettings& settings) {
  if (!PreparesFromRows(bitmap, settings)) return std::nullopt;
  try {
    const QImage& sheet = bitmap.Picture();
    const PixelRect& cut = settings.savedSelection;
    PreparedPreview prepared;
    prepared.pixels = SharedCutRect(sheet, cut);
    if (prepared.pixels.isNull()) return std::nullopt;
    prepared.cut = cut;
    prepared.quality = static_cast<std::uint8_t>(100 - settings.StartSliderPosition());
    const bool grey = sheet.format() == QImage::Format_Grayscale8;
    std::vector<uchar> row(static_cast<std::size_t>(sheet.width()) * (grey ? 1 : 3));
    const auto left = static_cast<std::size_t>(cut.Left);
    const auto width = static_cast<std::size_t>(cut.Width());
    prepared.jpeg = EncodeJpegRows(
        static_cast<int>(cut.Width()), static_cast<int>(cut.Height()),
        [&](int y, uchar* out) {
          bitmap.ReadRow(static_cast<int>(cut.Top + y), row.data());
          if (!grey) {
            std::memcpy(out, row.data() + 3 * left, 3 * width);
            return;
          }
          // As the encoder widens a grey cut: each grey as red, green and blue.
          for (std::size_t x = 0; x < width; ++x, out += 3) {
            out[0] = out[1] = out[2] = row[left + x];
          }
        },
        prepared.quality);
    prepared.decoded = DecodeJpeg(prepared.jpeg);
    return prepared;
  } catch (const std::exception&) {
    // As above: start-up meets the same failure in its own hands.
    return std::nullopt;
  }
}

}  // namespace zubrelt
