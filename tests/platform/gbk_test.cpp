#include "platform/gbk.h"

#include <cstddef>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

namespace zubrelt {
namespace {

// "王小明" and "照片" in GBK.
const QByteArray kWangGbk("\xcd\xf5\xd0\xa1\xc3\xf7");
const QByteArray kPhotoGbk("\xd5\xd5\xc6\xac");

struct ByteCase {
  unsigned char byte;
  bool lead;
  bool trail;
};

TEST(Gbk, LeadAndTrailBytesAtTheirBounds) {
  const ByteCase cases[] = {
      {.byte = 0x3f, .lead = false, .trail = false}, {.byte = 0x40, .lead = false, .trail = true},
      {.byte = 0x5c, .lead = false, .trail = true},  // "\" as a trail byte
      {.byte = 0x7e, .lead = false, .trail = true},  {.byte = 0x7f, .lead = false, .trail = false},
      {.byte = 0x80, .lead = false, .trail = true},  {.byte = 0x81, .lead = true, .trail = true},
      {.byte = 0xa1, .lead = true, .trail = true},   {.byte = 0xfe, .lead = true, .trail = true},
      {.byte = 0xff, .lead = false, .trail = false}, {.byte = 0x00, .lead = false, .trail = false},
  };
  for (const ByteCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(IsGbkLeadByte(c.byte), c.lead);
    EXPECT_EQ(IsGbkTrailByte(c.byte), c.trail);
  }
}

TEST(Gbk, UnitLengthTakesAPairOnlyWhenBothBytesFit) {
  const auto length = [](const char* bytes, std::size_t left) {
    return GbkUnitLength(reinterpret_cast<const unsigned char*>(bytes), left);
  };
  EXPECT_EQ(length("\xcd\xf5", 2), 2u);  // a Chinese character
  EXPECT_EQ(length("\xd5\x5c", 2), 2u);  // its second byte the code of "\"
  EXPECT_EQ(length("\xcd\x7f", 2), 1u);  // 0x7F is never a trail byte
  EXPECT_EQ(length("\xcd\x20", 2), 1u);
  EXPECT_EQ(length("\xcd", 1), 1u);  // cut after its first byte
  EXPECT_EQ(length("a\xcd", 2), 1u);
}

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
      {.name = "cut at end",
       .bytes = QByteArray("1001") + kWangGbk.left(5),
       .expected = QStringLiteral("1001王小") + bad},
      // A first byte followed by a byte that cannot be a second one: the
      // following ASCII is kept.
      {.name = "lead then digit",
       .bytes = QByteArray("\xcd\x31x"),
       .expected = bad + QStringLiteral("1x")},
      {.name = "lead then space",
       .bytes = QByteArray("\xcd z"),
       .expected = bad + QStringLiteral(" z")},
      {.name = "0xFF",
       .bytes = QByteArray("a\xff"
                           "b"),
       .expected = QStringLiteral("a") + bad + QStringLiteral("b")},
      {.name = "unassigned pair",
       .bytes = QByteArray("\xa2\xa0"
                           "z"),
       .expected = bad + QStringLiteral("z")},
      {.name = "only a lead byte", .bytes = QByteArray("\xd5"), .expected = QString(bad)},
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
