/*
 * Checks how HeadCheck keeps a measure together with the pixels it was made of, using a fake
 * measure whose answer can be read off the picture's width. MeasureLater returns before the
 * measure is in and calls back afterwards, so each test blocks on a promise before it reads the
 * result through Of or Failure.
 */
#include <atomic>
#include <future>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "session/found/head_check.h"

namespace zubrelt {
namespace {

// A measure that reads the picture's width as the number of faces, and
// fails on a picture one pixel wide.
HeadMeasure FacesByWidth(const QImage& photo) {
  if (photo.width() == 1) throw Error(QStringLiteral("缺少 haarcascade_frontalface_default.xml"));
  HeadMeasure head;
  head.Faces = photo.width();
  return head;
}

QImage Picture(int width) {
  QImage picture(width, 4, QImage::Format_RGB888);
  picture.fill(Qt::white);
  return picture;
}

// Asks for a measure and waits until it is in.
void MeasureAndWait(HeadCheck& check, const QImage& cut) {
  // Give this pixels that are not measured yet: the last test expects no callback for measured
  // ones, and the wait would then never end.
  std::promise<void> done;
  check.MeasureLater(cut, [&done] { done.set_value(); });
  done.get_future().wait();
}

TEST(HeadCheckTest, TheMeasureBelongsToThePixelsItWasMadeOf) {
  HeadCheck check(FacesByWidth);
  const QImage first = Picture(2);
  EXPECT_FALSE(check.Of(first)) << "nothing before it is measured";
  MeasureAndWait(check, first);
  ASSERT_TRUE(check.Of(first));
  EXPECT_EQ(check.Of(first)->Faces, 2);
  const QImage second = Picture(3);
  EXPECT_FALSE(check.Of(second)) << "another cut's measure is not this one's";
  MeasureAndWait(check, second);
  EXPECT_EQ(check.Of(second)->Faces, 3);
  // One measure is held at a time: the second has replaced the first, whose picture counts as
  // unmeasured again.
  EXPECT_FALSE(check.Of(first));
}

TEST(HeadCheckTest, AFailedMeasureSaysWhyAndIsNotTakenForNoFace) {
  HeadCheck check(FacesByWidth);
  const QImage broken = Picture(1);
  MeasureAndWait(check, broken);
  EXPECT_FALSE(check.Of(broken));
  EXPECT_EQ(check.Failure(),
            QStringLiteral("不能找人脸：缺少 haarcascade_frontalface_default.xml"));
  // A later measure that succeeds clears the reason left by the failed one.
  MeasureAndWait(check, Picture(2));
  EXPECT_TRUE(check.Failure().isEmpty());
}

TEST(HeadCheckTest, OneMeasureAtATimeAndTheSamePixelsAreMeasuredOnce) {
  std::atomic<int> calls = 0;
  // The measure blocks until this is set, so the second request is sure to come while the first is
  // still running.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  HeadCheck check([&](const QImage& photo) {
    ++calls;
    released.wait();
    return FacesByWidth(photo);
  });
  std::promise<void> done;
  const QImage first = Picture(2);
  check.MeasureLater(first, [&done] { done.set_value(); });
  check.MeasureLater(Picture(3), [] {});  // under way: nothing starts
  release.set_value();
  done.get_future().wait();
  EXPECT_EQ(check.Of(first)->Faces, 2);
  check.MeasureLater(first, [] { FAIL() << "measured again"; });
  // Neither the picture 3 wide, asked for during the first measure, nor the repeat of the first
  // picture reached the measure.
  EXPECT_EQ(calls.load(), 1);
}

}  // namespace
}  // namespace zubrelt
