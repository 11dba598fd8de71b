#include <cstddef>
#include <cstdint>
#include <cstring>

#include <QByteArray>
#include <QString>

#include "platform/gbk.h"
#include "session/students/student_entry.h"

// The byte cuts of a list entry with any length value: the pieces are always
// sub-strings of the entry within their limits, and display never fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::int32_t numLen;
  std::memcpy(&numLen, data, 4);
  const QByteArray entry(reinterpret_cast<const char*>(data + 4), static_cast<qsizetype>(size - 4));
  const QByteArray number = zubrelt::StudentNumberOf(entry, numLen);
  const QByteArray name = zubrelt::StudentNameOf(entry, numLen);
  if (!entry.startsWith(number)) __builtin_trap();
  if (name.size() > 8 || !entry.contains(name)) __builtin_trap();
  if (numLen > 0 && number.size() != std::min<qsizetype>(numLen, entry.size())) __builtin_trap();
  if (numLen <= 0 && !number.isEmpty()) __builtin_trap();
  const QByteArray stem = zubrelt::ConversionStem(entry);
  if (stem.size() != std::max<qsizetype>(0, entry.size() - 4)) __builtin_trap();
  (void)zubrelt::FromGbk(name).size();
  return 0;
}
