#include "session/sheet_prefetch.h"

#include <utility>

#include "platform/startup_marks.h"
#include "settings/settings_file.h"

namespace zubrelt {

SheetPrefetch::SheetPrefetch(const QByteArray& programDir) {
  const SettingsFile settings(SettingsPathIn(programDir).toStdString());
  settings_ = ReadStartupSettings(settings);
  choice_ = ChooseSource(settings_);
  if (choice_.kind == SourceChoice::Kind::None || choice_.kind == SourceChoice::Kind::WrongSuffix) {
    return;
  }
  started_ = true;
  thread_ = std::thread([this] {
    try {
      result_.sheet = LoadSourcePicture(choice_);
      MarkStartup("sheet");
      result_.preview = PrepareStartupPreview(result_.sheet, settings_);
      MarkStartup("prepared");
    } catch (...) {
      error_ = std::current_exception();
    }
  });
}

SheetPrefetch::~SheetPrefetch() {
  if (thread_.joinable()) thread_.join();
}

std::optional<Prefetched> SheetPrefetch::Take(const SourceChoice& choice) {
  if (thread_.joinable()) thread_.join();
  const bool same =
      started_ && !taken_ && choice_.kind == choice.kind && choice_.gbkPath == choice.gbkPath;
  if (!same) return std::nullopt;
  taken_ = true;
  if (error_) std::rethrow_exception(error_);
  return std::move(result_);
}

}  // namespace zubrelt
