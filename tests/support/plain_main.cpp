#include <gtest/gtest.h>

#include <QCoreApplication>

// The layers below the session test without the finder and without a
// window: their programs link neither, so an edit there relinks none of them.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
