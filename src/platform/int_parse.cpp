#include "platform/int_parse.h"

namespace zubrelt {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> ParseSettingInt(const QByteArray& value) {
  QByteArray text = value;
  // The 0x form is only taken as hexadecimal when digits follow it; a bare
  // "0x" stays a zero with a stray letter and is rejected below.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.replace(0, 2, "$");
  }

  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i == n) return std::nullopt;

  if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
    ++i;
    const qsizetype first = i;
    std::uint32_t bits = 0;
    for (; i < n; ++i) {
      const int d = HexDigit(text[i]);
      if (d < 0) return std::nullopt;
      if (i - first >= 8) return std::nullopt;
      bits = (bits << 4) | static_cast<std::uint32_t>(d);
    }
    if (i == first) return std::nullopt;
    // Eight digits with the top bit set are the negative number with the same bits.
    return static_cast<std::int32_t>(bits);
  }

  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  const qsizetype first = i;
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t magnitude = 0;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) return std::nullopt;
  }
  if (i == first) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace zubrelt
