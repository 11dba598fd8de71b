#include "session/sheet_prefetch.h"

#include <utility>

#include "imaging/fit.h"
#include "platform/startup_marks.h"
#include "session/sheet_mapping.h"
#include "settings/settings_file.h"

namespace zubrelt {

SheetPrefetch::SheetPrefetch(const QByteArray& programDir, std::function<void()> first) {
  const SettingsFile settings(SettingsPathIn(programDir).toStdString());
  settings_ = ReadStartupSettings(settings);
  choice_ = ChooseSource(settings_);
  if (choice_.kind == SourceChoice::Kind::None || choice_.kind == SourceChoice::Kind::WrongSuffix) {
    return;
  }
  job_ = std::make_unique<BackgroundJob<Prefetched>>([this, first = std::move(first)] {
    if (first) first();
    Prefetched result;
    result.sheet = LoadSourcePicture(choice_);
    MarkStartup("sheet");
    result.preview = PrepareStartupPreview(result.sheet, settings_);
    MarkStartup("prepared");
    // Scaled here, the fit view costs the event loop nothing before the first
    // frame. A sheet that fits the box is shown at actual size whatever the
    // settings say, so it needs none.
    const QImage& sheet = result.sheet;
    const bool fits =
        sheet.width() <= kMappedBoxSize.width() && sheet.height() <= kMappedBoxSize.height();
    if (!settings_.actualSizeView && !fits) result.fitted = FittedView(sheet, kFitViewArea);
    return result;
  });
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
