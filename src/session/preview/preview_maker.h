#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QImage>

#include "session/preview/prepared_preview.h"
#include "session/rules/photo_rules.h"

namespace zubrelt {

class JpegPicture;

// The highest quality whose file fits the size range, and that file.
struct FittingPreview {
  int quality = 0;
  QByteArray jpeg;
};

// The preview: the quality the slider sets, the JPEG it makes of the cut at
// that quality, and the scratch file in the working directory it is written
// to. The JPEG shown is the photo a save writes, byte for byte. Keeps the
// last encode (and start-up's, made ahead by the prefetch) so the same
// pixels at the same quality are written again without encoding, and the
// cut scaled to the photo office's size until the cut changes.
class PreviewMaker {
 public:
  // Start-up: the slider's position.
  // Compatibility: start-up swallows its first preview request, the
  // slider's report of the position it was set to or else the first remake
  // start-up asks for, as the records application's window did; which of
  // the saved turns get a preview file written depends on that order.
  void Begin(int sliderPosition);
  // The start-up preview the prefetch made, for the remakes to find.
  void UsePrepared(PreparedPreview prepared) { prepared_ = std::move(prepared); }
  // The next remake encodes whatever it is given, whatever was made before.
  void ForgetPrepared() { prepared_.reset(); }
  // True, once, for the request start-up swallows.
  bool SwallowRequest();

  int SliderPosition() const { return sliderPosition_; }
  void SetSliderPosition(int position) { sliderPosition_ = position; }
  // JPEG quality: 100 at the slider's top, 0 at its bottom.
  int Quality() const { return 100 - sliderPosition_; }

  // Encodes the cut (scaled to the rules' size when they set one) at the
  // current quality, or takes the same bytes made before, writes them to
  // the scratch file and shows them, when the file is then there.
  void Remake(const QImage& cut, const PhotoRules& rules);
  // The highest quality whose file fits the rules' range, at most 8 encodes;
  // nothing when none fits. Changes nothing.
  std::optional<FittingPreview> FitToRange(const QImage& cut, const PhotoRules& rules);
  // JPEG bytes made already, written as a remake writes them and shown.
  void ShowBytes(const QByteArray& jpeg);

  // The preview as last written; its bytes are the photo.
  const std::shared_ptr<JpegPicture>& Picture() const { return picture_; }
  // Whether a remake of `cut` now takes the bytes made before without
  // reading a pixel: the very picture they were made from, at the quality
  // and density they were made at, and no size to scale it to.
  bool Reuses(const QImage& cut, const PhotoRules& rules) const;
  // The start-up cut the prefetch made, while it is still the last encode.
  const std::optional<PreparedPreview>& Prepared() const { return prepared_; }
  // Remakes asked for and encodes tried since the session began.
  int EncodeCount() const { return encodeCount_; }

 private:
  const QImage& PhotoPixels(const QImage& cut, const PhotoRules& rules);
  QByteArray EncodeOrReuse(const QImage& pixels, std::uint8_t quality, std::uint16_t dotsPerInch);

  int sliderPosition_ = 0;
  bool swallowNextRequest_ = false;
  std::shared_ptr<JpegPicture> picture_;
  std::optional<PreparedPreview> prepared_;
  QImage photoPixels_;
  qint64 photoPixelsOf_ = 0;  // the cacheKey of the cut they were made from
  int encodeCount_ = 0;
};

}  // namespace zubrelt
