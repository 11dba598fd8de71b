/*
 * Checks how a picture's kind is chosen from the extension in its file name, and the error text
 * when the extension is not known. Names are raw bytes in GBK, where a character may take two
 * bytes, so the cases cover text in which a second byte looks like a path separator. One table
 * drives both outcomes: a row holds either a kind or the expected error.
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
    QString error;
  };
  const QString unknown = QStringLiteral("未知的图象文件扩展名 (.%1)");
  // A point in a folder name does not count: in "dir.v2/file" it stands before the last separator,
  // so the extension is empty and the message ends in "(.)".
  const Case cases[] = {
      {"a.jpg", PictureKind::Jpeg, {}},
      {"a.JPG", PictureKind::Jpeg, {}},
      {"a.Jpeg", PictureKind::Jpeg, {}},
      {"b.bmp", PictureKind::Bitmap, {}},
      {"/tmp/x.y/B.BmP", PictureKind::Bitmap, {}},
      {"tempyy.jpg.bmp", PictureKind::Bitmap, {}},
      {"icon.ico", PictureKind::Icon, {}},
      {"m.WMF", PictureKind::Metafile, {}},
      {"m.emf", PictureKind::Metafile, {}},
      {"x.png", std::nullopt, unknown.arg(QStringLiteral("png"))},
      {"x.PnG", std::nullopt, unknown.arg(QStringLiteral("PnG"))},  // as written
      {"x.jpg ", std::nullopt, unknown.arg(QStringLiteral("jpg "))},
      {"dir.v2/file", std::nullopt, unknown.arg(QString())},
      {"namebmp", std::nullopt, unknown.arg(QString())},
      {"C:\\a.b\\c", std::nullopt, unknown.arg(QString())},
      {"trailing.", std::nullopt, unknown.arg(QString())},
      {"", std::nullopt, unknown.arg(QString())},
      // GBK: "照片.图" — the extension is shown as Chinese text.
      {QByteArray("\xd5\xd5\xc6\xac.\xcd\xbc"), std::nullopt, unknown.arg(QStringLiteral("图"))},
      // "\x95\x5c" is one character (U+661E) whose second byte has the code of "\".
      {QByteArray("a.b\x95\x5c"
                  "c"),
       std::nullopt, unknown.arg(QStringLiteral("b") + QChar(0x661e) + QStringLiteral("c"))},
      {QByteArray("\x95\x5c.jpg"), PictureKind::Jpeg, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    if (c.kind) {
      EXPECT_EQ(PictureKindOf(c.name), *c.kind);
      continue;
    }
    try {
      PictureKindOf(c.name);
      // Reached only if the call returned normally; without it, a name wrongly accepted would pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.text(), c.error);
    }
  }
}

}  // namespace
}  // namespace zubrelt
