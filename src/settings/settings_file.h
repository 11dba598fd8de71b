#pragma once

#include <cstdint>
#include <string>

#include <QByteArray>
#include <QList>

#include "settings/setting_keys.h"

namespace zubrelt {

// The settings file of a program folder: the folder, with its separator, and
// "sysx/xjpara.ini", joined as they stand.
QByteArray SettingsPathIn(const QByteArray& programDir);

// The settings file, read and written a key at a time through the typed keys
// of setting_keys.h. Holds no file open and keeps nothing of the file between
// calls; every write reaches the file at once.
class SettingsFile {
 public:
  explicit SettingsFile(std::string fsPath);

  const std::string& FsPath() const { return path_; }

  // At most 2,047 bytes; a longer value comes back cut.
  QByteArray Read(const TextSetting& setting) const;
  // A missing or unparsable value gives the key's fallback.
  std::int32_t Read(const IntSetting& setting) const;
  bool Read(const BoolSetting& setting) const;
  // The section's key names in file order.
  QList<QByteArray> Read(const KeyListSetting& setting) const;

  // Throw Error("写 %s 失败") with the full path when the file cannot be
  // written; the old file is then left whole.
  void Write(const IntSetting& setting, std::int32_t value);
  void Write(const BoolSetting& setting, bool value);

 private:
  void WriteValue(const char* section, const char* key, const QByteArray& value);

  std::string path_;
};

}  // namespace zubrelt
