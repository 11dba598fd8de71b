#include "platform/gbk.h"

#include <cerrno>
#include <cstddef>

#include <iconv.h>

namespace zubrelt {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// One converter per direction and thread, opened on first use: opening a
// converter loads a gconv module, which costs far more than a conversion.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != kNoConverter) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != kNoConverter; }

  // Converts all of `in`. At a sequence that does not convert, `onBad` appends
  // its stand-in to `out` and returns how many input bytes it stands for.
  template <typename OnBad>
  QByteArray Run(const QByteArray& in, OnBad onBad) const {
    QByteArray out;
    out.reserve(in.size() * 3 / 2 + 8);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in.constData());
    std::size_t inLeft = static_cast<std::size_t>(in.size());
    char buffer[512];
    while (inLeft > 0) {
      char* outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t result = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      const int error = errno;
      out.append(buffer, outPtr - buffer);
      if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
      std::size_t skip = onBad(reinterpret_cast<const unsigned char*>(inPtr), inLeft, out);
      if (skip == 0 || skip > inLeft) skip = inLeft;
      inPtr += skip;
      inLeft -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xfe; }
bool IsTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xfe && b != 0x7f; }

// A pair that has the shape of a double-byte character but is not one still
// stands for one character; anything else is a single stray byte.
std::size_t GbkUnitLength(const unsigned char* at, std::size_t left) {
  if (left >= 2 && IsLeadByte(at[0]) && IsTrailByte(at[1])) return 2;
  return 1;
}

std::size_t Utf8UnitLength(const unsigned char* at, std::size_t left) {
  std::size_t length = 1;
  if (at[0] >= 0xf0) {
    length = 4;
  } else if (at[0] >= 0xe0) {
    length = 3;
  } else if (at[0] >= 0xc0) {
    length = 2;
  }
  return length < left ? length : left;
}

constexpr char kReplacementUtf8[] = "\xef\xbf\xbd";

}  // namespace

QString FromGbk(const QByteArray& gbk) {
  thread_local const Converter converter("UTF-8", "GBK");
  if (!converter.ok()) {
    // Without the GBK module only ASCII can be shown faithfully.
    QString text;
    text.reserve(gbk.size());
    for (const char c : gbk) {
      text.append(static_cast<unsigned char>(c) < 0x80 ? QChar::fromLatin1(c)
                                                       : QChar(QChar::ReplacementCharacter));
    }
    return text;
  }
  const QByteArray utf8 =
      converter.Run(gbk, [](const unsigned char* at, std::size_t left, QByteArray& out) {
        out.append(kReplacementUtf8);
        return GbkUnitLength(at, left);
      });
  return QString::fromUtf8(utf8);
}

QByteArray ToGbk(const QString& text) {
  thread_local const Converter converter("GBK", "UTF-8");
  const QByteArray utf8 = text.toUtf8();
  if (!converter.ok()) {
    QByteArray bytes;
    for (const QChar c : text)
      bytes.append(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
    return bytes;
  }
  return converter.Run(utf8, [](const unsigned char* at, std::size_t left, QByteArray& out) {
    out.append('?');
    return Utf8UnitLength(at, left);
  });
}

}  // namespace zubrelt
