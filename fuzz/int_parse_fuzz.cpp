#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "platform/int_parse.h"

// Any value either parses or gives nullopt; a value that parses is written
// back in decimal and must read as the same number.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray value(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto parsed = zubrelt::ParseSettingInt(value);
  if (parsed) {
    const auto again = zubrelt::ParseSettingInt(QByteArray::number(*parsed));
    if (!again || *again != *parsed) __builtin_trap();
  }
  return 0;
}
