#include "session/found/upright_print.h"

#include <cmath>
#include <map>
#include <optional>
#include <string>

#include <QDir>
#include <QPainter>
#include <QTransform>

#include <gtest/gtest.h>

#include "head_print.h"
#include "imaging/cut_and_turn.h"
#include "session/found/placed_cut.h"
#include "session/loaders/photo_finder_module.h"
#include "support/photo_sheet.h"

// A print in a box of the class form, glued any way up, is taken the way up
// its face is seen; without a face seen, or with one seen more than one way,
// it stays as it lies.

namespace zubrelt {
namespace {

// A portrait print 200 x 300 centred at (500, 400), lying level.
FoundPhoto Portrait(double width = 200, double height = 300) {
  FoundPhoto print;
  print.Centre = {500, 400};
  print.Width = width;
  print.Height = height;
  const double l = 500 - width / 2, t = 400 - height / 2, r = 500 + width / 2, b = 400 + height / 2;
  print.Corners = {SheetPoint{l, t}, SheetPoint{r, t}, SheetPoint{r, b}, SheetPoint{l, b}};
  print.Box = {static_cast<std::int32_t>(l), static_cast<std::int32_t>(t),
               static_cast<std::int32_t>(r), static_cast<std::int32_t>(b)};
  return print;
}

TEST(UprightPrintTest, ATurnNamesTheCornersAfreshAndTurnsThePrintWithIt) {
  const FoundPhoto print = Portrait();
  const struct {
    int turns;
    std::size_t topLeftWas;
    double width, height, angle;
  } cases[] = {
      {0, 0, 200, 300, 0},   {1, 1, 300, 200, 90},   {2, 2, 200, 300, 180},
      {3, 3, 300, 200, -90}, {-1, 3, 300, 200, -90}, {6, 2, 200, 300, 180},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.turns);
    const FoundPhoto turned = PrintTurnedBy(print, c.turns);
    EXPECT_EQ(turned.Corners[0].X, print.Corners[c.topLeftWas].X);
    EXPECT_EQ(turned.Corners[0].Y, print.Corners[c.topLeftWas].Y);
    EXPECT_EQ(turned.Width, c.width);
    EXPECT_EQ(turned.Height, c.height);
    EXPECT_EQ(turned.AngleDegrees, c.angle);
    EXPECT_EQ(turned.Centre.X, print.Centre.X);
    EXPECT_EQ(turned.Box, print.Box);
  }
  // Round the clock back to where it started, and a slight turn kept.
  FoundPhoto askew = print;
  askew.AngleDegrees = 178;
  EXPECT_EQ(PrintTurnedBy(askew, 1).AngleDegrees, -92);
}

// A head finder that sees `faces` faces in the print turned by the key's
// quarter turns from the print as found, and none in any other way.
std::function<std::optional<HeadMeasure>(const FoundPhoto&)> SeesFacesAt(std::map<int, int> faces,
                                                                         int* asked = nullptr) {
  return [faces, asked](const FoundPhoto& print) -> std::optional<HeadMeasure> {
    if (asked) ++*asked;
    const int turns = static_cast<int>(std::lround(print.AngleDegrees / 90 + 4)) % 4;
    HeadMeasure head;
    const auto seen = faces.find(turns);
    head.Faces = seen == faces.end() ? 0 : seen->second;
    return head;
  };
}

TEST(UprightPrintTest, ThePrintIsTakenTheOneWayUpItsFaceIsSeen) {
  const struct {
    const char* what;
    FoundPhoto print;
    std::map<int, int> faces;
    int turns;
    int asked;
  } cases[] = {
      {"upright: nothing else is measured", Portrait(), {{0, 1}}, 0, 1},
      {"glued upside down", Portrait(), {{2, 1}}, 2, 2},
      {"a portrait print is never taken for a sideways one", Portrait(), {{1, 1}}, 0, 2},
      {"a landscape one glued sideways, its top to the right", Portrait(300, 200), {{3, 1}}, 3, 4},
      {"no face any way: the box's way up stands", Portrait(), {}, 0, 2},
      {"a face two ways: no way is chosen", Portrait(300, 200), {{1, 1}, {3, 1}}, 0, 4},
      {"several faces the one way: no way is chosen", Portrait(), {{2, 2}}, 0, 2},
      {"several faces upright are still upright", Portrait(), {{0, 2}, {2, 1}}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int asked = 0;
    const UprightPrint upright = UprightByFace(c.print, SeesFacesAt(c.faces, &asked));
    EXPECT_EQ(upright.quarterTurns, c.turns);
    EXPECT_EQ(upright.print.AngleDegrees, PrintTurnedBy(c.print, c.turns).AngleDegrees);
    EXPECT_EQ(upright.print.Corners[0].X, PrintTurnedBy(c.print, c.turns).Corners[0].X);
    ASSERT_TRUE(upright.head.has_value());
    EXPECT_EQ(upright.head->Faces, c.faces.count(c.turns) ? c.faces.at(c.turns) : 0);
    EXPECT_EQ(asked, c.asked);
  }
}

TEST(UprightPrintTest, ARealFaceGluedUpsideDownIsTurnedUpright) {
  const QImage astronaut(
      QDir(sheets::PhotographFolder()).filePath(QStringLiteral("astronaut.png")));
  if (astronaut.isNull()) GTEST_SKIP() << "no astronaut.png (scikit-image's photographs)";
  QImage print = heads::Backdrop(420, QColor(150, 200, 240));
  heads::DrawHead(print, astronaut, {16, 176, 102, 226}, 0.55 * 420,
                  QPointF(print.width() / 2.0, 0.12 * 420));
  // Glued upside down on a white page at (400, 300).
  QImage sheet(1200, 1000, QImage::Format_RGB888);
  sheet.fill(Qt::white);
  {
    QPainter painter(&sheet);
    painter.drawImage(400, 300, print.transformed(QTransform().rotate(180)));
  }
  FoundPhoto found;
  const double w = print.width(), h = print.height();
  found.Centre = {400 + w / 2, 300 + h / 2};
  found.Width = w;
  found.Height = h;
  found.Corners = {SheetPoint{400, 300}, SheetPoint{400 + w, 300}, SheetPoint{400 + w, 300 + h},
                   SheetPoint{400, 300 + h}};
  found.Box = {400, 300, static_cast<std::int32_t>(400 + w), static_cast<std::int32_t>(300 + h)};
  const auto measure = [&sheet](const FoundPhoto& turned) {
    return MeasureHeadOfPrint(turned, sheet, &MeasureHeadWithModule);
  };
  ASSERT_FALSE(measure(found)->OneFace()) << "the head finder sees faces upside down";
  const UprightPrint upright = UprightByFace(found, measure);
  EXPECT_EQ(upright.quarterTurns, 2);
  ASSERT_TRUE(upright.head.has_value());
  EXPECT_TRUE(upright.head->OneFace());
  // The cut of the turned print is the print the right way up: its top
  // rows are the backdrop above the head, its bottom the shoulders.
  const QImage cut = CutTurnedRect(sheet, PrintFrame(upright.print, sheet.size()));
  EXPECT_LT(std::abs(qRed(cut.pixel(cut.width() / 2, 5)) - 150), 30);
}

}  // namespace
}  // namespace zubrelt
