#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>

#include "settings/setting_keys.h"

namespace zubrelt {

class ProfileWriter;
struct ProfileChange;

// The settings file of a program folder: the folder, with its separator, and
// "sysx/xjpara.ini", joined as they stand.
QByteArray SettingsPathIn(const QByteArray& programDir);

// The settings file, read and written a key at a time through the typed keys
// of setting_keys.h. Reads go to the file each time, after this object's own
// writes are in it. Writes go through one
// writer that prepares each new version of the file at once and flushes it
// into place off the caller's thread (see ProfileWriter); FinishWrites(), or
// the end of the object, waits until every write is in place.
class SettingsFile {
 public:
  explicit SettingsFile(std::string fsPath);
  ~SettingsFile();
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  const std::string& FsPath() const { return path_; }

  // At most 2,047 bytes; a longer value comes back cut.
  QByteArray Read(const TextSetting& setting) const;
  // A missing or unparsable value gives the key's fallback.
  std::int32_t Read(const IntSetting& setting) const;
  bool Read(const BoolSetting& setting) const;
  // The section's key names in file order.
  QList<QByteArray> Read(const KeyListSetting& setting) const;

  // Throw Error("写 %s 失败") with the full path when the file's next
  // version cannot be written; the old file is then left whole. Never wait
  // for another copy of the tool that holds the settings folder: the write is
  // then kept and goes in once the folder is free (see ProfileWriter).
  void Write(const IntSetting& setting, std::int32_t value);
  void Write(const BoolSetting& setting, bool value);
  void Write(const TextSetting& setting, const QByteArray& value);
  // Every key in one new version of the file: all of them go in, or none,
  // with the same error.
  void Write(std::initializer_list<std::pair<IntSetting, std::int32_t>> values);

  // Waits until every write is in place on the disk. Throws
  // Error("写 %s 失败") when a write that failed late still does not go in,
  // and the folder-busy error (see FolderBusyText) when another copy held the
  // settings folder for all of FolderLock::kPatience.
  void FinishWrites();
  // Called on the writer's thread with the error's text when flushing or
  // renaming a version failed after its Write returned, or when another copy
  // has held the folder past the patience. The edit is kept and goes out with
  // the next write, once the folder is free, or with FinishWrites().
  void SetLateFailureListener(std::function<void(const QString& text)> listener);

 private:
  void WriteValue(const char* section, const char* key, const QByteArray& value);
  void Commit(const std::vector<ProfileChange>& changes);
  void SettleWrites() const;
  QString WriteFailedText() const;
  // Another copy holds the folder: the edit goes in once it is free, or,
  // at the end, did not go in.
  QString FolderBusyText(bool stillTrying) const;

  std::string path_;
  // Set on the event loop, called on the writer's thread: held while it runs,
  // so a listener that is taken away is never called afterwards.
  std::mutex listenerMutex_;
  std::function<void(const QString&)> lateFailure_;
  std::unique_ptr<ProfileWriter> writer_;  // made at the first write
};

}  // namespace zubrelt
