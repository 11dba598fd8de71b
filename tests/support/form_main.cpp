#include <gtest/gtest.h>

#include <QGuiApplication>

#include "modules/form/form_codes.h"
#include "modules/form/form_page.h"
#include "modules/label_reader/label_reader.h"
#include "session/loaders/form_module.h"
#include "session/loaders/label_reader_module.h"

// The class form's tests draw its texts in real fonts, which takes a
// QGuiApplication; Qt's offscreen platform needs no display.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // The codes are linked into the tests, not loaded beside them.
  zubrelt::UseLinkedFormCodes({&zubrelt::EncodeCode, &zubrelt::DecodeCode, &zubrelt::ReadFormPage});
  // The number printed under a box is read by the label reader.
  zubrelt::UseLinkedLabelReader(&zubrelt::ReadLabels);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
