#pragma once

#include <cstddef>

#include <QByteArray>
#include <QString>

namespace zubrelt {

// The two bytes of a GBK double-byte character: a lead byte 0x81..0xFE, then
// a trail byte 0x40..0xFE other than 0x7F. A trail byte may look like ASCII
// ("\", "]", a letter), so every scan of GBK text steps over pairs.
constexpr bool IsGbkLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xfe; }
constexpr bool IsGbkTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xfe && b != 0x7f; }

// The length of the GBK unit at `at`: 2 for a pair shaped like a double-byte
// character, else 1.
std::size_t GbkUnitLength(const unsigned char* at, std::size_t left);

// GBK bytes to text for display. A byte sequence that is not GBK (a name cut
// inside a double-byte character) shows as U+FFFD and never fails.
QString FromGbk(const QByteArray& gbk);

// Text to GBK bytes; characters GBK lacks become "?".
QByteArray ToGbk(const QString& text);

}  // namespace zubrelt
