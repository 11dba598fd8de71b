/*
 * Turns list entries into photo file names and walks the list for the next student whose photo is
 * missing, as told by the caller's hasPhoto.
 */
#include "session/students/roster.h"

#include <string>

#include "platform/paths.h"
#include "session/students/student_entry.h"

namespace zubrelt {

bool UsableAsPhotoName(const QByteArray& gbkNumber) {
  const std::string name = ToFsPath(gbkNumber);
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    // Plain char may be signed; bytes from 0x80 up would then pass for control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

QByteArray PhotoPathOf(const QByteArray& photoFolder, const QByteArray& entry,
                       std::int32_t numberLength) {
  return photoFolder + StudentNumberOf(entry, numberLength) + ".jpg";
}

std::optional<qsizetype> NextWithoutPhoto(const QList<QByteArray>& students, qsizetype current,
                                          const std::function<bool(const QByteArray&)>& hasPhoto) {
  const qsizetype count = students.size();
  if (count == 0) return std::nullopt;
  // Of 4 entries, current 2 gives the order 3, 0, 1, 2; current -1 starts from 3, so 0 comes
  // first.
  const qsizetype start = current < 0 || current >= count ? count - 1 : current;
  for (qsizetype step = 1; step <= count; ++step) {
    const qsizetype index = (start + step) % count;
    if (!hasPhoto(students[index])) return index;
  }
  return std::nullopt;
}

}  // namespace zubrelt
