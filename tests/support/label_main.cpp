#include <gtest/gtest.h>

#include <QGuiApplication>

#include "modules/label_reader/label_reader.h"
#include "session/loaders/label_reader_module.h"

// The label reader's tests draw their labels in real fonts, which takes a
// QGuiApplication; Qt's offscreen platform needs no display.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // The reader is linked into the tests, not loaded beside them.
  zubrelt::UseLinkedLabelReader(&zubrelt::ReadLabels);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
