// The found photos' stepping.

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>

#include "session/found/sheet_photos.h"
#include "support/test_support.h"

namespace zubrelt {
namespace {

// The boxes lie side by side, so no two photos are equal: photo 2 spans columns 2 to 3.
std::vector<FoundPhoto> Photos(int count) {
  std::vector<FoundPhoto> photos(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) photos[static_cast<std::size_t>(i)].Box = {i, 0, i + 1, 1};
  return photos;
}

TEST(SheetPhotosTest, StepsGoRoundAndTheFirstStepStartsAtItsEnd) {
  const QImage sheet = test::MakeTestPicture(40, 30);
  SheetPhotos forward;
  forward.Set(Photos(3));
  std::vector<std::size_t> taken;
  // Three steps reach 0, 1 and 2, the fourth wraps to 0, and the first step back wraps to 2.
  for (int step : {1, 1, 1, 1, -1, -1}) taken.push_back(*forward.Step(sheet, step));
  EXPECT_EQ(taken, (std::vector<std::size_t>{0, 1, 2, 0, 2, 1}));

  SheetPhotos backward;
  backward.Set(Photos(3));
  EXPECT_EQ(backward.Step(sheet, -1), std::optional<std::size_t>(2));
  // Step only answers which photo comes next; Shown stays false after it.
  EXPECT_FALSE(backward.Shown());

  SheetPhotos none;
  none.Set({});
  EXPECT_FALSE(none.Step(sheet, 1).has_value());
}

}  // namespace
}  // namespace zubrelt
