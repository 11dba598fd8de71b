#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTest>

#include "session/preview/sheet_prefetch.h"
#include "settings/profile_writer.h"
#include "support/folder_holder.h"
#include "ui/quality_slider.h"
#include "ui/window_fixture.h"

// Nothing crosses Qt's event loop and nothing holds it up: whatever the
// clerk presses while the session meets an error, the error is told in its
// box, once, and the window goes on answering; another copy of the tool
// holding the settings folder never freezes the window.

namespace zubrelt::test {
namespace {

// Runs `press` at the moment the window is about to hear from the sheet's
// decoding (the first call queued to it while the sheet is not complete):
// the decoding has ended by then, the window does not know yet.
class BeforeTheWindowHears : public QObject {
 public:
  BeforeTheWindowHears(CropWindow& window, std::function<void()> press)
      : QObject(&window), window_(window), press_(std::move(press)) {
    window.installEventFilter(this);
  }
  bool Pressed() const { return pressed_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::MetaCall && !pressed_ &&
        !window_.Session().SheetComplete()) {
      pressed_ = true;
      press_();
    }
    return false;
  }

 private:
  CropWindow& window_;
  std::function<void()> press_;
  bool pressed_ = false;
};

class EventLoopGuardTest : public WindowFixture {
 protected:
  // Student mode in fit view on sheet_, cut at (120, 200)-(420, 600): a start that shows its
  // first frame from the sheet file's rows and writes the sheet's pixels
  // after it.
  std::unique_ptr<WindowUnderTest> StartFromRows() {
    WriteSheet(sheet_);
    WriteSettingsText(
        QStringLiteral("[student]\n0001 张三=\n[position]\nmex1=120\nmey1=200\nmex2=420\n"
                       "mey2=600\n[rotat]\niscut=0\n"));
    auto window = std::make_unique<WindowUnderTest>(prompts_, folder_.ProgDirBytes());
    window->Session().UsePrefetch(std::make_unique<SheetPrefetch>(folder_.ProgDirBytes()));
    window->Start();
    EXPECT_TRUE(prompts_.shown.empty());
    EXPECT_FALSE(window->Session().SheetComplete());
    return window;
  }

  // The records application writing the next sheet already: the file is cut
  // short after the headers and rows start-up read.
  void CutTheSheetFileShort() { ASSERT_TRUE(QFile::resize(WorkFile("tempyy.bmp"), 1000)); }

  // F1 on the window; the text of an exception that came out of it, if any.
  std::string PressHelp(CropWindow& window) {
    try {
      QTest::keyClick(window.qualitySlider, Qt::Key_F1);
    } catch (const std::exception& error) {
      return error.what();
    }
    return std::string();
  }

  const QImage sheet_ = MakeTestPicture(700, 900, 24);
};

// F1 changes nothing of the session but shows the fast path, whose readout
// asks for the head in the cut: the decoding's failure is the window's to
// tell, whether F1 comes before the window has heard of it or after.
TEST_F(EventLoopGuardTest, F1DuringAFailedDecodeOfTheSheetShowsTheErrorOnceAndTheWindowGoesOn) {
  const struct {
    const char* name;
    bool beforeTheWindowHears;
  } cases[] = {
      {.name = "F1 before the window hears of the failure", .beforeTheWindowHears = true},
      {.name = "F1 after the window told it", .beforeTheWindowHears = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prompts_.shown.clear();
    auto window = StartFromRows();
    CutTheSheetFileShort();
    std::string escaped;
    std::unique_ptr<BeforeTheWindowHears> early;
    if (c.beforeTheWindowHears) {
      early =
          std::make_unique<BeforeTheWindowHears>(*window, [&] { escaped = PressHelp(*window); });
    }
    ShowAndActivate(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Session().SheetComplete(); }, 5000));
    QApplication::processEvents();
    if (early) {
      EXPECT_TRUE(early->Pressed());
    } else {
      EXPECT_EQ(prompts_.Count(QStringLiteral("error")), 1);
      escaped = PressHelp(*window);
    }
    EXPECT_EQ(escaped, "") << "an exception came out of the key press";
    QApplication::processEvents();
    EXPECT_EQ(prompts_.Count(QStringLiteral("error")), 1);
    EXPECT_EQ(prompts_.Count(QStringLiteral("information")), 1);
    for (const auto& shown : prompts_.shown) {
      if (shown.kind == QStringLiteral("error")) {
        EXPECT_EQ(shown.text, QStringLiteral("读流发生错误."));
      }
    }

    // The window still answers: a step of the cut moves it, and a step of
    // the slider previews the white sheet the failed decoding left; nothing
    // more is told.
    QTest::keyClick(window->qualitySlider, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(window->Session().CutOnSheet().rect, (PixelRect{121, 200, 421, 600}));
    QTest::keyClick(window->qualitySlider, Qt::Key_Down);
    QApplication::processEvents();
    QImage white(sheet_.size(), QImage::Format_RGB888);
    white.fill(Qt::white);
    EXPECT_EQ(PreviewBytes(), CjpegOracle(ExpectedCut(white, 121, 200, 421, 600), 99));
    EXPECT_EQ(prompts_.Count(QStringLiteral("error")), 1);
    EXPECT_TRUE(window->isVisible());
  }
}

// The window's edits wait for the folder on the writer's thread, never on
// the event loop: the clerk goes on working, is told once that the settings
// are not saved yet, and finds them all saved once the other copy lets go.
TEST_F(EventLoopGuardTest, AnotherCopyHoldingTheSettingsFolderNeverFreezesTheWindow) {
  WriteSheet(sheet_);
  WriteSettingsText(
      QStringLiteral("[student]\n0001 张三=\n[position]\nmex1=20\nmey1=30\nmex2=170\n"
                     "mey2=230\n[rotat]\niscut=1\n"));
  auto window = StartWithoutBox();
  ShowAndActivate(*window);
  ProfileWriter::WaitForAll();
  const QByteArray before = SettingsBytes();
  FolderHolder other(ProgDir() + QStringLiteral("sysx"));
  ASSERT_TRUE(other.Holding());

  QTest::keyClick(window->qualitySlider, Qt::Key_Right, Qt::ControlModifier);
  // Had the window waited for the folder, the other copy would be gone.
  EXPECT_TRUE(other.Holding());
  EXPECT_EQ(window->Session().CutOnSheet().rect, (PixelRect{21, 30, 171, 230}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return prompts_.Count(QStringLiteral("error")) == 1; }, 30000));
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text,
            QStringLiteral("设置文件 %1 正被另一个程序占用，改动暂未存盘，等它放开后再存.")
                .arg(SettingsPath()));
  QTest::keyClick(window->qualitySlider, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(window->Session().CutOnSheet().rect, (PixelRect{22, 30, 172, 230}));
  EXPECT_EQ(SettingsBytes(), before);

  other.LetGo();
  window->close();
  EXPECT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(SettingInt("position", "mex1", -1), 22);
  EXPECT_EQ(SettingInt("position", "mex2", -1), 172);
  EXPECT_EQ(EntriesOf(ProgDir() + QStringLiteral("sysx")),
            QStringList{QStringLiteral("xjpara.ini")});
}

}  // namespace
}  // namespace zubrelt::test
