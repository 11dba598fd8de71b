#include <map>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include "pass/pass_errors.h"
#include "pass/pass_settings.h"
#include "pass/sheet_pass.h"
#include "platform/error.h"
#include "session/loaders/photo_finder_module.h"
#include "session/photo_session.h"
#include "support/photo_sheet.h"
#include "support/program_folder.h"
#include "support/scripted_prompts.h"
#include "support/test_support.h"

// The pass against the window itself: with the same settings file, each
// photo the pass writes is byte for byte the file the window's Ctrl+N and a
// save write for the same student, whatever the lock, the slider and the
// [photo] rules.

namespace zubrelt::test {
namespace {

const sheets::Sheet& PhotoSheet() {
  static const sheets::Sheet sheet = FourPhotoSheet();
  return sheet;
}

std::vector<FoundPhoto> TruePhotos() {
  std::vector<FoundPhoto> photos;
  for (const sheets::TruePhoto& truth : PhotoSheet().truth) photos.push_back(FromTruth(truth));
  return photos;
}

// The sheet's photos in reading order are those of these students.
const char* const kSheetNumbers[] = {"1003", "1001", "1004", "1002"};

class PassAsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Valid());
    ASSERT_TRUE(QDir().mkpath(folder_.PhotoDir()));
    folder_.WriteSheet(PhotoSheet().image);
  }

  void WriteSettings(const QString& lockAndSlider, const QString& photo) const {
    folder_.WriteSettingsText(QStringLiteral("[student]\n1001 张三=\n1002 李四=\n1003 王五=\n"
                                             "1004 赵六=\n[xppath]\npathx=") +
                              folder_.PhotoDir() + QStringLiteral("\n[position]\nxhrightlenx=4\n") +
                              lockAndSlider + photo);
  }

  // Each photo taken with Ctrl+N and saved for its student, by number.
  std::map<std::string, QByteArray> SavedByWindow() {
    PhotoSession session(prompts_, folder_.ProgDirBytes());
    session.Start();
    EXPECT_FALSE(session.Refused());
    session.SetFoundPhotos(TruePhotos());
    std::map<std::string, QByteArray> saved;
    for (const char* number : kSheetNumbers) {
      session.TakeFoundPhoto(1);
      for (const QByteArray& entry : session.Settings().students) {
        if (entry.startsWith(number)) session.ChooseStudent(entry);
      }
      session.Save();
      saved[number] = ReadFileBytes(folder_.PhotoFile(number));
      QFile::remove(folder_.PhotoFile(number));
    }
    session.FinishSettingsWrites();
    EXPECT_TRUE(prompts_.shown.empty());
    return saved;
  }

  ProgramFolder folder_;
  ScriptedPrompts prompts_;
};

TEST_F(PassAsWindowTest, WritesTheBytesCtrlNAndASaveWrite) {
  const struct {
    const char* what;
    QString lockAndSlider;
    QString photo;
  } cases[] = {
      {"lock on, the office's size and resolution, slider at 35",
       QStringLiteral("[rotat]\nis3to4=1\n[compres]\ncomprerate=35\n"),
       QStringLiteral("[photo]\nwidth=358\nheight=441\ndpi=300\n")},
      {"lock off, no rules, a negative slider position",
       QStringLiteral("[rotat]\nis3to4=0\n[compres]\ncomprerate=-20\n"), QString()},
      {"the lock by default, at 3:4, the slider at its top", QString(),
       QStringLiteral("[photo]\ndpi=200\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSettings(c.lockAndSlider, c.photo);
    const std::map<std::string, QByteArray> window = SavedByWindow();

    PassTools tools = DiskTools();
    tools.findPhotos = [](const QImage&) { return TruePhotos(); };
    // The window measures heads with the finder the tests link; so does the pass.
    tools.measureHead = &MeasureHeadWithModule;
    tools.readLabels = [](const QImage&, const std::vector<FoundPhoto>&, const QString&) {
      std::vector<LabelRead> labels;
      for (const char* number : kSheetNumbers) {
        labels.push_back({LabelRead::State::Read, QString::fromLatin1(number), 90.0});
      }
      return labels;
    };
    const PassSettings settings = ReadPassSettings(folder_.SettingsPath().toStdString());
    const PassResult result =
        RunPass({{folder_.WorkFile("tempyy.bmp").toStdString()}, false}, settings, tools);
    EXPECT_EQ(result.status, PassStatus::AllWritten) << ErrorsOf(result);
    for (const char* number : kSheetNumbers) {
      SCOPED_TRACE(number);
      ASSERT_FALSE(window.at(number).isEmpty());
      EXPECT_EQ(ReadFileBytes(folder_.PhotoFile(number)), window.at(number));
      QFile::remove(folder_.PhotoFile(number));
    }
  }
}

TEST_F(PassAsWindowTest, ReadsTheSettingsAsAStartInStudentModeHoldsThem) {
  WriteSettings(QStringLiteral("[rotat]\nis3to4=1\n[compres]\ncomprerate=-135\n"),
                QStringLiteral("[photo]\nwidth=441\nheight=358\nminkb=50\nmaxkb=20\n"));
  const PassSettings settings = ReadPassSettings(folder_.SettingsPath().toStdString());
  EXPECT_EQ(settings.students.size(), 4);
  EXPECT_EQ(settings.numberLength, 4);
  EXPECT_EQ(settings.photoFolder, folder_.PhotoDir().toLocal8Bit());
  // A slider stored past its end stops at it: quality 0.
  EXPECT_EQ(settings.quality, 0);
  ASSERT_TRUE(settings.ratio);
  EXPECT_EQ(*settings.ratio, (LockRatio{358, 441}));
  ASSERT_TRUE(settings.rules.size);
  // A range whose least is above its greatest holds nothing.
  EXPECT_FALSE(settings.rules.HasRange());
}

TEST_F(PassAsWindowTest, ASettingsFileThatIsNotThereIsAnError) {
  const std::string missing = (folder_.ProgDir() + QStringLiteral("sysx/none.ini")).toStdString();
  EXPECT_THROW(ReadPassSettings(missing), Error);
  // A folder where the file should be.
  EXPECT_THROW(ReadPassSettings((folder_.ProgDir() + QStringLiteral("sysx")).toStdString()), Error);
  try {
    ReadPassSettings(missing);
  } catch (const Error& error) {
    EXPECT_TRUE(error.text().contains(QStringLiteral("none.ini"))) << error.text().toStdString();
  }
}

}  // namespace
}  // namespace zubrelt::test
