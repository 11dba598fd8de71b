#include "session/loaders/photo_finder_module.h"

#include <gtest/gtest.h>

#include <QImage>

#include "modules/photo_finder/photo_finder.h"
#include "platform/error.h"

namespace zubrelt {
namespace {

// The program loads the finder from beside its real path; the test program
// has none beside it, so it is told which module it could not load.
TEST(PhotoFinderModule, AMissingModuleIsAnErrorNamingIt) {
  UseLinkedPhotoFinder(nullptr);
  QImage sheet(64, 64, QImage::Format_RGB888);
  sheet.fill(Qt::white);
  try {
    FindPhotosWithModule(sheet);
    ADD_FAILURE() << "no error without the module";
  } catch (const Error& error) {
    EXPECT_TRUE(error.text().contains(QStringLiteral("zubrelt_photo_finder.so"))) << error.what();
  }
  UseLinkedPhotoFinder(&FindPhotos);
}

}  // namespace
}  // namespace zubrelt
