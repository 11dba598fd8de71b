#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "ui/scroll_stepper.h"

namespace zubrelt::test {
namespace {

struct ScrollCase {
  const char* name;
  QAbstractSlider::SliderAction action;
  int start;
  int steps;
};

class ScrollStepperTest : public ::testing::TestWithParam<ScrollCase> {};

// A page click moves by p = v * 9 / 10 and an arrow by p / 10, in equal steps
// (12 for a page, 4 for an arrow) plus one for the remainder, never at once.
TEST_P(ScrollStepperTest, ScrollsByTheRuleInEqualSteps) {
  const ScrollCase& c = GetParam();
  QScrollArea area;
  area.resize(372, 465);
  auto* content = new QWidget;
  content->resize(2480, 3508);
  area.setWidget(content);
  area.show();
  QScrollBar* bar = area.verticalScrollBar();
  new ScrollStepper(bar);
  bar->setValue(c.start);
  const int v = bar->pageStep();
  ASSERT_GT(v, 0);
  const int p = v * 9 / 10;
  const bool page = c.action == QAbstractSlider::SliderPageStepAdd ||
                    c.action == QAbstractSlider::SliderPageStepSub;
  const bool down = c.action == QAbstractSlider::SliderPageStepAdd ||
                    c.action == QAbstractSlider::SliderSingleStepAdd;
  const int distance = page ? p : p / 10;
  const int target = std::clamp(c.start + (down ? distance : -distance), 0, bar->maximum());

  QSignalSpy moves(bar, &QAbstractSlider::valueChanged);
  bar->triggerAction(c.action);
  // Nothing moves until the first step's timer.
  EXPECT_EQ(bar->value(), c.start);
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() == target; }, 2000));
  QTest::qWait(60);
  EXPECT_EQ(bar->value(), target);

  // Every step but the last is the same size; the last carries the remainder.
  std::vector<int> values{c.start};
  for (const auto& args : moves) values.push_back(args.at(0).toInt());
  ASSERT_GE(values.size(), 2u);
  EXPECT_LE(static_cast<int>(values.size()) - 1, c.steps + 1);
  const int step = (down ? 1 : -1) * (distance / c.steps);
  for (size_t i = 1; i + 1 < values.size(); ++i) EXPECT_EQ(values[i] - values[i - 1], step) << i;
}

const ScrollCase kScrolls[] = {
    {.name = "page_down", .action = QAbstractSlider::SliderPageStepAdd, .start = 0, .steps = 12},
    {.name = "page_up", .action = QAbstractSlider::SliderPageStepSub, .start = 1500, .steps = 12},
    {.name = "arrow_down",
     .action = QAbstractSlider::SliderSingleStepAdd,
     .start = 100,
     .steps = 4},
    {.name = "arrow_up", .action = QAbstractSlider::SliderSingleStepSub, .start = 100, .steps = 4},
    {.name = "page_up_near_the_top",
     .action = QAbstractSlider::SliderPageStepSub,
     .start = 50,
     .steps = 12},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScrollStepperTest, ::testing::ValuesIn(kScrolls),
                         [](const ::testing::TestParamInfo<ScrollCase>& tested) {
                           return std::string(tested.param.name);
                         });

}  // namespace
}  // namespace zubrelt::test
