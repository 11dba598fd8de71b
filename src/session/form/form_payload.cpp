/*
 * Turns student numbers and page descriptions into the colon-separated ASCII text of the form's
 * codes, and parses that text back strictly. A box payload escapes the number and ends in a check
 * digit taken over the raw bytes, so reading undoes the escapes before it compares the digit. A
 * page payload is six decimal fields and a digest copied from the PageCode as given. Malformed
 * text gives nullopt, and no state is kept between calls.
 */
#include "session/form/form_payload.h"

#include <array>
#include <cstddef>

#include <QCryptographicHash>

namespace zubrelt {

namespace {

namespace fg = form_geometry;

constexpr char kBoxTag[] = "ZS1:";
constexpr char kPageTag[] = "ZF1";
constexpr qsizetype kDigestDigits = 12;
constexpr std::int32_t kSmallestCodeModules = 21;  // QR version 1
constexpr std::int32_t kModulesAVersion = 4;
constexpr char kHexDigits[] = "0123456789ABCDEF";
// Two digits: the smallest print gives a page of 56 boxes.
constexpr std::int32_t kMostPageBoxes = 99;

// Damm's table: a totally anti-symmetric quasigroup of order 10.
constexpr std::array<std::array<std::uint8_t, 10>, 10> kDamm{{
    {0, 3, 1, 7, 5, 9, 8, 6, 4, 2},
    {7, 0, 9, 2, 1, 5, 4, 8, 6, 3},
    {4, 2, 0, 6, 8, 7, 1, 3, 5, 9},
    {1, 7, 5, 0, 9, 8, 3, 4, 2, 6},
    {6, 1, 2, 3, 0, 4, 5, 9, 7, 8},
    {3, 6, 7, 4, 2, 0, 9, 5, 8, 1},
    {5, 8, 6, 9, 7, 2, 0, 1, 3, 4},
    {8, 9, 4, 5, 3, 6, 2, 0, 1, 7},
    {9, 4, 3, 8, 6, 1, 7, 2, 0, 5},
    {2, 5, 8, 1, 4, 3, 6, 7, 9, 0},
}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The ASCII ranges are spelled out, so the high bytes of GBK text fail them whether char is signed
// or not. Neither ":" nor "%" is in the set, so an escaped number never holds a bare colon.
bool StandsAsItIs(char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Lower-case digits give nullopt, which leaves Unescaped and IsDigest one accepted spelling for
// each value.
std::optional<int> HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

QByteArray Escaped(const QByteArray& number) {
  QByteArray escaped;
  for (const char c : number) {
    if (StandsAsItIs(c)) {
      escaped += c;
    } else {
      // A byte such as 0xD5 is negative where char is signed, and its shifted value would index
      // outside kHexDigits. Unsigned, it splits into 13 and 5 and is written %D5.
      const auto byte = static_cast<unsigned char>(c);
      escaped += '%';
      escaped += kHexDigits[byte >> 4];
      escaped += kHexDigits[byte & 0xf];
    }
  }
  return escaped;
}

// The number an escaped text stands for; nothing for a text Escaped never
// makes (a bare byte that must be escaped, a short or lower-case escape).
std::optional<QByteArray> Unescaped(const QByteArray& text) {
  QByteArray number;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (StandsAsItIs(text[i])) {
      number += text[i];
      continue;
    }
    // Both hex digits must lie inside the text, so "%4" at the end stops here.
    if (text[i] != '%' || i + 2 >= text.size()) return std::nullopt;
    const auto high = HexValue(text[i + 1]);
    const auto low = HexValue(text[i + 2]);
    if (!high || !low) return std::nullopt;
    const char byte = static_cast<char>(*high * 16 + *low);
    // An escape for a byte that stands as it is, such as %41 for A, is refused: each number keeps
    // exactly one spelling.
    if (StandsAsItIs(byte)) return std::nullopt;
    number += byte;
    // The loop's own step moves past the third character of the escape.
    i += 2;
  }
  return number;
}

// A decimal field without a sign or leading zeros, within [least, most].
std::optional<std::int32_t> Field(const QByteArray& text, std::int32_t least, std::int32_t most) {
  // Nine digits reach at most 999999999, so the sum below cannot overflow 32 bits. A lone 0 passes
  // here and is left to the range check.
  if (text.isEmpty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::int32_t value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < least || value > most) return std::nullopt;
  return value;
}

bool IsDigest(const QByteArray& text) {
  if (text.size() != kDigestDigits) return false;
  for (const char c : text) {
    if (!HexValue(c)) return false;
  }
  return true;
}

}  // namespace

char NumberCheckDigit(const QByteArray& number) {
  std::uint8_t interim = 0;
  // The interim value picks the row of kDamm and the digit the column. For 1001 it runs 0, 3, 1,
  // 7, 9, so the check digit is 9.
  const auto step = [&interim](int digit) {
    interim = kDamm[interim][static_cast<std::size_t>(digit)];
  };
  for (const char c : number) {
    if (IsDigit(c)) {
      step(c - '0');
      continue;
    }
    // Three steps, leading zeros included: 0xD5 is 213 and feeds 2, 1 and 3. Without the unsigned
    // cast the digits could be negative and index outside the table.
    const int byte = static_cast<unsigned char>(c);
    step(byte / 100);
    step(byte / 10 % 10);
    step(byte % 10);
  }
  return static_cast<char>('0' + interim);
}

QByteArray BoxPayload(const QByteArray& number) {
  return QByteArray(kBoxTag) + Escaped(number) + ':' + NumberCheckDigit(number);
}

std::optional<QByteArray> NumberFromBoxPayload(const QByteArray& payload) {
  const QByteArray tag(kBoxTag);
  // The tag, one character of number at least, ":" and the check digit.
  if (!payload.startsWith(tag) || payload.size() < tag.size() + 3) return std::nullopt;
  // The colon is counted from the end, where its place is fixed. In "ZS1:1001:9", ten characters
  // long, it is at index 8, and the number is the four characters from index 4.
  const qsizetype colon = payload.size() - 2;
  if (payload[colon] != ':') return std::nullopt;
  const std::optional<QByteArray> number = Unescaped(payload.mid(tag.size(), colon - tag.size()));
  if (!number || NumberCheckDigit(*number) != payload[colon + 1]) return std::nullopt;
  return number;
}

QByteArray PageDigest(const QList<QByteArray>& numbers) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const QByteArray& number : numbers) {
    hash.addData(number);
    // The line feed marks where a number ends; without it the lists 1, 23 and 12, 3 would hash
    // alike.
    hash.addData(QByteArrayView("\n"));
  }
  return hash.result().toHex().toUpper().left(kDigestDigits);
}

QByteArray PagePayload(const PageCode& code) {
  // The order of the fields must match the indexes PageCodeFromPayload reads. The version is not a
  // field of its own: the tag stands for it, and the parser fills in kFormVersion.
  QByteArray payload(kPageTag);
  for (const std::int32_t field : {code.page, code.pages, code.boxes, code.shape.printWidth,
                                   code.shape.printHeight, code.shape.codeModules}) {
    payload += ':' + QByteArray::number(field);
  }
  return payload + ':' + code.digest;
}

std::optional<PageCode> PageCodeFromPayload(const QByteArray& payload) {
  const QList<QByteArray> fields = payload.split(':');
  if (fields.size() != 8 || fields[0] != kPageTag || !IsDigest(fields[7])) return std::nullopt;
  // The page count is parsed first because it is the upper limit for the page: page 3 of 2 is
  // refused.
  const auto pages = Field(fields[2], 1, kMostFormPages);
  if (!pages) return std::nullopt;
  const auto page = Field(fields[1], 1, *pages);
  const auto boxes = Field(fields[3], 1, kMostPageBoxes);
  const auto width = Field(fields[4], fg::kLeastPrintSide, fg::kGreatestPrintSide);
  const auto height = Field(fields[5], fg::kLeastPrintSide, fg::kGreatestPrintSide);
  const auto modules = Field(fields[6], kSmallestCodeModules, fg::kGreatestCodeModules);
  if (!page || !boxes || !width || !height || !modules) return std::nullopt;
  // A QR code's side grows by four modules a version: 21, 25, 29. A side of 23 leaves a remainder
  // of 2 and is refused.
  if ((*modules - kSmallestCodeModules) % kModulesAVersion != 0) return std::nullopt;
  return PageCode{kFormVersion, *page, *pages, *boxes, FormShape{*width, *height, *modules},
                  fields[7]};
}

}  // namespace zubrelt
