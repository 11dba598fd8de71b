/*
 * Checks the byte-wise cutting of student entries and file names. CopyBytes is tried with starts
 * and counts far out of range, then the number and name cuts with number lengths that are normal,
 * zero, negative and extreme. Everything counts bytes, not characters, so a cut may split a
 * double-byte character.
 */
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

// Starts count from 1, so start 3 with count 2 gives "cd". A start below 1 moves to 1 without
// shortening the count, and the count is limited to the bytes left: from 4 in six bytes, 100
// becomes 3. The 64-bit extremes are there because adding start and count directly would overflow.
TEST(CopyBytes, ClampsTheStartAndTheCount) {
  const QByteArray s("abcdef");
  const struct {
    std::int64_t start, count;
    const char* expected;
  } cases[] = {
      {.start = 1, .count = 3, .expected = "abc"},
      {.start = 3, .count = 2, .expected = "cd"},
      {.start = 4, .count = 100, .expected = "def"},
      {.start = 6, .count = 1, .expected = "f"},
      {.start = 7, .count = 1, .expected = ""},
      {.start = 1, .count = 0, .expected = ""},
      {.start = 1, .count = -1, .expected = ""},
      // from byte 1, count kept
      {.start = 0, .count = 2, .expected = "ab"},
      {.start = -5, .count = 3, .expected = "abc"},
      {.start = kMin64, .count = 2, .expected = "ab"},
      {.start = 2, .count = kMax64, .expected = "bcdef"},
      {.start = kMax64, .count = kMax64, .expected = ""},
      {.start = kMin64, .count = kMax64, .expected = "abcdef"},
      {.start = 3, .count = kMin64, .expected = ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CopyBytes(s, c.start, c.count), QByteArray(c.expected))
        << "start " << c.start << " count " << c.count;
  }
  EXPECT_EQ(CopyBytes(QByteArray(), 1, 5), QByteArray());
}

// The name starts at byte numLen + 2, counted from 1, which skips one separator, and takes at most
// 8 bytes. With numLen 0 that is byte 2, giving "001 Bob"; with -7 it is -5, which is moved to
// byte 1. For kMax32 the sum does not fit in 32 bits, so it needs a wider type.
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
      {.entry = gbk, .numLen = 4, .number = "0001", .name = "\xD5\xC5\xC8\xFD\xB7\xE1\xC0\xEE"},
      // A single-byte letter first: the cut falls inside a character.
      {.entry = "12 X\xD5\xC5\xC8\xFD\xB7\xE1\xC0\xEE",
       .numLen = 2,
       .number = "12",
       .name = "X\xD5\xC5\xC8\xFD\xB7\xE1\xC0"},
      {.entry = "00012 Ann", .numLen = 5, .number = "00012", .name = "Ann"},
      // Exactly NumLen + 1 bytes, exactly NumLen, shorter than NumLen.
      {.entry = "0001 ", .numLen = 4, .number = "0001", .name = ""},
      {.entry = "0001", .numLen = 4, .number = "0001", .name = ""},
      {.entry = "01", .numLen = 4, .number = "01", .name = ""},
      // No number; with NumLen negative the name starts at byte 1.
      {.entry = "0001 Bob", .numLen = 0, .number = "", .name = "001 Bob"},
      {.entry = "0001 Bob", .numLen = -1, .number = "", .name = "0001 Bob"},
      {.entry = "0001 Bob", .numLen = -7, .number = "", .name = "0001 Bob"},
      {.entry = "0001 Bob", .numLen = kMin32, .number = "", .name = "0001 Bob"},
      {.entry = "0001 Bob", .numLen = kMax32, .number = "0001 Bob", .name = ""},
      {.entry = "", .numLen = 4, .number = "", .name = ""},
  };
  for (const auto& c : cases) {
    const std::string what = c.entry.toStdString() + " / " + std::to_string(c.numLen);
    EXPECT_EQ(StudentNumberOf(c.entry, c.numLen), c.number) << what;
    EXPECT_EQ(StudentNameOf(c.entry, c.numLen), c.name) << what;
  }
}

// The dot is not looked for: "photo.jpeg" has 10 bytes and keeps 6, including its dot. Names of
// four bytes or fewer give an empty stem.
TEST(ConversionStem, DropsTheLastFourBytesWhateverTheyAre) {
  const struct {
    QByteArray name, stem;
  } cases[] = {
      {.name = "photo.jpg", .stem = "photo"},
      {.name = "photo.jpeg", .stem = "photo."},
      {.name = "photojpg1", .stem = "photo"},
      {.name = "\xD5\xC5\xC8\xFD.bmp", .stem = "\xD5\xC5\xC8\xFD"},
      {.name = "a.jp", .stem = ""},
      {.name = ".jpg", .stem = ""},
      {.name = "abc", .stem = ""},
      {.name = "", .stem = ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConversionStem(c.name), c.stem) << c.name.toStdString();
  }
}

}  // namespace
}  // namespace zubrelt
