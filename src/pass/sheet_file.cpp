#include "pass/sheet_file.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QString>

#include "imaging/picture_kind.h"
#include "platform/error.h"
#include "session/preview/source_picture.h"

namespace zubrelt {

namespace {

const QString kTakes = QStringLiteral("只收 BMP 和 JPG 文件。");

bool IsFolder(const std::string& fsPath) {
  struct stat info;
  return ::stat(fsPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The kind the loader would take it for; none for a kind it does not know.
bool IsSheetKind(const QByteArray& name) {
  try {
    const PictureKind kind = PictureKindOf(name);
    return kind == PictureKind::Jpeg || kind == PictureKind::Bitmap;
  } catch (const Error&) {
    return false;
  }
}

// The text after the last point of the file's own name, as the clerk typed it.
QString ExtensionOf(const std::string& fsPath) {
  const std::size_t slash = fsPath.rfind('/');
  const std::string name = slash == std::string::npos ? fsPath : fsPath.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  return QString::fromLocal8Bit(name.substr(dot + 1));
}

}  // namespace

QImage LoadPassSheet(const std::string& fsPath) {
  if (IsFolder(fsPath)) throw Error(QStringLiteral("文件夹不是扫描的纸，") + kTakes);
  if (!IsSheetKind(QByteArray::fromStdString(fsPath))) {
    const QString extension = ExtensionOf(fsPath);
    if (extension.isEmpty()) {
      throw Error(QStringLiteral("没有扩展名的文件不是扫描的纸，") + kTakes);
    }
    throw Error(QStringLiteral("%1 文件不是扫描的纸，").arg(extension.toUpper()) + kTakes);
  }
  return LoadSheetFile(fsPath);
}

}  // namespace zubrelt
