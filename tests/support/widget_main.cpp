/*
 * Runs the linked GoogleTest tests under one QApplication, after handing the loaders the finder,
 * head measurer and form code functions linked into this program.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "modules/form/form_codes.h"
#include "modules/form/form_page.h"
#include "modules/photo_finder/head_finder.h"
#include "modules/photo_finder/photo_finder.h"
#include "session/loaders/form_module.h"
#include "session/loaders/photo_finder_module.h"

int main(int argc, char** argv) {
  // Must come before QApplication is constructed, which picks its platform then; a non-empty value
  // already set wins, otherwise no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The finder is linked into the tests, not loaded beside them.
  zubrelt::UseLinkedPhotoFinder(&zubrelt::FindPhotos);
  zubrelt::UseLinkedHeadMeasurer(&zubrelt::MeasureHead);
  zubrelt::UseLinkedFormCodes({&zubrelt::EncodeCode, &zubrelt::DecodeCode, &zubrelt::ReadFormPage});
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
