/*
 * Checks how a file name's bytes decide the picture kind, and the exact message when they don't.
 * Letter case makes no difference to a known extension, while a trailing space counts as part of
 * it and leads to a refusal. A point followed by a slash or backslash belongs to a folder, so such
 * a name has no extension. Names are read as GBK, where a backslash code can be the second half of
 * a character and then separates nothing.
 */
#include "imaging/picture_kind.h"

#include <optional>

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include "platform/error.h"

namespace zubrelt {
namespace {

TEST(PictureKindOf, KindByTheTextAfterTheLastPoint) {
  struct Case {
    QByteArray name;
    std::optional<PictureKind> kind;  // none: refused
    QString error = {};               // the refusal's text
  };
  // The extension goes in without its point, so a name that has none is reported as "(.)".
  const QString unknown = QStringLiteral("未知的图象文件扩展名 (.%1)");
  const Case cases[] = {
      {.name = "a.jpg", .kind = PictureKind::Jpeg},
      {.name = "a.JPG", .kind = PictureKind::Jpeg},
      {.name = "a.Jpeg", .kind = PictureKind::Jpeg},
      {.name = "b.bmp", .kind = PictureKind::Bitmap},
      {.name = "/tmp/x.y/B.BmP", .kind = PictureKind::Bitmap},
      {.name = "tempyy.jpg.bmp", .kind = PictureKind::Bitmap},
      {.name = "icon.ico", .kind = PictureKind::Icon},
      {.name = "m.WMF", .kind = PictureKind::Metafile},
      {.name = "m.emf", .kind = PictureKind::Metafile},
      {.name = "x.png", .kind = std::nullopt, .error = unknown.arg(QStringLiteral("png"))},
      // The extension shown as it is written.
      {.name = "x.PnG", .kind = std::nullopt, .error = unknown.arg(QStringLiteral("PnG"))},
      {.name = "x.jpg ", .kind = std::nullopt, .error = unknown.arg(QStringLiteral("jpg "))},
      {.name = "dir.v2/file", .kind = std::nullopt, .error = unknown.arg(QString())},
      {.name = "namebmp", .kind = std::nullopt, .error = unknown.arg(QString())},
      {.name = "C:\\a.b\\c", .kind = std::nullopt, .error = unknown.arg(QString())},
      {.name = "trailing.", .kind = std::nullopt, .error = unknown.arg(QString())},
      {.name = "", .kind = std::nullopt, .error = unknown.arg(QString())},
      // GBK: "照片.图" — the extension is shown as Chinese text.
      {.name = QByteArray("\xd5\xd5\xc6\xac.\xcd\xbc"),
       .kind = std::nullopt,
       .error = unknown.arg(QStringLiteral("图"))},
      // "\x95\x5c" is one character (U+661E) whose second byte has the code of "\".
      {.name = QByteArray("a.b\x95\x5c"
                          "c"),
       .kind = std::nullopt,
       .error = unknown.arg(QStringLiteral("b") + QChar(0x661e) + QStringLiteral("c"))},
      {.name = QByteArray("\x95\x5c.jpg"), .kind = PictureKind::Jpeg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    // Rows with a kind end here; the rest must throw.
    if (c.kind) {
      EXPECT_EQ(PictureKindOf(c.name), *c.kind);
      continue;
    }
    try {
      PictureKindOf(c.name);
      // Reached only if the call returned. This records a failure without throwing, so the handler
      // below is not entered and the remaining rows still run.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.text(), c.error);
    }
  }
}

}  // namespace
}  // namespace zubrelt
