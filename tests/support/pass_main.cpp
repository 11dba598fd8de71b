#include <gtest/gtest.h>

#include <QGuiApplication>

#include "modules/form/form_codes.h"
#include "modules/form/form_page.h"
#include "modules/photo_finder/head_finder.h"
#include "modules/photo_finder/photo_finder.h"
#include "session/loaders/form_module.h"
#include "session/loaders/photo_finder_module.h"

// The pass's tests draw pages of the class form, whose texts take a
// QGuiApplication; Qt's offscreen platform needs no display. The finder
// and the form's codes are linked into the tests, not loaded beside them.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  zubrelt::UseLinkedPhotoFinder(&zubrelt::FindPhotos);
  zubrelt::UseLinkedHeadMeasurer(&zubrelt::MeasureHead);
  zubrelt::UseLinkedFormCodes({&zubrelt::EncodeCode, &zubrelt::DecodeCode, &zubrelt::ReadFormPage});
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
