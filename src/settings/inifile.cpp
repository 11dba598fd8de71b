/*
 * Gives typed access to an INI file by its path, on top of the profile functions. Integers and
 * booleans pass as decimal text through ReadString and WriteString, so the length cut and the
 * failure check each sit in one place.
 */
#include "settings/inifile.h"

#include <utility>

#include <QString>

#include "platform/error.h"
#include "platform/int_parse.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace zubrelt {

namespace {

constexpr qsizetype kValueLimit = 2047;

}  // namespace

TIniFile::TIniFile(std::string fsPath) : path_(std::move(fsPath)) {}

QByteArray TIniFile::ReadString(const QByteArray& section, const QByteArray& key,
                                const QByteArray& defaultValue) const {
  // The cut covers a returned default too: one of 3,000 bytes comes back as its first 2,047.
  return ReadProfileString(path_, section, key, defaultValue).left(kValueLimit);
}

std::int32_t TIniFile::ReadInteger(const QByteArray& section, const QByteArray& key,
                                   std::int32_t defaultValue) const {
  return ParseSettingInt(ReadString(section, key, QByteArray())).value_or(defaultValue);
}

bool TIniFile::ReadBool(const QByteArray& section, const QByteArray& key, bool defaultValue) const {
  // The default travels as 1 or 0, and any nonzero number, such as 2 or -1, reads as true.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::ReadSection(const QByteArray& section, QList<QByteArray>& strings) const {
  strings.clear();
  strings.append(ReadProfileKeys(path_, section));
}

void TIniFile::WriteInteger(const QByteArray& section, const QByteArray& key, std::int32_t value) {
  WriteString(section, key, QByteArray::number(value));
}

void TIniFile::WriteBool(const QByteArray& section, const QByteArray& key, bool value) {
  WriteString(section, key, value ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
}

void TIniFile::WriteString(const QByteArray& section, const QByteArray& key,
                           const QByteArray& value) {
  // Turns the false result into an exception, so a caller cannot overlook a failed write.
  if (!WriteProfileString(path_, section, key, value)) {
    throw Error::Format(QStringLiteral("写 %s 失败"), FsPathForDisplay(path_));
  }
}

}  // namespace zubrelt
