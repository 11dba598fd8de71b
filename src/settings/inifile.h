#pragma once

#include <cstdint>
#include <string>

#include <QByteArray>
#include <QList>

namespace zubrelt {

// The settings object. Bound to a path; holds no file open and keeps nothing
// of the file between operations. Every write reaches the file at once.
class TIniFile {
 public:
  explicit TIniFile(std::string fsPath);

  const std::string& FileName() const { return path_; }

  QByteArray ReadString(const QByteArray& section, const QByteArray& key,
                        const QByteArray& defaultValue) const;
  // Unparsable or missing values give the default.
  std::int32_t ReadInteger(const QByteArray& section, const QByteArray& key,
                           std::int32_t defaultValue) const;
  bool ReadBool(const QByteArray& section, const QByteArray& key, bool defaultValue) const;
  // Empties the list, then appends the section's key names in file order.
  void ReadSection(const QByteArray& section, QList<QByteArray>& strings) const;

  // Throw Error("写 %s 失败") with the full path when the file cannot be written.
  void WriteInteger(const QByteArray& section, const QByteArray& key, std::int32_t value);
  void WriteBool(const QByteArray& section, const QByteArray& key, bool value);

  // Every write is already in the file; kept for the release step.
  void UpdateFile() {}

 private:
  void WriteString(const QByteArray& section, const QByteArray& key, const QByteArray& value);

  std::string path_;
};

}  // namespace zubrelt
