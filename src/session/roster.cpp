/*
 * Forms photo paths from list entries and searches the list circularly for an entry the caller's
 * test reports without a photo.
 */
#include "session/roster.h"

#include "session/student_entry.h"

namespace zubrelt {

QByteArray PhotoPathOf(const QByteArray& photoFolder, const QByteArray& entry,
                       std::int32_t numberLength) {
  return photoFolder + StudentNumberOf(entry, numberLength) + ".jpg";
}

std::optional<qsizetype> NextWithoutPhoto(const QList<QByteArray>& students, qsizetype current,
                                          const std::function<bool(const QByteArray&)>& hasPhoto) {
  const qsizetype count = students.size();
  if (count == 0) return std::nullopt;
  // Without a valid current, starting at the last entry makes step 1 reach index 0.
  const qsizetype start = current < 0 || current >= count ? count - 1 : current;
  for (qsizetype step = 1; step <= count; ++step) {
    const qsizetype index = (start + step) % count;
    if (!hasPhoto(students[index])) return index;
  }
  return std::nullopt;
}

}  // namespace zubrelt
