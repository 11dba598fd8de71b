#include "platform/paths.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <QString>

#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zubrelt {

namespace {

constexpr qsizetype kProgDirLimit = 80;
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The locale's character set; a plain "C" locale is taken as UTF-8, which is
// what file names on a modern system are written in.
std::string LocaleCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || *codeset == '\0' || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
      std::strcmp(codeset, "ASCII") == 0) {
    return "UTF-8";
  }
  return codeset;
}

bool IsUtf8(const std::string& codeset) {
  return codeset == "UTF-8" || codeset == "utf-8" || codeset == "UTF8" || codeset == "utf8";
}

// An iconv descriptor kept for one pair of character sets and reopened only
// when the locale changes between calls.
class CachedConverter {
 public:
  CachedConverter() = default;
  ~CachedConverter() { Close(); }
  CachedConverter(const CachedConverter&) = delete;
  CachedConverter& operator=(const CachedConverter&) = delete;

  iconv_t Get(const std::string& to, const std::string& from) {
    if (cd_ == kNoConverter || to != to_ || from != from_) {
      Close();
      cd_ = iconv_open(to.c_str(), from.c_str());
      to_ = to;
      from_ = from;
    }
    if (cd_ != kNoConverter) iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    return cd_;
  }

 private:
  void Close() {
    if (cd_ != kNoConverter) iconv_close(cd_);
    cd_ = kNoConverter;
  }

  iconv_t cd_ = kNoConverter;
  std::string to_;
  std::string from_;
};

bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xfe; }
bool IsTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xfe && b != 0x7f; }

std::size_t GbkUnitLength(const char* at, std::size_t left) {
  const auto* u = reinterpret_cast<const unsigned char*>(at);
  if (left >= 2 && IsLeadByte(u[0]) && IsTrailByte(u[1])) return 2;
  return 1;
}

// Converts one run of GBK bytes that holds no separator; a character that
// does not convert is copied as it stands.
void AppendConverted(iconv_t cd, const char* data, std::size_t size, std::string& out) {
  if (cd == kNoConverter) {
    out.append(data, size);
    return;
  }
  char* inPtr = const_cast<char*>(data);
  std::size_t inLeft = size;
  char buffer[512];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    const int error = errno;
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    const std::size_t skip = error == EINVAL ? inLeft : GbkUnitLength(inPtr, inLeft);
    out.append(inPtr, skip);
    inPtr += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace

QByteArray ProgramPath() {
  char resolved[PATH_MAX];
  if (realpath("/proc/self/exe", resolved) != nullptr) return QByteArray(resolved);
  const ssize_t length = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
  if (length > 0) return QByteArray(resolved, static_cast<qsizetype>(length));
  return {};
}

QByteArray ProgramDir() {
  const QByteArray path = ProgramPath();
  const qsizetype slash = path.lastIndexOf('/');
  return path.left(slash + 1).left(kProgDirLimit);
}

QByteArray SettingsPath(const QByteArray& progDir) { return progDir + "sysx/xjpara.ini"; }

std::string ToFsPath(const QByteArray& gbkPath) {
  thread_local CachedConverter cache;
  const iconv_t cd = cache.Get(LocaleCodeset(), "GBK");

  std::string out;
  out.reserve(static_cast<std::size_t>(gbkPath.size()) * 3 / 2);
  const char* data = gbkPath.constData();
  const std::size_t size = static_cast<std::size_t>(gbkPath.size());
  // A backslash is a separator only where it stands alone: 0x5C is also a
  // valid second byte of a double-byte character.
  std::size_t runStart = 0;
  std::size_t i = 0;
  while (i < size) {
    if (data[i] == '\\') {
      AppendConverted(cd, data + runStart, i - runStart, out);
      out.push_back('/');
      runStart = ++i;
      continue;
    }
    i += GbkUnitLength(data + i, size - i);
  }
  AppendConverted(cd, data + runStart, size - runStart, out);
  return out;
}

QString FsPathForDisplay(const std::string& fsPath) {
  const std::string codeset = LocaleCodeset();
  if (IsUtf8(codeset)) {
    return QString::fromUtf8(fsPath.data(), static_cast<qsizetype>(fsPath.size()));
  }
  thread_local CachedConverter cache;
  const iconv_t cd = cache.Get("UTF-8", codeset);
  if (cd == kNoConverter)
    return QString::fromLocal8Bit(fsPath.data(), static_cast<qsizetype>(fsPath.size()));
  std::string utf8;
  char* inPtr = const_cast<char*>(fsPath.data());
  std::size_t inLeft = fsPath.size();
  char buffer[512];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    const int error = errno;
    utf8.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    utf8.append("\xef\xbf\xbd");
    ++inPtr;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

bool FileExists(const std::string& fsPath) {
  struct stat info;
  return stat(fsPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace zubrelt
