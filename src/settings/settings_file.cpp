/*
 * Typed access to one settings file on top of the profile functions. Reads keep no cache: each
 * settles this object's own writer first, then goes to the file and turns the bytes into the
 * setting's type. Writes turn values into text and meet in Commit, which starts the writer at the
 * first one. A write refused at once throws; a later failure reaches the listener, or FinishWrites
 * as an exception.
 */
#include "settings/settings_file.h"

#include <utility>
#include <vector>

#include <QString>

#include "platform/error.h"
#include "platform/exchange_files.h"
#include "platform/int_parse.h"
#include "platform/paths.h"
#include "settings/profile.h"
#include "settings/profile_writer.h"

namespace zubrelt {

QByteArray SettingsPathIn(const QByteArray& programDir) {
  return programDir + kSettingsFolderName + '/' + kSettingsFileName;
}

SettingsFile::SettingsFile(std::string fsPath) : path_(std::move(fsPath)) {}

SettingsFile::~SettingsFile() = default;

// A read after a write of the same object finds that write in the file.
void SettingsFile::SettleWrites() const {
  // The wait also ends when a version has failed or a busy folder has been told; the read then
  // sees the file without those edits.
  if (writer_) writer_->WaitUntilIdle();
}

QByteArray SettingsFile::Read(const TextSetting& setting) const {
  SettleWrites();
  return ReadProfileString(path_, setting.section, setting.key, QByteArray());
}

std::int32_t SettingsFile::Read(const IntSetting& setting) const {
  SettleWrites();
  const QByteArray value = ReadProfileString(path_, setting.section, setting.key, QByteArray());
  return ParseSettingInt(value).value_or(setting.fallback);
}

bool SettingsFile::Read(const BoolSetting& setting) const {
  // The fallback travels as 1 or 0, so a missing key with fallback true reads as 1, and a stored 2
  // is true as well.
  return Read(IntSetting{setting.section, setting.key, setting.fallback ? 1 : 0}) != 0;
}

QList<QByteArray> SettingsFile::Read(const KeyListSetting& setting) const {
  SettleWrites();
  return ReadProfileKeys(path_, setting.section);
}

void SettingsFile::Write(const IntSetting& setting, std::int32_t value) {
  WriteValue(setting.section, setting.key, QByteArray::number(value));
}

void SettingsFile::Write(const BoolSetting& setting, bool value) {
  WriteValue(setting.section, setting.key, value ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
}

void SettingsFile::Write(const TextSetting& setting, const QByteArray& value) {
  WriteValue(setting.section, setting.key, value);
}

// One Set call carries the whole list, so four selection edges go into a single version, all or
// none.
void SettingsFile::Write(std::initializer_list<std::pair<IntSetting, std::int32_t>> values) {
  std::vector<ProfileChange> changes;
  changes.reserve(values.size());
  for (const auto& [setting, value] : values) {
    changes.push_back({setting.section, setting.key, QByteArray::number(value)});
  }
  Commit(changes);
}

QString SettingsFile::WriteFailedText() const {
  return Error::Format(QStringLiteral("写 %s 失败"), FsPathForDisplay(path_)).text();
}

QString SettingsFile::FolderBusyText(bool stillTrying) const {
  return Error::Format(
             stillTrying
                 ? QStringLiteral("设置文件 %s 正被另一个程序占用，改动暂未存盘，等它放开后再存")
                 : QStringLiteral("设置文件 %s 正被另一个程序占用，改动没有存盘"),
             FsPathForDisplay(path_))
      .text();
}

void SettingsFile::WriteValue(const char* section, const char* key, const QByteArray& value) {
  Commit({{section, key, value}});
}

void SettingsFile::Commit(const std::vector<ProfileChange>& changes) {
  if (!writer_) {
    writer_ = std::make_unique<ProfileWriter>(path_);
    writer_->SetLateFailureListener([this](ProfileWriter::LateFailure failure) {
      // This runs on the writer's thread, with the mutex held through the call: a listener that
      // sets another listener here would deadlock, and so would one that reads a setting, since
      // the failed version still counts as on its way.
      const std::lock_guard<std::mutex> hold(listenerMutex_);
      if (!lateFailure_) return;
      lateFailure_(failure == ProfileWriter::LateFailure::kFolderBusy ? FolderBusyText(true)
                                                                      : WriteFailedText());
    });
  }
  // A busy folder is no failure here: Set keeps the edits and returns true.
  if (!writer_->Set(changes)) throw Error(WriteFailedText());
}

void SettingsFile::FinishWrites() {
  if (!writer_ || writer_->Finish()) return;
  throw Error(writer_->WaitsForFolder() ? FolderBusyText(false) : WriteFailedText());
}

// Once this returns, the previous listener is no longer running and is not called again.
void SettingsFile::SetLateFailureListener(std::function<void(const QString&)> listener) {
  const std::lock_guard<std::mutex> hold(listenerMutex_);
  lateFailure_ = std::move(listener);
}

}  // namespace zubrelt
