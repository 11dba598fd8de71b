#include <cerrno>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include "platform/files.h"
#include "session/prompts.h"
#include "settings/profile_writer.h"
#include "ui/photo_view.h"
#include "ui/quality_slider.h"
#include "ui/window_fixture.h"

// Every file the tool must not lose, on a disk that fails in each way a real
// one does. The old file stays whole, the user reads the right error, and the
// very next operation works once the disk is healthy again.

namespace zubrelt::test {
namespace {

enum class Target { kSettings, kPhoto, kConverted, kPreview };
enum class Trigger { kSliderStep, kViewButton, kLockButton, kSelection, kSave };
enum class Fault { kFolderMissing, kTargetIsFolder, kNameTooLong, kNoSpace, kFailsBeforeRename };

struct DiskCase {
  const char* name;
  Target target;
  Trigger trigger;
  Fault fault;
};

// Combinations that cannot happen are left out of the table: the settings
// path is at most 80 bytes of program folder plus a fixed name, so none of its
// parts can be too long; a converted picture lies beside its source, which
// must exist for the save to take that branch, so neither its folder can be
// missing nor its name (as long as the source's) too long; the preview is the
// fixed name "tempyy.jpg".
const DiskCase kCases[] = {
    {"settings_slider_folder_missing", Target::kSettings, Trigger::kSliderStep,
     Fault::kFolderMissing},
    {"settings_slider_target_is_folder", Target::kSettings, Trigger::kSliderStep,
     Fault::kTargetIsFolder},
    {"settings_slider_no_space", Target::kSettings, Trigger::kSliderStep, Fault::kNoSpace},
    {"settings_slider_fails_before_rename", Target::kSettings, Trigger::kSliderStep,
     Fault::kFailsBeforeRename},
    {"settings_view_folder_missing", Target::kSettings, Trigger::kViewButton,
     Fault::kFolderMissing},
    {"settings_view_target_is_folder", Target::kSettings, Trigger::kViewButton,
     Fault::kTargetIsFolder},
    {"settings_view_no_space", Target::kSettings, Trigger::kViewButton, Fault::kNoSpace},
    {"settings_view_fails_before_rename", Target::kSettings, Trigger::kViewButton,
     Fault::kFailsBeforeRename},
    {"settings_lock_folder_missing", Target::kSettings, Trigger::kLockButton,
     Fault::kFolderMissing},
    {"settings_lock_target_is_folder", Target::kSettings, Trigger::kLockButton,
     Fault::kTargetIsFolder},
    {"settings_lock_no_space", Target::kSettings, Trigger::kLockButton, Fault::kNoSpace},
    {"settings_lock_fails_before_rename", Target::kSettings, Trigger::kLockButton,
     Fault::kFailsBeforeRename},
    {"settings_selection_folder_missing", Target::kSettings, Trigger::kSelection,
     Fault::kFolderMissing},
    {"settings_selection_target_is_folder", Target::kSettings, Trigger::kSelection,
     Fault::kTargetIsFolder},
    {"settings_selection_no_space", Target::kSettings, Trigger::kSelection, Fault::kNoSpace},
    {"settings_selection_fails_before_rename", Target::kSettings, Trigger::kSelection,
     Fault::kFailsBeforeRename},
    {"photo_folder_missing", Target::kPhoto, Trigger::kSave, Fault::kFolderMissing},
    {"photo_target_is_folder", Target::kPhoto, Trigger::kSave, Fault::kTargetIsFolder},
    {"photo_name_too_long", Target::kPhoto, Trigger::kSave, Fault::kNameTooLong},
    {"photo_no_space", Target::kPhoto, Trigger::kSave, Fault::kNoSpace},
    {"photo_fails_before_rename", Target::kPhoto, Trigger::kSave, Fault::kFailsBeforeRename},
    {"converted_target_is_folder", Target::kConverted, Trigger::kSave, Fault::kTargetIsFolder},
    {"converted_no_space", Target::kConverted, Trigger::kSave, Fault::kNoSpace},
    {"converted_fails_before_rename", Target::kConverted, Trigger::kSave,
     Fault::kFailsBeforeRename},
    {"preview_folder_missing", Target::kPreview, Trigger::kSliderStep, Fault::kFolderMissing},
    {"preview_target_is_folder", Target::kPreview, Trigger::kSliderStep, Fault::kTargetIsFolder},
    {"preview_no_space", Target::kPreview, Trigger::kSliderStep, Fault::kNoSpace},
    {"preview_fails_before_rename", Target::kPreview, Trigger::kSliderStep,
     Fault::kFailsBeforeRename},
};

// The settings file's next version is written in the handler's hands, but
// flushed and renamed into place on the writer's thread: a failure there is
// told after the handler went on, and the edit goes in with the next write.
bool FailsLate(const DiskCase& c) {
  return c.target == Target::kSettings && c.fault == Fault::kFailsBeforeRename;
}

// The case's name where a test runner lists the parameter.
void PrintTo(const DiskCase& c, std::ostream* out) { *out << c.name; }

const QString kStudent = QStringLiteral("1001 Wang");

// Every entry of a folder, hidden ones included, so that a temporary file left
// behind by a failed replacement shows.
QByteArray HeldPreview(CropWindow& form) {
  return form.previewView->HasPicture() ? form.previewView->Picture()->Data() : QByteArray();
}

class FailingDiskTest : public WindowFixture, public ::testing::WithParamInterface<DiskCase> {
 protected:
  void TearDown() override {
    SetWriteFaultInjector(nullptr);
    WindowFixture::TearDown();
  }

  QString SysxDir() const { return ProgDir() + QStringLiteral("sysx/"); }

  // The photo folder as the settings give it: for a name too long, a prefix
  // that the student number is joined to, making one part of 258 bytes.
  QString PhotoPrefix(Fault fault) const {
    return fault == Fault::kNameTooLong ? PhotoDir() + QString(250, QLatin1Char('a')) : PhotoDir();
  }

  // The file the case is about, and the folder it lies in.
  QString TargetFile(const DiskCase& c) const {
    switch (c.target) {
      case Target::kSettings:
        return SettingsPath();
      case Target::kPhoto:
        return PhotoPrefix(c.fault) + QStringLiteral("1001.jpg");
      case Target::kConverted:
        return SourceDir() + QStringLiteral("pic.jpg");
      case Target::kPreview:
        return WorkFile("tempyy.jpg");
    }
    return {};
  }
  QString Folder(const DiskCase& c) const {
    switch (c.target) {
      case Target::kSettings:
        return SysxDir();
      case Target::kPhoto:
        return PhotoDir();
      case Target::kConverted:
        return SourceDir();
      case Target::kPreview:
        return WorkDir();
    }
    return {};
  }
  // Where the old file is kept while a folder stands in its place.
  QString KeptAside(const DiskCase& c) const { return Folder(c) + QStringLiteral("../kept-aside"); }

  QString ExpectedError(const DiskCase& c) const {
    switch (c.target) {
      case Target::kSettings:
        return QStringLiteral("写 %1 失败.").arg(SettingsPath());
      case Target::kPreview:
        return QStringLiteral("不能创建文件 tempyy.jpg.");
      case Target::kPhoto:
      case Target::kConverted:
        return QStringLiteral("不能创建文件 %1.").arg(TargetFile(c));
    }
    return {};
  }

  std::unique_ptr<CropWindow> StartFor(const DiskCase& c) {
    if (c.target == Target::kConverted) {
      // A JPEG source is itself the file that the save replaces; a bitmap
      // source lets a folder take the target's name.
      const bool bitmap = c.fault == Fault::kTargetIsFolder;
      const QString name = bitmap ? QStringLiteral("pic.bmp") : QStringLiteral("pic.jpg");
      const QImage picture = MakeTestPicture(160, 200, 5);
      folder_.WriteConversionSource(SourceDir(), name,
                                    bitmap ? MakeBmp24(picture) : CjpegOracle(picture, 85),
                                    QStringLiteral("[compres]\ncomprerate=20\n"));
    } else {
      WriteSheet(MakeTestPicture(240, 320, 3));
      EXPECT_TRUE(QDir().mkpath(PhotoDir()));
      if (c.target == Target::kPhoto && c.fault != Fault::kNameTooLong) {
        WriteFileBytes(TargetFile(c), CjpegOracle(MakeTestPicture(60, 80, 99), 70));
      }
      WriteSettingsText(QStringLiteral("[xppath]\npathx=%1\n[position]\nxhrightlenx=4\n"
                                       "[student]\n%2=\n[compres]\ncomprerate=20\n")
                            .arg(PhotoPrefix(c.fault), kStudent));
    }
    auto form = Start();
    EXPECT_FALSE(form->Session().Refused());
    EXPECT_TRUE(prompts_.shown.empty()) << prompts_.shown.front().text.toStdString();
    EXPECT_TRUE(form->previewView->HasPicture());
    if (c.target == Target::kPhoto) {
      const int index = form->studentList->findText(kStudent);
      EXPECT_GE(index, 0);
      form->studentList->setCurrentIndex(index);
      emit form->studentList->activated(index);
    }
    return form;
  }

  void Arm(const DiskCase& c) {
    // What the tool wrote before is in place before the disk turns bad.
    ProfileWriter::WaitForAll();
    const QString target = TargetFile(c);
    switch (c.fault) {
      case Fault::kFolderMissing:
        if (c.target == Target::kPreview) {
          // The working directory itself is gone from under the process.
          const QString gone = WorkDir() + QStringLiteral("gone");
          ASSERT_TRUE(QDir().mkpath(gone));
          ASSERT_TRUE(QDir::setCurrent(gone));
          ASSERT_TRUE(QDir().rmdir(gone));
        } else {
          ASSERT_TRUE(QDir().rename(Folder(c), Folder(c).chopped(1) + QStringLiteral(".away")));
        }
        break;
      case Fault::kTargetIsFolder:
        if (QFileInfo::exists(target)) {
          ASSERT_TRUE(QFile::rename(target, KeptAside(c)));
        }
        ASSERT_TRUE(QDir().mkdir(target));
        break;
      case Fault::kNameTooLong:
        break;  // made so by the settings
      case Fault::kNoSpace:
      case Fault::kFailsBeforeRename: {
        const WriteStage failing =
            c.fault == Fault::kNoSpace ? WriteStage::Write : WriteStage::Rename;
        const int error = c.fault == Fault::kNoSpace ? ENOSPC : EIO;
        const std::string path =
            c.target == Target::kPreview ? std::string("tempyy.jpg") : target.toStdString();
        SetWriteFaultInjector([=](WriteStage stage, const std::string& at) {
          return stage == failing && at == path ? error : 0;
        });
        break;
      }
    }
  }

  void Disarm(const DiskCase& c) {
    const QString target = TargetFile(c);
    switch (c.fault) {
      case Fault::kFolderMissing:
        if (c.target == Target::kPreview) {
          ASSERT_TRUE(QDir::setCurrent(WorkDir()));
        } else {
          // Nothing may have made the folder again meanwhile.
          ASSERT_FALSE(QFileInfo::exists(Folder(c)));
          ASSERT_TRUE(QDir().rename(Folder(c).chopped(1) + QStringLiteral(".away"), Folder(c)));
        }
        break;
      case Fault::kTargetIsFolder:
        // The folder is still a folder, and still empty.
        ASSERT_TRUE(QFileInfo(target).isDir());
        ASSERT_TRUE(QDir().rmdir(target));
        if (QFileInfo::exists(KeptAside(c))) {
          ASSERT_TRUE(QFile::rename(KeptAside(c), target));
        }
        break;
      case Fault::kNameTooLong:
        break;
      case Fault::kNoSpace:
      case Fault::kFailsBeforeRename:
        SetWriteFaultInjector(nullptr);
        break;
    }
  }

  void Run(CropWindow& form, Trigger trigger, int round) {
    switch (trigger) {
      case Trigger::kSliderStep:
        form.qualitySlider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
      case Trigger::kViewButton:
        form.viewModeButton->click();
        break;
      case Trigger::kLockButton:
        form.aspectLockButton->click();
        break;
      case Trigger::kSelection: {
        const int shift = 7 * round;
        form.Guard([&] { form.OnSheetPressed(QPoint(10 + shift, 12)); });
        form.Guard([&] { form.OnSheetDragged(QPoint(60 + shift, 70)); });
        form.Guard([&] { form.OnSheetReleased(QPoint(110 + shift, 150 + shift)); });
        break;
      }
      case Trigger::kSave:
        prompts_.confirmAnswers = {Answer::Yes};
        form.saveButton->click();
        break;
    }
  }

  // What a successful run of the trigger must have left in the files.
  void ExpectDone(CropWindow& form, const DiskCase& c) {
    const QByteArray preview = HeldPreview(form);
    switch (c.trigger) {
      case Trigger::kSliderStep:
        EXPECT_EQ(SettingInt("compres", "comprerate", -1), form.qualitySlider->Position());
        EXPECT_EQ(PreviewBytes(), preview);
        break;
      case Trigger::kViewButton:
        EXPECT_EQ(SettingInt("rotat", "iscut", -1), form.Session().ActualSizeView() ? 1 : 0);
        break;
      case Trigger::kLockButton:
        EXPECT_EQ(SettingInt("rotat", "is3to4", -1), form.Session().AspectLocked() ? 1 : 0);
        break;
      case Trigger::kSelection: {
        const PhotoSession& s = form.Session();
        EXPECT_EQ(SettingInt("position", "mex1", -1), s.CutAfterDecode().Rect().Left);
        EXPECT_EQ(SettingInt("position", "mey1", -1), s.CutAfterDecode().Rect().Top);
        EXPECT_EQ(SettingInt("position", "mex2", -1), s.CutAfterDecode().Rect().Right);
        EXPECT_EQ(SettingInt("position", "mey2", -1), s.CutAfterDecode().Rect().Bottom);
        EXPECT_EQ(PreviewBytes(), preview);
        break;
      }
      case Trigger::kSave:
        EXPECT_EQ(ReadFileBytes(TargetFile(c)), preview);
        if (c.target == Target::kPhoto) {
          ASSERT_TRUE(form.existingPhotoView->HasPicture());
          EXPECT_EQ(form.existingPhotoView->Picture()->Data(), preview);
        } else {
          EXPECT_TRUE(form.Closed());
        }
        break;
    }
  }
};

TEST_P(FailingDiskTest, OldFileStaysWholeErrorIsShownAndTheToolGoesOn) {
  const DiskCase& c = GetParam();
  auto form = StartFor(c);
  ASSERT_FALSE(HasFailure());

  const QString target = TargetFile(c);
  const bool hadFile = QFileInfo(target).isFile();
  const QByteArray oldBytes = hadFile ? ReadFileBytes(target) : QByteArray();
  const QByteArray settingsBefore = SettingsBytes();
  const QByteArray previewBefore = HeldPreview(*form);
  const QStringList entriesBefore = EntriesOf(Folder(c));

  Arm(c);
  ASSERT_FALSE(HasFailure());
  Run(*form, c.trigger, 0);
  if (FailsLate(c)) {
    // The writer's thread tells the window, which shows it on its next turn.
    ProfileWriter::WaitForAll();
    QCoreApplication::processEvents();
  }
  Disarm(c);
  ASSERT_FALSE(HasFailure());

  ASSERT_EQ(prompts_.Count(QStringLiteral("error")), 1);
  EXPECT_EQ(prompts_.shown.back().kind, QStringLiteral("error"));
  EXPECT_EQ(prompts_.shown.back().text, ExpectedError(c));

  if (c.target == Target::kPreview) {
    // The position is stored before the preview is made, and stays stored.
    EXPECT_EQ(SettingInt("compres", "comprerate", -1), form->qualitySlider->Position());
  } else {
    EXPECT_EQ(QFileInfo(target).isFile(), hadFile);
    if (hadFile) {
      EXPECT_EQ(ReadFileBytes(target), oldBytes);
    }
    EXPECT_EQ(SettingsBytes(), settingsBefore);
  }
  const bool remakes = c.trigger == Trigger::kSliderStep || c.trigger == Trigger::kSelection;
  if (FailsLate(c) && remakes) {
    // The handler did not wait for the disk: its preview was made.
    EXPECT_NE(HeldPreview(*form), previewBefore);
  } else {
    EXPECT_EQ(HeldPreview(*form), previewBefore);
  }
  EXPECT_EQ(EntriesOf(Folder(c)), entriesBefore);
  if (c.target == Target::kPhoto && hadFile) {
    // The photo that was about to be replaced is what the window still shows.
    ASSERT_TRUE(form->existingPhotoView->HasPicture());
    EXPECT_EQ(form->existingPhotoView->Picture()->Data(), oldBytes);
  }
  if (c.target == Target::kConverted) {
    EXPECT_FALSE(form->Closed());
  }

  // The disk is healthy again: the same operation succeeds, or, where the
  // name itself can never be made, the next preview does.
  prompts_.shown.clear();
  if (c.fault == Fault::kNameTooLong) {
    form->qualitySlider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_TRUE(prompts_.shown.empty()) << prompts_.shown.front().text.toStdString();
    EXPECT_EQ(HeldPreview(*form), PreviewBytes());
    EXPECT_NE(HeldPreview(*form), previewBefore);
    EXPECT_EQ(EntriesOf(Folder(c)), entriesBefore);
    return;
  }
  Run(*form, c.trigger, 1);
  EXPECT_EQ(prompts_.Count(QStringLiteral("error")), 0) << prompts_.shown.back().text.toStdString();
  ExpectDone(*form, c);
  if (remakes) {
    EXPECT_NE(HeldPreview(*form), previewBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FailingDiskTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DiskCase>& tested) {
                           return std::string(tested.param.name);
                         });

}  // namespace
}  // namespace zubrelt::test
