#include "settings/settings_file.h"

#include <utility>

#include <QString>

#include "platform/error.h"
#include "platform/int_parse.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace zubrelt {

QByteArray SettingsPathIn(const QByteArray& programDir) { return programDir + "sysx/xjpara.ini"; }

SettingsFile::SettingsFile(std::string fsPath) : path_(std::move(fsPath)) {}

QByteArray SettingsFile::Read(const TextSetting& setting) const {
  return ReadProfileString(path_, setting.section, setting.key, QByteArray());
}

std::int32_t SettingsFile::Read(const IntSetting& setting) const {
  const QByteArray value = ReadProfileString(path_, setting.section, setting.key, QByteArray());
  return ParseSettingInt(value).value_or(setting.fallback);
}

bool SettingsFile::Read(const BoolSetting& setting) const {
  return Read(IntSetting{setting.section, setting.key, setting.fallback ? 1 : 0}) != 0;
}

QList<QByteArray> SettingsFile::Read(const KeyListSetting& setting) const {
  return ReadProfileKeys(path_, setting.section);
}

void SettingsFile::Write(const IntSetting& setting, std::int32_t value) {
  WriteValue(setting.section, setting.key, QByteArray::number(value));
}

void SettingsFile::Write(const BoolSetting& setting, bool value) {
  WriteValue(setting.section, setting.key, value ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
}

void SettingsFile::WriteValue(const char* section, const char* key, const QByteArray& value) {
  if (!WriteProfileString(path_, section, key, value)) {
    throw Error::Format(QStringLiteral("写 %s 失败"), FsPathForDisplay(path_));
  }
}

}  // namespace zubrelt
