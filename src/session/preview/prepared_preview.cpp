/*
 * Makes the first preview's JPEG and its photo box picture ahead of start-up, and decides whether
 * a later remake may use those bytes again. One path cuts and turns the decoded sheet, then
 * encodes the result; the other feeds the encoder row by row from the bitmap file and is taken
 * only when PreparesFromRows agrees. Both end by decoding their own JPEG into the box, and both
 * answer nullopt on a standard exception, so the caller needs a way to go on without them.
 */
#include "session/preview/prepared_preview.h"

#include <cstddef>
#include <exception>
#include <vector>

#include "imaging/cut_and_turn.h"
#include "imaging/fit.h"
#include "imaging/jpeg_codec.h"
#include "session/cut/current_cut.h"

namespace zubrelt {

bool PreparedPreview::MadeFrom(const QImage& otherPixels, std::uint8_t otherQuality,
                               std::uint16_t otherDotsPerInch) const {
  return otherQuality == quality && otherDotsPerInch == dotsPerInch &&
         otherPixels.cacheKey() == pixels.cacheKey();
}

// The cheap key test comes first; pixels are compared only when it fails and quality, density and
// size already agree, since that comparison may walk the whole picture.
bool PreparedPreview::Matches(const QImage& otherPixels, std::uint8_t otherQuality,
                              std::uint16_t otherDotsPerInch) const {
  if (MadeFrom(otherPixels, otherQuality, otherDotsPerInch)) return true;
  return otherQuality == quality && otherDotsPerInch == dotsPerInch &&
         otherPixels.size() == pixels.size() && otherPixels == pixels;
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
    // The turns come after the cut because the saved rectangle is in the sheet's coordinates, not
    // the turned picture's. A count of zero leaves the cut as it is.
    for (std::int32_t i = 0; i < settings.savedQuarterTurns; ++i) {
      prepared.pixels = TurnClockwise(prepared.pixels);
    }
    // The slider runs against quality: position 20 gives quality 80.
    prepared.quality = static_cast<std::uint8_t>(100 - settings.StartSliderPosition());
    prepared.jpeg = EncodeJpeg(prepared.pixels, prepared.quality);
    prepared.box = DecodeJpegIntoBox(prepared.jpeg, QSize(kPreviewWidth, kPreviewHeight));
    return prepared;
  } catch (const std::exception&) {
    // Whatever failed here fails again in start-up's own hands, and is told there.
    return std::nullopt;
  }
}

bool PreparesFromRows(const BmpFile& bitmap, const StartupSettings& settings) {
  const QImage& sheet = bitmap.Picture();
  const PixelRect& saved = settings.savedSelection;
  // The edges may touch the sheet's: on a sheet 800 wide a Right of 800 passes and 801 does not.
  // These bounds keep the row reads below inside the bitmap.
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
    // Angle and quarter turns keep their zero defaults, which PreparesFromRows has already
    // required of the settings.
    prepared.cut = cut;
    prepared.quality = static_cast<std::uint8_t>(100 - settings.StartSliderPosition());
    const bool grey = sheet.format() == QImage::Format_Grayscale8;
    const auto left = static_cast<int>(cut.Left);
    const auto width = static_cast<int>(cut.Width());
    // One buffer serves all grey rows; colour rows go straight to the encoder and leave it empty.
    std::vector<uchar> greys(grey ? static_cast<std::size_t>(width) : 0);
    prepared.jpeg = EncodeJpegRows(
        width, static_cast<int>(cut.Height()),
        [&](int y, uchar* out) {
          // The encoder counts rows from the cut's top: with Top at 120, its row 0 is the sheet's
          // row 120.
          const int row = static_cast<int>(cut.Top) + y;
          if (!grey) {
            bitmap.ReadRow(row, left, width, out);
            return;
          }
          // As the encoder widens a grey cut: each grey as red, green and blue.
          bitmap.ReadRow(row, left, width, greys.data());
          for (const uchar g : greys) {
            out[0] = out[1] = out[2] = g;
            out += 3;
          }
        },
        prepared.quality);
    prepared.box = DecodeJpegIntoBox(prepared.jpeg, QSize(kPreviewWidth, kPreviewHeight));
    return prepared;
  } catch (const std::exception&) {
    // As above: start-up meets the same failure in its own hands.
    return std::nullopt;
  }
}

}  // namespace zubrelt
