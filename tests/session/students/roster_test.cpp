/*
 * Checks the search for the next student without a photo, which goes by list index and a caller's
 * predicate, and the building of a photo's path from a folder and a student entry.
 */
#include "session/students/roster.h"

#include <set>

#include <gtest/gtest.h>

namespace zubrelt {
namespace {

TEST(NextWithoutPhoto, GoesOnInListOrderAndRoundToTheTop) {
  // The search starts one after current, wraps, and tries current itself last. From 3 with only
  // index 1 lacking a photo, it passes 0 and stops at 1; with -1 it starts at 0.
  const QList<QByteArray> students = {"1001 a", "1002 b", "1003 c", "1004 d"};
  const struct {
    std::set<QByteArray> withPhoto;
    qsizetype current;
    std::optional<qsizetype> next;
  } cases[] = {
      {.withPhoto = {"1001 a"}, .current = 0, .next = 1},
      // skips one done before
      {.withPhoto = {"1001 a", "1002 b"}, .current = 0, .next = 2},
      // round to the top
      {.withPhoto = {"1004 d"}, .current = 3, .next = 0},
      {.withPhoto = {"1002 b", "1004 d"}, .current = 3, .next = 0},
      {.withPhoto = {"1001 a", "1003 c", "1004 d"}, .current = 3, .next = 1},
      // nobody chosen yet
      {.withPhoto = {}, .current = -1, .next = 0},
      {.withPhoto = {"1001 a", "1002 b", "1003 c"}, .current = 1, .next = 3},
      // none left
      {.withPhoto = {"1001 a", "1002 b", "1003 c", "1004 d"}, .current = 2, .next = {}},
      // the chosen one comes last
      {.withPhoto = {"1001 a", "1002 b", "1004 d"}, .current = 2, .next = 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        NextWithoutPhoto(students, c.current,
                         [&](const QByteArray& entry) { return c.withPhoto.count(entry) > 0; }),
        c.next)
        << "from " << c.current << " with " << c.withPhoto.size() << " photos";
  }
  EXPECT_EQ(NextWithoutPhoto({}, -1, [](const QByteArray&) { return false; }), std::nullopt);
}

TEST(PhotoPathOf, IsTheFolderTheNumberAndJpg) {
  // The last argument is the number's length in bytes: 4 keeps "1001" and drops the rest of the
  // entry.
  EXPECT_EQ(PhotoPathOf("photos/", "1001 abc", 4), QByteArray("photos/1001.jpg"));
  EXPECT_EQ(PhotoPathOf("", "20230001x", 8), QByteArray("20230001.jpg"));
}

}  // namespace
}  // namespace zubrelt
