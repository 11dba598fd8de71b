/*
 * Drives Ctrl+P in a real window and checks the prompts, the file, the opened URLs and the notice
 * that follow. The fixture pins the form's date through the environment, starts the window on
 * three students and swaps the desktop's opener for one that records each URL. Tests queue the
 * save paths and confirm answers before the key press, since the boxes are answered from those
 * lists. The expected bytes come from running the separate pass program on the same settings file.
 */
#include <memory>
#include <vector>

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "ui/crop_window.h"
#include "ui/quality_slider.h"
#include "ui/window_fixture.h"

// Ctrl+P in the window: the class form written where the save box says,
// byte for byte what zubrelt-pass --form writes, then offered to the
// desktop's viewer; in conversion mode a notice and nothing else.

namespace zubrelt::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The day both writers date the form with.
constexpr char kEpoch[] = "1800000000";  // 2027-01-15

class ClassFormWindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    kept_ = qgetenv("SOURCE_DATE_EPOCH");
    // Set before any window or child process starts; the pass inherits this environment, so both
    // writers see the same date.
    qputenv("SOURCE_DATE_EPOCH", kEpoch);
  }
  void TearDown() override {
    // An unset variable and one set to nothing both read as empty here, so either ends up unset.
    if (kept_.isEmpty()) {
      qunsetenv("SOURCE_DATE_EPOCH");
    } else {
      qputenv("SOURCE_DATE_EPOCH", kept_);
    }
  }

  std::unique_ptr<WindowUnderTest> OpenStudents() {
    QDir().mkpath(PhotoDir());
    auto window = StartStudentMode(
        MakeTestPicture(320, 240, 4),
        QStringLiteral("[student]\n1003 王五=\n1001 张三=\n1002 李四=\n[xppath]\npathx=") +
            PhotoDir() + QStringLiteral("\n[position]\nxhrightlenx=4\n"));
    ShowAndActivate(*window);
    // The opener holds this fixture, so the window must not outlive it; each test keeps its window
    // in a local variable.
    window->SetUrlOpener([this](const QUrl& url) {
      opened_.push_back(url);
      return openWorks_;
    });
    return window;
  }

  static void PressCtrlP(CropWindow& window) {
    QTest::keyClick(window.qualitySlider, Qt::Key_P, Qt::ControlModifier);
  }

  QString Target() const { return WorkDir() + QStringLiteral("form.pdf"); }

  // What the windowless pass writes from the same settings file.
  QByteArray PassForm() const {
    // A different name from Target(), so the pass cannot overwrite the window's form before the
    // two are compared.
    const QString out = WorkDir() + QStringLiteral("pass.pdf");
    QProcess pass;
    pass.start(QStringLiteral(ZUBRELT_PASS),
               {QStringLiteral("--settings"), SettingsPath(), QStringLiteral("--form"), out});
    EXPECT_TRUE(pass.waitForFinished(60000));
    EXPECT_EQ(pass.exitCode(), 0) << pass.readAllStandardError().toStdString();
    return ReadFileBytes(out);
  }

  QByteArray kept_;
  std::vector<QUrl> opened_;
  // Read at each call of the opener, so a test may change it while the window is open.
  bool openWorks_ = true;
};

TEST_F(ClassFormWindowTest, CtrlPWritesThePassesFormWhereTheClerkSaysAndOpensIt) {
  auto window = OpenStudents();
  const QByteArray settingsBefore = SettingsBytes();
  prompts_.savePaths = {Target()};
  prompts_.confirmAnswers = {Answer::Yes};
  PressCtrlP(*window);
  // Stops the test here if a box is missing, as the lines below index both entries.
  ASSERT_EQ(prompts_.shown.size(), 2u);
  EXPECT_EQ(prompts_.shown[0].kind, QStringLiteral("save"));
  EXPECT_EQ(prompts_.shown[0].text, PhotoDir() + U("相片表格-2027-01-15.pdf"));
  EXPECT_EQ(prompts_.shown[1].kind, QStringLiteral("confirm"));
  const QByteArray form = ReadFileBytes(Target());
  EXPECT_TRUE(form.startsWith("%PDF-"));
  EXPECT_EQ(form, PassForm());
  EXPECT_EQ(opened_, std::vector<QUrl>{QUrl::fromLocalFile(Target())});
  ASSERT_NE(window->noticeLabel, nullptr);
  EXPECT_TRUE(window->noticeLabel->isVisible());
  EXPECT_EQ(window->noticeLabel->text(), U("相片表格已写入 %1：3 名学生，1 页。").arg(Target()));
  // The settings and the photo folder stay as they were.
  EXPECT_EQ(SettingsBytes(), settingsBefore);
  EXPECT_TRUE(EntriesOf(PhotoDir()).isEmpty());
}

TEST_F(ClassFormWindowTest, ANoOpensNothingAndAViewerThatFailsIsTold) {
  auto window = OpenStudents();
  // One path and one answer for each of the two presses.
  prompts_.savePaths = {Target(), Target()};
  prompts_.confirmAnswers = {Answer::No, Answer::Yes};
  PressCtrlP(*window);
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(QFile::exists(Target()));
  openWorks_ = false;
  PressCtrlP(*window);
  // The opener records the URL before it reports failure, so the one entry is the second press's
  // failed attempt.
  ASSERT_EQ(opened_.size(), 1u);
  ASSERT_EQ(prompts_.Count(QStringLiteral("information")), 1);
  EXPECT_EQ(prompts_.shown.back().text, U("没有能打开 %1 的程序。").arg(Target()));
}

TEST_F(ClassFormWindowTest, ACancelledSaveBoxWritesNothing) {
  auto window = OpenStudents();
  // No save path is queued, which stands for the clerk cancelling the box.
  PressCtrlP(*window);
  EXPECT_EQ(prompts_.Count(QStringLiteral("save")), 1);
  EXPECT_EQ(prompts_.Count(QStringLiteral("confirm")), 0);
  EXPECT_TRUE(opened_.empty());
  EXPECT_FALSE(QFile::exists(Target()));
  EXPECT_TRUE(EntriesOf(PhotoDir()).isEmpty());
}

TEST_F(ClassFormWindowTest, InConversionModeCtrlPSaysTheFormIsForStudentPhotos) {
  auto window =
      StartConversionMode(QStringLiteral("a.bmp"), MakeBmp24(MakeTestPicture(120, 90, 2)));
  ShowAndActivate(*window);
  // Queued although no box is expected: if one did appear, it would have a path to write to and
  // the last check could catch the file.
  prompts_.savePaths = {Target()};
  PressCtrlP(*window);
  EXPECT_TRUE(prompts_.shown.empty());
  ASSERT_NE(window->noticeLabel, nullptr);
  EXPECT_EQ(window->noticeLabel->text(), U("相片表格只用于学生相片。"));
  EXPECT_FALSE(QFile::exists(Target()));
}

}  // namespace
}  // namespace zubrelt::test
