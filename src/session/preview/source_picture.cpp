#include "session/preview/source_picture.h"

#include <optional>
#include <string>

#include <QString>

#include "imaging/bmp_reader.h"
#include "imaging/jpeg_picture.h"
#include "imaging/picture_kind.h"
#include "platform/error.h"
#include "platform/exchange_files.h"
#include "platform/gbk.h"
#include "platform/paths.h"

namespace zubrelt {

namespace {

QImage AsRgb888(const QImage& picture) {
  if (picture.isNull() || picture.format() == QImage::Format_RGB888) return picture;
  return picture.convertToFormat(QImage::Format_RGB888);
}

QImage LoadJpegAt(const std::string& fsPath, const QString& displayName) {
  JpegPicture jpeg;
  jpeg.LoadFromFile(fsPath, displayName);
  return AsRgb888(jpeg.Picture());
}

QImage LoadJpegFile(const QByteArray& gbkPath) {
  return LoadJpegAt(ToFsPath(gbkPath), FromGbk(gbkPath));
}

// A picture file loaded by the kind its extension (in `name`) names, without
// regard to letter case.
QImage LoadPictureAt(const QByteArray& name, const std::string& fsPath,
                     const QString& displayName) {
  const PictureKind kind = PictureKindOf(name);
  if (kind == PictureKind::Jpeg) return LoadJpegAt(fsPath, displayName);
  if (kind == PictureKind::Bitmap) return LoadBmpFile(fsPath, displayName);
  // Icons and metafiles are known kinds but never a sheet to cut.
  throw Error(QStringLiteral("位图图象无效"));
}

QImage LoadPictureFile(const QByteArray& gbkPath) {
  return LoadPictureAt(gbkPath, ToFsPath(gbkPath), FromGbk(gbkPath));
}

}  // namespace

const QByteArray kSheetFile = QByteArray(kSheetFileName);

bool ConversionSourcePresent(const StartupSettings& settings) {
  return settings.conversionAsked &&
         FileExists(ToFsPath(settings.sourceFolder + settings.sourceName));
}

// Compatibility: the records application names a conversion source whose last three bytes
// must be "jpg" or "bmp" exactly, letter case included and no point looked
// for; a bitmap is then loaded by the text after its last point, without
// regard to case. So "x.JPG" is refused while "xbmp" passes and then fails to
// load: both are what the records application has always met.
SourceChoice ChooseSource(const StartupSettings& settings) {
  if (!ConversionSourcePresent(settings)) {
    if (!FileExists(ToFsPath(kSheetFile))) return {};
    return SourceChoice{SourceChoice::Kind::Sheet, kSheetFile};
  }
  const QByteArray source = settings.sourceFolder + settings.sourceName;
  const QByteArray suffix = settings.sourceName.right(3);
  if (suffix == "jpg") return SourceChoice{SourceChoice::Kind::JpgSource, source};
  if (suffix == "bmp") return SourceChoice{SourceChoice::Kind::BmpSource, source};
  return SourceChoice{SourceChoice::Kind::WrongSuffix, source};
}

QImage LoadSheetFile(const std::string& fsPath) {
  return LoadPictureAt(QByteArray::fromStdString(fsPath), fsPath, FsPathForDisplay(fsPath));
}

std::optional<BmpFile> OpenSourceBitmap(const SourceChoice& choice) {
  if (choice.kind != SourceChoice::Kind::Sheet && choice.kind != SourceChoice::Kind::BmpSource) {
    return std::nullopt;
  }
  if (PictureKindOf(choice.gbkPath) != PictureKind::Bitmap) return std::nullopt;
  return BmpFile::Open(ToFsPath(choice.gbkPath), FromGbk(choice.gbkPath));
}

QImage LoadSourcePicture(const SourceChoice& choice) {
  switch (choice.kind) {
    case SourceChoice::Kind::JpgSource:
      return LoadJpegFile(choice.gbkPath);
    case SourceChoice::Kind::Sheet:
    case SourceChoice::Kind::BmpSource:
      return LoadPictureFile(choice.gbkPath);
    case SourceChoice::Kind::None:
    case SourceChoice::Kind::WrongSuffix:
      break;
  }
  return QImage();
}

}  // namespace zubrelt
