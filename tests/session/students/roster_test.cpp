#include "session/students/roster.h"

#include <set>

#include <gtest/gtest.h>

namespace zubrelt {
namespace {

TEST(NextWithoutPhoto, GoesOnInListOrderAndRoundToTheTop) {
  const QList<QByteArray> students = {"1001 a", "1002 b", "1003 c", "1004 d"};
  const struct {
    std::set<QByteArray> withPhoto;
    qsizetype current;
    std::optional<qsizetype> next;
  } cases[] = {
      {{"1001 a"}, 0, 1},
      {{"1001 a", "1002 b"}, 0, 2},  // skips one done before
      {{"1004 d"}, 3, 0},            // round to the top
      {{"1002 b", "1004 d"}, 3, 0},
      {{"1001 a", "1003 c", "1004 d"}, 3, 1},
      {{}, -1, 0},  // nobody chosen yet
      {{"1001 a", "1002 b", "1003 c"}, 1, 3},
      {{"1001 a", "1002 b", "1003 c", "1004 d"}, 2, {}},  // none left
      {{"1001 a", "1002 b", "1004 d"}, 2, 2},             // the chosen one comes last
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
  EXPECT_EQ(PhotoPathOf("photos/", "1001 abc", 4), QByteArray("photos/1001.jpg"));
  EXPECT_EQ(PhotoPathOf("", "20230001x", 8), QByteArray("20230001.jpg"));
}

}  // namespace
}  // namespace zubrelt
