#include <cerrno>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QPushButton>

#include "platform/files.h"
#include "session/launch.h"
#include "session/launch_token.h"
#include "ui/window_fixture.h"

// Start-up and shut-down, over and over, along every way a start can go. What
// a window takes (widgets, descriptors, memory) it gives back when it is
// destroyed. scripts/leakcheck runs these under the leak sanitizer.

namespace zubrelt::test {
namespace {

class WindowLifecycleTest;

struct StartCase {
  const char* name;
  // Prepares the folders; returns the launch token to use.
  std::function<QByteArray(WindowLifecycleTest&)> prepare;
  bool refused;
  int boxes;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class WindowLifecycleTest : public WindowFixture, public ::testing::WithParamInterface<StartCase> {
 public:
  using WindowFixture::SettingsPath;
  using WindowFixture::WorkDir;
  using WindowFixture::WriteSettingsText;
  using WindowFixture::WriteSheet;
  QByteArray Token() const { return QByteArray(kLaunchToken); }

 protected:
  void TearDown() override {
    SetWriteFaultInjector(nullptr);
    WindowFixture::TearDown();
  }

  // One whole life of the window, as main() gives it: built, shown unless
  // refused, used a little, closed and destroyed.
  void OneLife(const StartCase& c) {
    prompts_.shown.clear();
    const QByteArray token = c.prepare(*this);
    if (!LaunchAccepted(token)) {
      // main() ends here, before any window or file is touched.
      EXPECT_TRUE(c.refused);
      EXPECT_EQ(c.boxes, 0);
      return;
    }
    auto form = Start();
    EXPECT_EQ(form->Session().Refused(), c.refused);
    EXPECT_EQ(static_cast<int>(prompts_.shown.size()), c.boxes);
    QPointer<QWidget> child = form->saveButton;
    if (!form->Session().Refused()) {
      ShowAndActivate(*form);
      form->turnButton->click();
      QApplication::processEvents();
      form->quitButton->click();
      EXPECT_TRUE(form->Closed());
    }
    form.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_TRUE(child.isNull());
  }
};

const StartCase kStarts[] = {
    {"student_mode",
     [](WindowLifecycleTest& t) {
       t.WriteSheet(MakeTestPicture(300, 400, 4));
       t.WriteSettingsText(
           QStringLiteral("[student]\n1001 Wang=\n[compres]\ncomprerate=40\n"
                          "[rotat]\nrotatenum=1\n"));
       return t.Token();
     },
     false, 0},
    {"conversion_of_a_jpeg",
     [](WindowLifecycleTest& t) {
       WriteFileBytes(t.WorkDir() + QStringLiteral("pic.jpg"),
                      CjpegOracle(MakeTestPicture(120, 160, 6), 80));
       t.WriteSettingsText(
           QStringLiteral("[xppath]\npathy=%1\nnamex=pic.jpg\nisonefile=1\n").arg(t.WorkDir()));
       return t.Token();
     },
     false, 0},
    {"wrong_token",
     [](WindowLifecycleTest& t) {
       t.WriteSheet(MakeTestPicture(30, 40));
       return t.Token().toUpper();
     },
     true, 0},
    {"no_sheet",
     [](WindowLifecycleTest& t) {
       QFile::remove(t.WorkDir() + QStringLiteral("tempyy.bmp"));
       return t.Token();
     },
     true, 0},
    {"source_of_unknown_kind",
     [](WindowLifecycleTest& t) {
       WriteFileBytes(t.WorkDir() + QStringLiteral("pic.png"), QByteArray("png"));
       t.WriteSettingsText(
           QStringLiteral("[xppath]\npathy=%1\nnamex=pic.png\nisonefile=1\n").arg(t.WorkDir()));
       return t.Token();
     },
     true, 1},
    {"damaged_sheet",
     [](WindowLifecycleTest& t) {
       WriteFileBytes(t.WorkDir() + QStringLiteral("tempyy.bmp"), QByteArray("BM broken"));
       return t.Token();
     },
     false, 1},
    {"settings_cannot_be_written",
     [](WindowLifecycleTest& t) {
       t.WriteSheet(MakeTestPicture(100, 120));
       SetWriteFaultInjector([](WriteStage, const std::string& path) {
         return path.ends_with("xjpara.ini") ? ENOSPC : 0;
       });
       return t.Token();
     },
     false, 1},
};

TEST_P(WindowLifecycleTest, RepeatedLivesGiveBackWidgetsAndDescriptors) {
  const StartCase& c = GetParam();
  // The leak sanitizer cannot see a forgotten window: the toolkit's timer and
  // widget registries keep pointers into it. Count the widgets instead.
  const int widgetsBefore = static_cast<int>(QApplication::allWidgets().size());
  // The first life may set up what the toolkit keeps for the whole process
  // (fonts, the platform's own descriptors).
  OneLife(c);
  const int fdsAfterFirst = OpenDescriptors();
  for (int life = 2; life <= 4; ++life) {
    SCOPED_TRACE(life);
    OneLife(c);
  }
  EXPECT_EQ(OpenDescriptors(), fdsAfterFirst);
  EXPECT_EQ(static_cast<int>(QApplication::allWidgets().size()), widgetsBefore);
}

INSTANTIATE_TEST_SUITE_P(Starts, WindowLifecycleTest, ::testing::ValuesIn(kStarts),
                         [](const ::testing::TestParamInfo<StartCase>& tested) {
                           return std::string(tested.param.name);
                         });

}  // namespace
}  // namespace zubrelt::test
