#include <gtest/gtest.h>

#include <QGuiApplication>

#include "modules/form/form_codes.h"
#include "modules/form/form_page.h"
#include "modules/label_reader/label_reader.h"
#include "modules/photo_finder/head_finder.h"
#include "modules/photo_finder/photo_finder.h"
#include "session/loaders/form_module.h"
#include "session/loaders/label_reader_module.h"
#include "session/loaders/photo_finder_module.h"

// The class form's tests draw its texts in real fonts, which takes a
// QGuiApplication; Qt's offscreen platform needs no display.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // The codes are linked into the tests, not loaded beside them.
  zubrelt::UseLinkedFormCodes({&zubrelt::EncodeCode, &zubrelt::DecodeCode, &zubrelt::ReadFormPage});
  // The number printed under a box is read by the label reader.
  zubrelt::UseLinkedLabelReader(&zubrelt::ReadLabels);
  // And the finder, for the sessions that read a form page as the program
  // does, its prints cut by their heads, and any other sheet as ever.
  zubrelt::UseLinkedPhotoFinder(&zubrelt::FindPhotos);
  zubrelt::UseLinkedHeadMeasurer(&zubrelt::MeasureHead);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
