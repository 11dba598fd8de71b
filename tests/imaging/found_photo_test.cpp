#include "imaging/found_photo.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zubrelt {
namespace {

FoundPhoto PhotoAt(int left, int top, int right, int bottom) {
  FoundPhoto photo;
  photo.Box = {left, top, right, bottom};
  photo.Centre = {(left + right) / 2.0, (top + bottom) / 2.0};
  photo.Width = right - left;
  photo.Height = bottom - top;
  return photo;
}

struct ReadingOrderCase {
  const char* name;
  std::vector<PixelRect> boxes;  // as found
  std::vector<int> order;        // indexes into boxes, in reading order
};

class ReadingOrder : public ::testing::TestWithParam<ReadingOrderCase> {};

TEST_P(ReadingOrder, PutsRowsFromTheTopEachLeftToRight) {
  std::vector<FoundPhoto> photos;
  for (const PixelRect& b : GetParam().boxes) {
    photos.push_back(PhotoAt(b.Left, b.Top, b.Right, b.Bottom));
  }
  PutInReadingOrder(photos);
  std::vector<int> order;
  for (const FoundPhoto& p : photos) {
    for (std::size_t i = 0; i < GetParam().boxes.size(); ++i) {
      const PixelRect& b = GetParam().boxes[i];
      if (p.Box.Left == b.Left && p.Box.Top == b.Top) order.push_back(static_cast<int>(i));
    }
  }
  EXPECT_EQ(order, GetParam().order);
}

const ReadingOrderCase kLayouts[] = {
    {.name = "None", .boxes = {}, .order = {}},
    {.name = "One", .boxes = {{10, 10, 110, 140}}, .order = {0}},
    // Two rows of two, found in no order.
    {.name = "Grid",
     .boxes = {{300, 400, 400, 530}, {10, 10, 110, 140}, {10, 400, 110, 530}, {300, 12, 400, 142}},
     .order = {1, 3, 2, 0}},
    // The second photo sits lower by less than half its height: same row,
    // although it starts below the first one's top.
    {.name = "UnevenRow", .boxes = {{300, 60, 400, 190}, {10, 10, 110, 140}}, .order = {1, 0}},
    // Lower by more than half the height: a row of its own, even though
    // it lies to the left.
    {.name = "SteppedRows", .boxes = {{300, 10, 400, 140}, {10, 80, 110, 210}}, .order = {0, 1}},
    // Exactly half the smaller height shared still joins the row.
    {.name = "HalfSharedJoins",
     .boxes = {{300, 75, 400, 205}, {10, 10, 110, 140}},
     .order = {1, 0}},
    // A small photo beside a tall one is judged by the smaller height.
    {.name = "SmallBesideTall",
     .boxes = {{300, 10, 400, 400}, {10, 340, 70, 420}},
     .order = {1, 0}},
    // A row is joined by its first photo's box only: a third photo that
    // shares enough with the second but not with the first starts a row.
    {.name = "RowKeptByItsFirstPhoto",
     .boxes = {{10, 10, 110, 140}, {400, 70, 500, 200}, {200, 100, 300, 230}},
     .order = {0, 1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Layouts, ReadingOrder, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<ReadingOrderCase>& layout) {
                           return std::string(layout.param.name);
                         });

TEST(PutInReadingOrder, KeepsEachPhotoWhole) {
  std::vector<FoundPhoto> photos = {PhotoAt(300, 10, 400, 140), PhotoAt(10, 12, 110, 142)};
  photos[0].AngleDegrees = 1.5;
  photos[1].AngleDegrees = -2;
  PutInReadingOrder(photos);
  ASSERT_EQ(photos.size(), 2u);
  EXPECT_EQ(photos[0].Box.Left, 10);
  EXPECT_DOUBLE_EQ(photos[0].AngleDegrees, -2);
  EXPECT_DOUBLE_EQ(photos[1].AngleDegrees, 1.5);
  EXPECT_DOUBLE_EQ(photos[1].Centre.X, 350);
}

}  // namespace
}  // namespace zubrelt
