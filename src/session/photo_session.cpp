#include "session/photo_session.h"

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "imaging/cut_and_turn.h"
#include "imaging/jpeg_picture.h"
#include "imaging/picture_kind.h"
#include "platform/error.h"
#include "platform/exchange_files.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/startup_marks.h"
#include "session/photo_search.h"
#include "session/prepared_preview.h"
#include "session/prompts.h"
#include "session/selection.h"
#include "session/sheet_prefetch.h"
#include "session/source_picture.h"
#include "session/student_entry.h"
#include "session/window_metrics.h"

namespace zubrelt {

namespace {

// In the working directory the tool was started in, which it never changes.
const QByteArray kPreviewFile = QByteArray(kPreviewFileName);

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

PhotoSession::PhotoSession(Prompts& prompts, QByteArray programDir)
    : prompts_(prompts), programDir_(std::move(programDir)) {}

PhotoSession::~PhotoSession() {
  if (cleanup_.joinable()) cleanup_.join();
}

// A process killed in the middle of replacing a file leaves its temporary
// file beside the target. Whoever starts next removes what no living writer
// holds, off the event loop: a photo folder may be large.
void PhotoSession::RemoveStaleFilesLater() {
  if (cleanup_.joinable()) return;
  std::vector<std::pair<std::string, bool>> folders = {
      {(programDir_ + kSettingsFolderName + '/').toStdString(), false},
      {std::string(), false},
      {FolderOf(ToFsPath(startup_.photoFolder + "0.jpg")), true},
      {FolderOf(ToFsPath(startup_.sourceFolder + "0.jpg")), true},
  };
  // Only what was written before this start: anything newer is this run's
  // own, or another living copy's, on its way. Files take their times from
  // the coarse clock, which may lag the precise one by a tick; read that one,
  // so a file made after this point can never look older than it.
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  cleanup_ = std::thread([folders = std::move(folders), now] {
    for (const auto& [folder, photos] : folders) {
      RemoveStaleTemporaryFiles(
          folder,
          [photos = photos](const std::string& target) {
            if (photos) {
              return target.size() > 4 && target.compare(target.size() - 4, 4, ".jpg") == 0;
            }
            return target == kSettingsFileName || target == kPreviewFileName;
          },
          now);
    }
    MarkStartup("cleaned");
  });
}

void PhotoSession::UsePrefetch(std::unique_ptr<SheetPrefetch> prefetch) {
  prefetch_ = std::move(prefetch);
}

void PhotoSession::FinishSettingsWrites() {
  if (settings_) settings_->FinishWrites();
}

void PhotoSession::SetLateWriteFailureListener(std::function<void(const QString&)> listener) {
  lateWriteFailure_ = std::move(listener);
  if (settings_) settings_->SetLateFailureListener(lateWriteFailure_);
}

void PhotoSession::Refuse() {
  refused_ = true;
  settings_.reset();
}

void PhotoSession::Start() {
  settings_.emplace(SettingsPathIn(programDir_).toStdString());
  settings_->SetLateFailureListener(lateWriteFailure_);
  swallowNextPreviewRequest_ = true;
  drag_.reset();
  frame_.reset();
  // Photos found on another sheet are not on this one.
  search_.reset();
  found_.reset();
  taken_.reset();

  startup_ = ReadStartupSettings(*settings_);
  mode_ = ConversionSourcePresent(startup_) ? SessionMode::Conversion : SessionMode::Student;
  rules_ = mode_ == SessionMode::Student ? PhotoRulesFrom(startup_) : PhotoRules{};
  aspectLocked_ = startup_.aspectLocked;
  actualSizeView_ = startup_.actualSizeView;

  // The slider starts at 0 and reports a move to any other position, and
  // start-up swallows that report.
  sliderPosition_ = startup_.StartSliderPosition();
  if (sliderPosition_ != 0) RequestPreview();

  const SourceChoice source = ChooseSource(startup_);
  if (source.kind == SourceChoice::Kind::None) {
    Refuse();
    return;
  }
  cutOut_ = QImage();
  if (source.kind == SourceChoice::Kind::WrongSuffix) {
    prompts_.ShowPlain(QStringLiteral("所选的图形文件不符合要求，请选择BMP或JPG格式。"));
    Refuse();
    return;
  }
  RemoveStaleFilesLater();
  std::optional<Prefetched> prefetched;
  if (prefetch_) {
    prefetched = prefetch_->Take(source);
    prefetch_.reset();
  }
  if (prefetched) {
    sheet_ = std::move(prefetched->sheet);
    preparedPreview_ = std::move(prefetched->preview);
  } else {
    sheet_ = LoadSourcePicture(source);
  }

  // A sheet that fits the box is shown at actual size, without writing that back.
  if (sheet_.width() <= kSheetBoxOuterSize.width() &&
      sheet_.height() <= kSheetBoxOuterSize.height()) {
    actualSizeView_ = true;
  }
  mapping_ = StartGeometryFor(sheet_.width(), sheet_.height(), kSheetBoxOuterSize.width(),
                              kSheetBoxOuterSize.height())
                 .mapping;

  // An empty saved rectangle (right not past left, or bottom not past top,
  // the corners taken as stored) gives the whole sheet.
  const PixelRect& saved = startup_.savedSelection;
  selection_ = saved.IsEmpty() ? PixelRect{0, 0, sheet_.width(), sheet_.height()} : saved;
  if (preparedPreview_ && preparedPreview_->quarterTurns == 0 &&
      preparedPreview_->cut == selection_) {
    // Cut from this sheet while the toolkit started: the same pixels, and a
    // first touch of fresh memory fewer before the first frame.
    cutOut_ = preparedPreview_->pixels;
  } else {
    cutOut_ = saved.IsEmpty() ? WholePictureCopy(sheet_) : CutRect(sheet_, saved);
  }
  // Turns at start-up only rebuild the cut; the count is already stored.
  cutTurns_ = 0;
  quarterTurns_ = startup_.savedQuarterTurns;
  TurnCutOut(quarterTurns_);
  RequestPreview();
  RequestPreview();
}

// ---------------------------------------------------------------------------
// The sheet and the drag

void PhotoSession::ToggleViewMode() {
  actualSizeView_ = !actualSizeView_;
  settings_->Write(setting::kActualSizeView, actualSizeView_);
}

void PhotoSession::PressSheet(QPoint view) {
  // A press while a drag is still on (its release never came) starts anew.
  frame_.reset();
  drag_ = view;
}

void PhotoSession::DragSheet(QPoint view) {
  if (!drag_) return;
  const QPoint from = ViewToSheet(mapping_, actualSizeView_, drag_->x(), drag_->y());
  const QPoint to = ViewToSheet(mapping_, actualSizeView_, view.x(), view.y());
  frame_ = SelectionFrame{from.x(), from.y(), to.x(), to.y(), FramePenWidth()};
}

void PhotoSession::ReleaseSheet(QPoint view) {
  if (!drag_) return;
  const QPoint from = ViewToSheet(mapping_, actualSizeView_, drag_->x(), drag_->y());
  const QPoint to = ViewToSheet(mapping_, actualSizeView_, view.x(), view.y());
  drag_.reset();
  frame_.reset();

  const PixelRect rect =
      NormalizeSelection(from.x(), from.y(), to.x(), to.y(), aspectLocked_, rules_.Ratio());
  if (rect.IsEmpty()) return;
  TakeNewCut(rect);
}

void PhotoSession::TakeNewCut(const PixelRect& rect) {
  TakeCut(rect, 0);
  quarterTurns_ = 0;
  settings_->Write(setting::kQuarterTurns, 0);
}

void PhotoSession::TakeCut(const PixelRect& rect, int turns) {
  QImage cut = CutRect(sheet_, rect);
  for (int i = 0; i < turns; ++i) cut = TurnClockwise(cut);
  cutOut_ = cut;
  cutTurns_ = turns;
  selection_ = rect;
  // A failed preview leaves the new cut in place but stores nothing.
  RequestPreview();
  settings_->Write(setting::kSelectionLeft, rect.Left);
  settings_->Write(setting::kSelectionTop, rect.Top);
  settings_->Write(setting::kSelectionRight, rect.Right);
  settings_->Write(setting::kSelectionBottom, rect.Bottom);
}

void PhotoSession::LoseSheetCapture() {
  drag_.reset();
  frame_.reset();
}

void PhotoSession::ToggleAspectLock() {
  aspectLocked_ = !aspectLocked_;
  settings_->Write(setting::kAspectLocked, aspectLocked_);
}

// ---------------------------------------------------------------------------
// The cut

// Each turn gets its own preview; a failed one ends the turns there, with
// the cut already turned.
void PhotoSession::TurnCutOut(std::int32_t turns) {
  for (std::int32_t i = 0; i < turns; ++i) {
    cutOut_ = TurnClockwise(cutOut_);
    cutTurns_ = (cutTurns_ + 1) % 4;
    RequestPreview();
  }
}

void PhotoSession::TurnByUser() {
  TurnCutOut(1);
  // The remainder of truncating division: a negative stored count stays
  // negative (-3 becomes -2).
  quarterTurns_ = static_cast<std::int32_t>((std::int64_t{quarterTurns_} + 1) % 4);
  settings_->Write(setting::kQuarterTurns, quarterTurns_);
}

// ---------------------------------------------------------------------------
// Quality and preview

void PhotoSession::StepQuality(int sliderPosition) {
  sliderPosition_ = sliderPosition;
  RequestPreview();
}

void PhotoSession::RequestPreview() {
  if (swallowNextPreviewRequest_) {
    swallowNextPreviewRequest_ = false;
    return;
  }
  // The position is stored before anything is encoded, whatever asked for
  // the preview: while the settings file cannot be written, no preview is made.
  if (settings_) settings_->Write(setting::kSliderPosition, sliderPosition_);
  const QByteArray written = RemakePreview(static_cast<std::uint8_t>(Quality()));
  // The preview shown, and later saved, is the file just written, whole: its
  // bytes are still at hand, so they are not read back from the disk.
  if (!FileExists(ToFsPath(kPreviewFile))) return;
  auto preview = std::make_shared<JpegPicture>();
  preview->LoadFromBytes(written);
  preview_ = std::move(preview);
  if (preparedPreview_ && !preparedPreview_->decoded.isNull() &&
      preview_->Data() == preparedPreview_->jpeg) {
    preview_->AdoptDecoded(preparedPreview_->decoded);
  }
}

// The preview from JPEG data made already, written as a remake writes it
// and shown from the same bytes.
void PhotoSession::ShowPreviewBytes(const QByteArray& jpeg) {
  auto made = std::make_shared<JpegPicture>();
  made->LoadFromBytes(jpeg);
  made->SaveToFile(ToFsPath(kPreviewFile), FromGbk(kPreviewFile), Durability::Scratch);
  preview_ = std::move(made);
}

QByteArray PhotoSession::RemakePreview(std::uint8_t quality) {
  ++previewEncodeCount_;
  JpegPicture encoded;
  const QImage& pixels = PhotoPixels();
  if (preparedPreview_ && preparedPreview_->Matches(pixels, quality, rules_.dotsPerInch)) {
    encoded.LoadFromBytes(preparedPreview_->jpeg);
  } else {
    encoded.SetQuality(quality);
    encoded.SetDotsPerInch(rules_.dotsPerInch);
    encoded.Assign(pixels);
    preparedPreview_.reset();
  }
  // Rewritten at every step of the slider: renamed into place whole, but not
  // flushed to the disk.
  encoded.SaveToFile(ToFsPath(kPreviewFile), FromGbk(kPreviewFile), Durability::Scratch);
  if (!preparedPreview_) {
    preparedPreview_.emplace();
    preparedPreview_->pixels = pixels;
    preparedPreview_->quality = quality;
    preparedPreview_->dotsPerInch = rules_.dotsPerInch;
    preparedPreview_->jpeg = encoded.Data();
  }
  return encoded.Data();
}

// ---------------------------------------------------------------------------
// Students and saving

void PhotoSession::ChooseStudent(const QByteArray& entry) {
  chosenEntry_ = entry;
  const QByteArray number = StudentNumberOf(entry, startup_.numberLength);
  const QByteArray name = StudentNameOf(entry, startup_.numberLength);
  const QByteArray path = startup_.photoFolder + number + ".jpg";
  if (FileExists(ToFsPath(path))) {
    existingPhoto_ = LoadPhotoFile(path);
  } else {
    existingPhoto_.reset();
  }
  shown_ = ShownStudent{name, number};
}

void PhotoSession::WritePreviewTo(const QByteArray& gbkPath) {
  // Nothing was ever previewed: writing nothing would look like success.
  if (!preview_) throw Error(QStringLiteral("没有可存盘的相片"));
  preview_->SaveToFile(ToFsPath(gbkPath), FromGbk(gbkPath));
  ++photosWritten_;
}

AfterSave PhotoSession::Save() {
  // The mode is asked of the disk again: a source that appeared or vanished
  // since start-up changes what the save does.
  if (ConversionSourcePresent(startup_)) {
    // Beside the source under its own name, replacing a JPEG source unasked.
    const QByteArray target = startup_.sourceFolder + ConversionStem(startup_.sourceName) + ".jpg";
    WritePreviewTo(target);
    return AfterSave::CloseWindow;
  }

  const QByteArray number = StudentNumberOf(chosenEntry_, startup_.numberLength);
  const QByteArray target = startup_.photoFolder + number + ".jpg";
  if (number.isEmpty()) {
    prompts_.ShowInformation(QStringLiteral("请在界面中选择某个学生，因为要用学号来保存相片。"));
    return AfterSave::KeepWindowOpen;
  }
  if (!ConfirmSizeOutsideRange()) return AfterSave::KeepWindowOpen;
  if (FileExists(ToFsPath(target))) {
    // The clerk sees the photo that would be replaced before answering.
    existingPhoto_ = LoadPhotoFile(target);
    if (beforeAsking_) beforeAsking_();
    const Answer answer = prompts_.AskConfirmation(
        QStringLiteral("在学籍库中，这个学生原来已有相片，并显示在界面中。是否用新的相片覆盖？"));
    if (answer != Answer::Yes) return AfterSave::KeepWindowOpen;
  }
  WritePreviewTo(target);
  existingPhoto_ = LoadPhotoFile(target);
  return AfterSave::KeepWindowOpen;
}

}  // namespace zubrelt
