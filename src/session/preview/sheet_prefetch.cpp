#include "session/preview/sheet_prefetch.h"

#include <utility>

#include "imaging/fit.h"
#include "platform/startup_marks.h"
#include "session/cut/sheet_mapping.h"
#include "session/rules/photo_rules.h"
#include "settings/settings_file.h"

namespace zubrelt {

SheetPrefetch::SheetPrefetch(const QByteArray& programDir) {
  const SettingsFile settings(SettingsPathIn(programDir).toStdString());
  settings_ = ReadStartupSettings(settings);
  choice_ = ChooseSource(settings_);
  if (choice_.kind == SourceChoice::Kind::None || choice_.kind == SourceChoice::Kind::WrongSuffix) {
    return;
  }
  job_ = std::make_unique<BackgroundJob<Prefetched>>([this] {
    std::optional<BmpFile> bitmap = OpenSourceBitmap(choice_);
    if (bitmap && FirstFrameNeedsOnlyRows(*bitmap)) {
      std::optional<Prefetched> early = ReadForFirstFrame(*bitmap);
      if (early) return std::move(*early);
    }
    Prefetched result;
    if (bitmap) {
      bitmap->DecodeAll();
      result.sheet = bitmap->Picture();
    } else {
      result.sheet = LoadSourcePicture(choice_);
    }
    MarkStartup("sheet");
    result.preview = PrepareStartupPreview(result.sheet, settings_);
    MarkStartup("prepared");
    // Scaled here, the fit view costs the event loop nothing before the first
    // frame.
    if (ShownFitted(result.sheet.size())) result.fitted = FittedView(result.sheet, kFitViewArea);
    return result;
  });
}

bool SheetPrefetch::ShownFitted(QSize sheet) const {
  // A sheet that fits the box is shown at actual size whatever the settings
  // say.
  const bool fits =
      sheet.width() <= kMappedBoxSize.width() && sheet.height() <= kMappedBoxSize.height();
  return !settings_.actualSizeView && !fits;
}

bool SheetPrefetch::FirstFrameNeedsOnlyRows(const BmpFile& bitmap) const {
  // At actual size the first frame shows the sheet's own pixels; the photo
  // office's rules may scale the preview or measure the head in the cut.
  const bool rules = choice_.kind == SourceChoice::Kind::Sheet && PhotoRulesFrom(settings_).Any();
  return ShownFitted(bitmap.Picture().size()) && !rules && PreparesFromRows(bitmap, settings_);
}

std::optional<Prefetched> SheetPrefetch::ReadForFirstFrame(BmpFile& bitmap) const {
  const QImage& sheet = bitmap.Picture();
  Prefetched result;
  result.fitted = FittedViewOfRows(sheet.size(), sheet.format(), kFitViewArea,
                                   [&bitmap](int y, uchar* out) { bitmap.ReadRow(y, out); });
  MarkStartup("sheet");
  result.preview = PrepareStartupPreviewFromRows(bitmap, settings_);
  // A preview the rows could not make is made, or its failure told, by
  // decoding the whole as any other start does.
  if (result.fitted.isNull() || !result.preview) return std::nullopt;
  MarkStartup("prepared");
  result.sheet = sheet;
  result.undecoded = std::make_unique<BmpFile>(std::move(bitmap));
  return result;
}

std::optional<Prefetched> SheetPrefetch::Take(const SourceChoice& choice) {
  if (!job_) return std::nullopt;
  job_->Wait();
  const bool same = !taken_ && choice_.kind == choice.kind && choice_.gbkPath == choice.gbkPath;
  if (!same) return std::nullopt;
  taken_ = true;
  return job_->Take();
}

}  // namespace zubrelt
