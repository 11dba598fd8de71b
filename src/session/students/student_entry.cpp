/*
 * Cuts fields out of list entries and file names by byte position, through CopyBytes, which clamps
 * each cut to the data.
 */
#include "session/students/student_entry.h"

namespace zubrelt {

QByteArray CopyBytes(const QByteArray& s, std::int64_t start, std::int64_t count) {
  const std::int64_t length = s.size();
  if (start < 1) start = 1;
  if (start > length || count <= 0) return {};
  // start >= 1 and count > 0 here, so neither side can overflow.
  if (count > length - start + 1) count = length - start + 1;
  return s.mid(static_cast<qsizetype>(start - 1), static_cast<qsizetype>(count));
}

QByteArray StudentNumberOf(const QByteArray& entry, std::int32_t numLen) {
  return CopyBytes(entry, 1, numLen);
}

QByteArray StudentNameOf(const QByteArray& entry, std::int32_t numLen) {
  // With numLen 8 the name starts at byte 10, skipping byte 9; the 64-bit sum cannot overflow.
  return CopyBytes(entry, std::int64_t{numLen} + 2, 8);
}

QByteArray ConversionStem(const QByteArray& sourceName) {
  // A name of 4 bytes or fewer gives an empty stem.
  return CopyBytes(sourceName, 1, std::int64_t{sourceName.size()} - 4);
}

}  // namespace zubrelt
