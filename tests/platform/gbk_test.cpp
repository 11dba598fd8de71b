#include "platform/gbk.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

namespace zubrelt {
namespace {

// "王小明" and "照片" in GBK.
const QByteArray kWangGbk("\xcd\xf5\xd0\xa1\xc3\xf7");
const QByteArray kPhotoGbk("\xd5\xd5\xc6\xac");

TEST(Gbk, ChineseTextRoundTrips) {
  const QString text = QStringLiteral("1001 王小明 照片");
  const QByteArray gbk = ToGbk(text);
  EXPECT_EQ(gbk, QByteArray("1001 ") + kWangGbk + ' ' + kPhotoGbk);
  EXPECT_EQ(FromGbk(gbk), text);
}

TEST(Gbk, ToGbkMarksCharactersGbkLacks) {
  // A Korean syllable and an emoji (a surrogate pair) have no GBK form.
  EXPECT_EQ(ToGbk(QStringLiteral("a한b😀c王")), QByteArray("a?b?c\xcd\xf5"));
}

struct BrokenCase {
  const char* name;
  QByteArray bytes;
  QString expected;
};

TEST(Gbk, BrokenBytesShowAsReplacementAndTheRestSurvives) {
  const QChar bad(QChar::ReplacementCharacter);
  const BrokenCase cases[] = {
      // A name cut after the first byte of its last character.
      {"cut at end", QByteArray("1001") + kWangGbk.left(5), QStringLiteral("1001王小") + bad},
      // A first byte followed by a byte that cannot be a second one: the
      // following ASCII is kept.
      {"lead then digit", QByteArray("\xcd\x31x"), bad + QStringLiteral("1x")},
      {"lead then space", QByteArray("\xcd z"), bad + QStringLiteral(" z")},
      {"0xFF",
       QByteArray("a\xff"
                  "b"),
       QStringLiteral("a") + bad + QStringLiteral("b")},
      {"unassigned pair",
       QByteArray("\xa2\xa0"
                  "z"),
       bad + QStringLiteral("z")},
      {"only a lead byte", QByteArray("\xd5"), QString(bad)},
  };
  for (const BrokenCase& c : cases) {
    EXPECT_EQ(FromGbk(c.bytes), c.expected) << c.name;
  }
}

TEST(Gbk, TrailByteThatLooksLikeBackslashDecodesAsOneCharacter) {
  // 0x81 0x5C is one character whose second byte is "\".
  EXPECT_EQ(FromGbk(QByteArray("\x81\x5c")), QStringLiteral("乗"));
}

TEST(Gbk, EmptyAndEmbeddedNul) {
  EXPECT_TRUE(FromGbk(QByteArray()).isEmpty());
  EXPECT_EQ(FromGbk(QByteArray("a\0b", 3)),
            QString(QStringLiteral("a")) + QChar(0) + QLatin1Char('b'));
}

}  // namespace
}  // namespace zubrelt
