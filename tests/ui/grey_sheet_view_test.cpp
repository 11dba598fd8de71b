#include <optional>
#include <string>

#include <QImage>
#include <QSize>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "ui/sheet_view.h"

// A grey sheet is shown grey: both views, with the frame and the outline over
// them, look pixel for pixel as the same sheet widened to colour.

namespace zubrelt::test {
namespace {

TEST(GreySheetView, ShowsWhatTheWidenedSheetShows) {
  const QImage grey = MakeGreyPicture(410, 290, 7);
  const struct {
    const char* name;
    bool actual;
    std::optional<SelectionFrame> frame;
    std::optional<PixelRect> outline;
  } cases[] = {
      {"actual size", true, std::nullopt, std::nullopt},
      {"actual size, frame", true, SelectionFrame{30, 40, 200, 150, 1}, PixelRect{5, 6, 90, 80}},
      {"actual size, frame off the sheet", true, SelectionFrame{-20, 250, 400, 300, 1},
       std::nullopt},
      {"fitted", false, std::nullopt, PixelRect{100, 100, 300, 250}},
      {"fitted, wide frame", false, SelectionFrame{30, 40, 200, 150, 3}, std::nullopt},
      {"fitted, frame at the edges", false, SelectionFrame{0, 0, 409, 289, 3},
       PixelRect{0, 0, 410, 290}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SheetView greyView, colourView;
    greyView.SetPicture(grey);
    colourView.SetPicture(WidenGrey(grey));
    for (SheetView* view : {&greyView, &colourView}) {
      view->SetActualSize(c.actual, QSize(170, 130));
      view->SetFrame(c.frame);
      view->SetOutline(c.outline);
    }
    // The sheet is kept as it came, a third of a colour sheet's memory.
    EXPECT_EQ(greyView.Picture().format(), QImage::Format_Grayscale8);
    EXPECT_EQ(greyView.Picture().constBits(), grey.constBits());
    ASSERT_EQ(greyView.size(), colourView.size());
    const QRect all = greyView.rect();
    const QImage rendered = greyView.Rendered(all);
    ASSERT_FALSE(rendered.isNull());
    EXPECT_EQ(rendered, colourView.Rendered(all));
    EXPECT_EQ(greyView.Rendered(QRect(25, 35, 60, 20)), colourView.Rendered(QRect(25, 35, 60, 20)));
    // What is painted, outline and unframed parts included.
    EXPECT_EQ(greyView.grab().toImage(), colourView.grab().toImage());
  }
}

}  // namespace
}  // namespace zubrelt::test
