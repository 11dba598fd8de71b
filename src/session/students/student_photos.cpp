#include "session/students/student_photos.h"

#include <QString>

#include "imaging/jpeg_picture.h"
#include "imaging/picture_kind.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "session/preview/source_picture.h"
#include "session/prompts.h"
#include "session/saving/write_policy.h"
#include "session/students/roster.h"
#include "session/students/student_entry.h"

namespace zubrelt {

namespace {

// A photo for a photo box: only JPEG files are ever shown there.
std::shared_ptr<JpegPicture> LoadPhotoFile(const QByteArray& gbkPath) {
  if (PictureKindOf(gbkPath) != PictureKind::Jpeg) {
    throw Error::Format(QStringLiteral("未知的图象文件扩展名 (.%s)"),
                        FromGbk(gbkPath.mid(gbkPath.lastIndexOf('.') + 1)));
  }
  auto photo = std::make_shared<JpegPicture>();
  photo->LoadFromFile(ToFsPath(gbkPath), FromGbk(gbkPath));
  return photo;
}

}  // namespace

void StudentPhotos::Choose(const QByteArray& entry) {
  chosenEntry_ = entry;
  const QByteArray number = StudentNumberOf(entry, settings_.numberLength);
  const QByteArray name = StudentNameOf(entry, settings_.numberLength);
  const QByteArray path = settings_.photoFolder + number + ".jpg";
  if (UsableAsPhotoName(number) && FileExists(ToFsPath(path))) {
    existingPhoto_ = LoadPhotoFile(path);
  } else {
    existingPhoto_.reset();
  }
  shown_ = ShownStudent{name, number};
}

void StudentPhotos::Write(const std::shared_ptr<JpegPicture>& preview, const QByteArray& gbkPath) {
  // Nothing was ever previewed: writing nothing would look like success.
  if (!preview) throw Error(QStringLiteral("没有可存盘的相片"));
  preview->SaveToFile(ToFsPath(gbkPath), FromGbk(gbkPath));
  ++photosWritten_;
}

AfterSave StudentPhotos::Save(const std::shared_ptr<JpegPicture>& preview, const PhotoRules& rules,
                              const std::optional<BackdropJudgement>& backdrop) {
  // Compatibility: the mode is asked of the disk again, as the records
  // application's tool did: a source that appeared or vanished since
  // start-up changes what the save does.
  if (ConversionSourcePresent(settings_)) {
    // Beside the source under its own name, replacing a JPEG source unasked.
    Write(preview, settings_.sourceFolder + ConversionStem(settings_.sourceName) + ".jpg");
    return AfterSave::CloseWindow;
  }

  const QByteArray number = StudentNumberOf(chosenEntry_, settings_.numberLength);
  const QByteArray target = settings_.photoFolder + number + ".jpg";
  // The clerk chose the student with the photo in view: of the policy's
  // reasons only the number, the size, the backdrop and the photo on the
  // disk can hold.
  // The disk is asked again after each answer, just before the next question.
  const auto facts = [&] {
    return PhotoToWrite{
        .number = number,
        .outsideSizeRange = preview && rules.HasRange() && !rules.InRange(preview->Data().size()),
        .backdrop = backdrop ? std::optional<BackdropVerdict>(backdrop->verdict) : std::nullopt,
        .photoExists = UsableAsPhotoName(number) && FileExists(ToFsPath(target)),
    };
  };
  WriteReasons answered;
  for (WriteDecision decision = DecideWrite(facts()); decision.verdict != WriteVerdict::Write;
       decision = DecideWrite(facts(), answered)) {
    const WriteReason reason = *decision.reason;
    if (decision.verdict == WriteVerdict::Refuse) {
      TellRefusal(reason, number);
      return AfterSave::KeepWindowOpen;
    }
    if (!Confirm(reason, preview.get(), rules, backdrop, target)) return AfterSave::KeepWindowOpen;
    answered.Add(reason);
  }
  Write(preview, target);
  existingPhoto_ = LoadPhotoFile(target);
  return AfterSave::KeepWindowOpen;
}

void StudentPhotos::TellRefusal(WriteReason reason, const QByteArray& number) {
  if (reason == WriteReason::NoStudent) {
    prompts_.ShowInformation(QStringLiteral("请在界面中选择某个学生，因为要用学号来保存相片。"));
  } else if (reason == WriteReason::NumberNotAFileName) {
    prompts_.ShowError(QStringLiteral("学号 %1 不能用作文件名。").arg(FromGbk(number)));
  } else {
    // No other refusal can hold here; were one to, it still says why.
    prompts_.ShowError(WriteReasonText(reason));
  }
}

bool StudentPhotos::Confirm(WriteReason reason, const JpegPicture* preview, const PhotoRules& rules,
                            const std::optional<BackdropJudgement>& backdrop,
                            const QByteArray& target) {
  if (reason == WriteReason::OutsideSizeRange && preview) {
    const QString text = QStringLiteral("相片文件为 %1，不符合规定的大小（%2）。是否仍然存盘？")
                             .arg(KilobyteText(preview->Data().size()), RangeText(rules));
    return prompts_.AskConfirmation(text) == Answer::Yes;
  }
  if (reason == WriteReason::BackdropOutsideRule && backdrop) {
    const QString text = QStringLiteral("相片的背景是%1，不符合规定的颜色（%2）。是否仍然存盘？")
                             .arg(backdrop->seen, BackdropRuleText(rules.backdrop));
    return prompts_.AskConfirmation(text) == Answer::Yes;
  }
  if (reason == WriteReason::BackdropNotMeasured) {
    const QString text =
        QStringLiteral("相片的背景量不准，不能确定是否符合规定的颜色（%1）。是否仍然存盘？")
            .arg(BackdropRuleText(rules.backdrop));
    return prompts_.AskConfirmation(text) == Answer::Yes;
  }
  // A doubt this save has no question for leaves the photo unwritten.
  if (reason != WriteReason::ExistingPhoto) return false;
  // The clerk sees the photo that would be replaced before answering.
  existingPhoto_ = LoadPhotoFile(target);
  if (beforeAsking_) beforeAsking_();
  const Answer answer = prompts_.AskConfirmation(
      QStringLiteral("在学籍库中，这个学生原来已有相片，并显示在界面中。是否用新的相片覆盖？"));
  return answer == Answer::Yes;
}

bool StudentPhotos::ChooseNextWithoutPhoto() {
  const QList<QByteArray>& students = settings_.students;
  const std::optional<qsizetype> next =
      NextWithoutPhoto(students, students.indexOf(chosenEntry_),
                       [this](const QByteArray& entry) { return HasPhoto(entry); });
  if (!next) return false;
  Choose(students[*next]);
  return true;
}

bool StudentPhotos::HasPhoto(const QByteArray& entry) const {
  return UsableAsPhotoName(StudentNumberOf(entry, settings_.numberLength)) &&
         FileExists(ToFsPath(PhotoPathOf(settings_.photoFolder, entry, settings_.numberLength)));
}

int StudentPhotos::PhotoCount() const {
  int count = 0;
  for (const QByteArray& entry : settings_.students) count += HasPhoto(entry) ? 1 : 0;
  return count;
}

}  // namespace zubrelt
