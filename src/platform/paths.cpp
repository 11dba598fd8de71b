#include "platform/paths.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <QString>

#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/gbk.h"
#include "platform/iconv_converter.h"

namespace zubrelt {

namespace {

// Compatibility: the program folder is cut to its first 80 bytes, as the
// records application's buffer cut it; settings files already installed
// under such a folder are found only through the same cut.
constexpr qsizetype kProgDirLimit = 80;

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

// A GBK character that has no form in the locale's encoding is passed on as
// it stands: the name may still exist on the disk in that form.
std::size_t KeepAsItStands(const unsigned char* at, std::size_t left, std::string& out) {
  const std::size_t length = GbkUnitLength(at, left);
  out.append(reinterpret_cast<const char*>(at), length);
  return length;
}

std::size_t MarkReplaced(const unsigned char*, std::size_t, std::string& out) {
  out.append("\xef\xbf\xbd");
  return 1;
}

}  // namespace

QByteArray ProgramPath() {
  char resolved[PATH_MAX];
  if (realpath("/proc/self/exe", resolved) != nullptr) return QByteArray(resolved);
  const ssize_t length = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
  if (length > 0) return QByteArray(resolved, static_cast<qsizetype>(length));
  return {};
}

QByteArray ProgramFolder() {
  return QByteArray::fromStdString(FolderOf(ProgramPath().toStdString()));
}

std::string FolderOf(const std::string& fsPath) {
  const std::size_t slash = fsPath.rfind('/');
  if (slash == std::string::npos) return {};
  return fsPath.substr(0, slash + 1);
}

QByteArray ProgramDir() { return ProgramFolder().left(kProgDirLimit); }

std::string ToFsPath(const QByteArray& gbkPath) {
  thread_local IconvConverter converter;
  const bool converts = converter.Open(LocaleCodeset(), "GBK");
  auto append = [&](const char* data, std::size_t size, std::string& out) {
    if (converts) {
      converter.Append(data, size, out, KeepAsItStands);
    } else {
      out.append(data, size);
    }
  };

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
      append(data + runStart, i - runStart, out);
      out.push_back('/');
      runStart = ++i;
      continue;
    }
    i += GbkUnitLength(reinterpret_cast<const unsigned char*>(data + i), size - i);
  }
  append(data + runStart, size - runStart, out);
  return out;
}

QString FsPathForDisplay(const std::string& fsPath) {
  const std::string codeset = LocaleCodeset();
  if (IsUtf8(codeset)) {
    return QString::fromUtf8(fsPath.data(), static_cast<qsizetype>(fsPath.size()));
  }
  thread_local IconvConverter converter;
  if (!converter.Open("UTF-8", codeset)) {
    return QString::fromLocal8Bit(fsPath.data(), static_cast<qsizetype>(fsPath.size()));
  }
  std::string utf8;
  converter.Append(fsPath.data(), fsPath.size(), utf8, MarkReplaced);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

bool FileExists(const std::string& fsPath) {
  struct stat info;
  return stat(fsPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace zubrelt
