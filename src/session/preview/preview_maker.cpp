#include "session/preview/preview_maker.h"

#include <map>
#include <utility>

#include "imaging/area_scale.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_picture.h"
#include "platform/exchange_files.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/paths.h"

namespace zubrelt {

namespace {

// In the working directory the tool was started in, which it never changes.
const QByteArray kPreviewFile = QByteArray(kPreviewFileName);

void WriteScratch(JpegPicture& picture) {
  // Rewritten at every step of the slider: renamed into place whole, but not
  // flushed to the disk.
  picture.SaveToFile(ToFsPath(kPreviewFile), FromGbk(kPreviewFile), Durability::Scratch);
}

}  // namespace

void PreviewMaker::Begin(int sliderPosition) {
  sliderPosition_ = sliderPosition;
  swallowNextRequest_ = true;
}

bool PreviewMaker::SwallowRequest() { return std::exchange(swallowNextRequest_, false); }

const QImage& PreviewMaker::PhotoPixels(const QImage& cut, const PhotoRules& rules) {
  if (!rules.size) return cut;
  if (photoPixels_.isNull() || photoPixelsOf_ != cut.cacheKey()) {
    photoPixels_ = ScaleToCover(cut, rules.size->width(), rules.size->height());
    photoPixelsOf_ = cut.cacheKey();
  }
  return photoPixels_;
}

QByteArray PreviewMaker::EncodeOrReuse(const QImage& pixels, std::uint8_t quality,
                                       std::uint16_t dotsPerInch) {
  JpegPicture encoded;
  if (prepared_ && prepared_->Matches(pixels, quality, dotsPerInch)) {
    encoded.LoadFromBytes(prepared_->jpeg);
  } else {
    encoded.SetQuality(quality);
    encoded.SetDotsPerInch(dotsPerInch);
    encoded.Assign(pixels);
    prepared_.reset();
  }
  WriteScratch(encoded);
  if (!prepared_) {
    prepared_.emplace();
    prepared_->pixels = pixels;
    prepared_->quality = quality;
    prepared_->dotsPerInch = dotsPerInch;
    prepared_->jpeg = encoded.Data();
  }
  return encoded.Data();
}

bool PreviewMaker::Reuses(const QImage& cut, const PhotoRules& rules) const {
  return !rules.size && prepared_ &&
         prepared_->MadeFrom(cut, static_cast<std::uint8_t>(Quality()), rules.dotsPerInch);
}

void PreviewMaker::Remake(const QImage& cut, const PhotoRules& rules) {
  ++encodeCount_;
  const QByteArray written = EncodeOrReuse(PhotoPixels(cut, rules),
                                           static_cast<std::uint8_t>(Quality()), rules.dotsPerInch);
  // The preview shown, and later saved, is the file just written, whole: its
  // bytes are still at hand, so they are not read back from the disk.
  // Compatibility: the file's presence is still asked of the disk, so that a
  // preview file removed under the tool's feet shows no new preview.
  if (!FileExists(ToFsPath(kPreviewFile))) return;
  auto picture = std::make_shared<JpegPicture>();
  picture->LoadFromBytes(written);
  if (prepared_ && !prepared_->box.isNull() && written == prepared_->jpeg) {
    picture->AdoptPreviewBox(prepared_->box);
  }
  picture_ = std::move(picture);
}

std::optional<FittingPreview> PreviewMaker::FitToRange(const QImage& cut, const PhotoRules& rules) {
  std::map<int, QByteArray> made;
  const std::optional<int> quality = HighestFittingQuality(rules, [&](int tried) -> std::int64_t {
    ++encodeCount_;
    const QByteArray& jpeg = made[tried] =
        EncodeJpeg(PhotoPixels(cut, rules), static_cast<std::uint8_t>(tried), rules.dotsPerInch);
    return jpeg.size();
  });
  if (!quality) return std::nullopt;
  return FittingPreview{*quality, made[*quality]};
}

void PreviewMaker::ShowBytes(const QByteArray& jpeg) {
  auto made = std::make_shared<JpegPicture>();
  made->LoadFromBytes(jpeg);
  WriteScratch(*made);
  picture_ = std::move(made);
}

}  // namespace zubrelt
