#pragma once

#include <array>
#include <cstdint>

#include <QString>
#include <QtGlobal>

#include "platform/error.h"

// What the parts of the BMP reader share: the compression codes, the two
// errors a bitmap is refused with, its little-endian fields and its palette.
// The parts: bmp_source (where the bytes come from), bmp_headers (the
// headers read and checked, as a plan of the pixels), bmp_rows (the pixels
// decoded by that plan) and bmp_reader (BmpFile and the one-step decodes).

namespace zubrelt::bmp {

inline constexpr std::uint32_t kBiRgb = 0;
inline constexpr std::uint32_t kBiRle8 = 1;
inline constexpr std::uint32_t kBiRle4 = 2;
inline constexpr std::uint32_t kBiBitfields = 3;

[[noreturn]] inline void Invalid() { throw Error(QStringLiteral("位图图象无效")); }
[[noreturn]] inline void Truncated() { throw Error(QStringLiteral("读流发生错误")); }

inline Error CannotOpen(const QString& displayName) {
  return Error::Format(QStringLiteral("不能打开文件 %s"), displayName);
}

inline std::uint32_t Le16(const uchar* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }

inline std::uint32_t Le32(const uchar* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

struct Rgb {
  uchar r = 0;
  uchar g = 0;
  uchar b = 0;
};

// Every possible index has an entry; those the file's palette does not reach
// stay black, so a stray index can never read past the palette.
using Palette = std::array<Rgb, 256>;

}  // namespace zubrelt::bmp
