#include "session/students/student_entry.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <QByteArray>

namespace zubrelt {
namespace {

constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

TEST(CopyBytes, ClampsTheStartAndTheCount) {
  const QByteArray s("abcdef");
  const struct {
    std::int64_t start, count;
    const char* expected;
  } cases[] = {
      {1, 3, "abc"},
      {3, 2, "cd"},
      {4, 100, "def"},
      {6, 1, "f"},
      {7, 1, ""},
      {1, 0, ""},
      {1, -1, ""},
      {0, 2, "ab"},  // from byte 1, count kept
      {-5, 3, "abc"},
      {kMin64, 2, "ab"},
      {2, kMax64, "bcdef"},
      {kMax64, kMax64, ""},
      {kMin64, kMax64, "abcdef"},
      {3, kMin64, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CopyBytes(s, c.start, c.count), QByteArray(c.expected))
        << "start " << c.start << " count " << c.count;
  }
  EXPECT_EQ(CopyBytes(QByteArray(), 1, 5), QByteArray());
}

TEST(StudentEntry, NumberAndNameAreCutByBytes) {
  // "0001 张三丰李四" in GBK: four number bytes, a separator, five Chinese
  // characters (10 bytes), then more.
  const QByteArray gbk("0001 \xD5\xC5\xC8\xFD\xB7\xE1\xC0\xEE\xCB\xC4xyz");
  const struct {
    QByteArray entry;
    std::int32_t numLen;
    QByteArray number, name;
  } cases[] = {
      // The name is cut at 8 bytes.
      {gbk, 4, "0001", "\xD5\xC5\xC8\xFD\xB7\xE1\xC0\xEE"},
      // A single-byte letter first: the cut falls inside a character.
      {"12 X\xD5\xC5\xC8\xFD\xB7\xE1\xC0\xEE", 2, "12", "X\xD5\xC5\xC8\xFD\xB7\xE1\xC0"},
      {"00012 Ann", 5, "00012", "Ann"},
      // Exactly NumLen + 1 bytes, exactly NumLen, shorter than NumLen.
      {"0001 ", 4, "0001", ""},
      {"0001", 4, "0001", ""},
      {"01", 4, "01", ""},
      // No number; with NumLen negative the name starts at byte 1.
      {"0001 Bob", 0, "", "001 Bob"},
      {"0001 Bob", -1, "", "0001 Bob"},
      {"0001 Bob", -7, "", "0001 Bob"},
      {"0001 Bob", kMin32, "", "0001 Bob"},
      {"0001 Bob", kMax32, "0001 Bob", ""},
      {"", 4, "", ""},
  };
  for (const auto& c : cases) {
    const std::string what = c.entry.toStdString() + " / " + std::to_string(c.numLen);
    EXPECT_EQ(StudentNumberOf(c.entry, c.numLen), c.number) << what;
    EXPECT_EQ(StudentNameOf(c.entry, c.numLen), c.name) << what;
  }
}

TEST(ConversionStem, DropsTheLastFourBytesWhateverTheyAre) {
  const struct {
    QByteArray name, stem;
  } cases[] = {
      {"photo.jpg", "photo"},
      {"photo.jpeg", "photo."},
      {"photojpg1", "photo"},
      {"\xD5\xC5\xC8\xFD.bmp", "\xD5\xC5\xC8\xFD"},
      {"a.jp", ""},
      {".jpg", ""},
      {"abc", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConversionStem(c.name), c.stem) << c.name.toStdString();
  }
}

}  // namespace
}  // namespace zubrelt
