/*
 * Converts between GBK and QString by way of UTF-8, with one iconv converter per thread and
 * direction. Where input cannot be converted, a callback appends a substitute and returns how many
 * input bytes it stands for. If the converter cannot be opened, only ASCII survives.
 */
#include "platform/gbk.h"

#include <cstddef>
#include <string>

#include "platform/iconv_converter.h"

namespace zubrelt {

namespace {

constexpr char kReplacementUtf8[] = "\xef\xbf\xbd";

std::size_t Utf8UnitLength(const unsigned char* at, std::size_t left) {
  std::size_t length = 1;
  if (at[0] >= 0xf0) {
    length = 4;
  } else if (at[0] >= 0xe0) {
    length = 3;
  } else if (at[0] >= 0xc0) {
    length = 2;
  }
  // The cap keeps a cut-off sequence inside the buffer: lead byte 0xe4 with two bytes left gives
  // 2, not 3.
  return length < left ? length : left;
}

}  // namespace

QString FromGbk(const QByteArray& gbk) {
  thread_local IconvConverter converter;
  if (!converter.Open("UTF-8", "GBK")) {
    // Without the GBK module only ASCII can be shown faithfully.
    QString text;
    text.reserve(gbk.size());
    for (const char c : gbk) {
      text.append(static_cast<unsigned char>(c) < 0x80 ? QChar::fromLatin1(c)
                                                       : QChar(QChar::ReplacementCharacter));
    }
    return text;
  }
  std::string utf8;
  // A two-byte GBK character usually takes three bytes in UTF-8, so four bytes reserve 14. This is
  // only a hint, since a stray byte grows to three.
  utf8.reserve(static_cast<std::size_t>(gbk.size()) * 3 / 2 + 8);
  // A pair that has the shape of a double-byte character but is not one still
  // stands for one character; anything else is a single stray byte.
  converter.Append(gbk.constData(), static_cast<std::size_t>(gbk.size()), utf8,
                   [](const unsigned char* at, std::size_t left, std::string& out) {
                     out.append(kReplacementUtf8);
                     return GbkUnitLength(at, left);
                   });
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::size_t GbkUnitLength(const unsigned char* at, std::size_t left) {
  // Both bytes must fit the pair's shape, so a lead byte at the end, or before a byte that cannot
  // trail, counts alone and the next byte is still read.
  if (left >= 2 && IsGbkLeadByte(at[0]) && IsGbkTrailByte(at[1])) return 2;
  return 1;
}

QByteArray ToGbk(const QString& text) {
  thread_local IconvConverter converter;
  if (!converter.Open("GBK", "UTF-8")) {
    QByteArray bytes;
    for (const QChar c : text) {
      // This loop sees UTF-16 units, so a character outside the basic plane becomes two question
      // marks here.
      bytes.append(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
    }
    return bytes;
  }
  const QByteArray utf8 = text.toUtf8();
  std::string gbk;
  gbk.reserve(static_cast<std::size_t>(utf8.size()));
  converter.Append(utf8.constData(), static_cast<std::size_t>(utf8.size()), gbk,
                   [](const unsigned char* at, std::size_t left, std::string& out) {
                     out.push_back('?');
                     return Utf8UnitLength(at, left);
                   });
  return QByteArray(gbk.data(), static_cast<qsizetype>(gbk.size()));
}

}  // namespace zubrelt
