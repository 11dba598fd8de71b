#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "settings/profile.h"

// Parses any bytes as a settings file, reads every listed key, sets one key
// and reads it back: the written value must come back, and the bytes outside
// the edited line must be those of the input.
namespace {

const QTemporaryDir& Dir() {
  static QTemporaryDir dir;
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte picks the section, the second the value to write.
  static const QByteArray kSections[] = {"student", "xppath", "position", "rotat", "compres"};
  const QByteArray section = kSections[data[0] % 5];
  const QByteArray value = QByteArray::number(static_cast<int>(data[1]) - 100);
  const QByteArray content(reinterpret_cast<const char*>(data + 2),
                           static_cast<qsizetype>(size - 2));

  const std::string path = Dir().filePath(QStringLiteral("xjpara.ini")).toStdString();
  {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(content);
  }
  for (const QByteArray& s : kSections) {
    for (const QByteArray& key : zubrelt::ReadProfileKeys(path, s)) {
      const QByteArray read = zubrelt::ReadProfileString(path, s, key, "");
      if (read.size() > 2047) __builtin_trap();
    }
  }

  // The edit itself in memory; the atomic replacement around it has its own
  // tests, and its disk flushes would slow the fuzzer to a crawl.
  const QByteArray edited = zubrelt::SetProfileValue(content, section, "mex1", value);
  {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(edited);
  }
  if (zubrelt::ReadProfileString(path, section, "mex1", "?") != value) __builtin_trap();
  // Everything before the first difference and after the last one is the
  // input's own; the edit is one line's worth at most.
  qsizetype head = 0;
  while (head < content.size() && head < edited.size() && content[head] == edited[head]) ++head;
  qsizetype tail = 0;
  while (tail < content.size() - head && tail < edited.size() - head &&
         content[content.size() - 1 - tail] == edited[edited.size() - 1 - tail]) {
    ++tail;
  }
  if (edited.size() - head - tail > value.size() + section.size() + 16) __builtin_trap();
  return 0;
}
