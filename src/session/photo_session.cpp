#include "session/photo_session.h"

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/exchange_files.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/startup_marks.h"
#include "session/board/board_reading.h"
#include "session/loaders/photo_finder_module.h"
#include "session/preview/sheet_prefetch.h"
#include "session/preview/source_picture.h"
#include "session/prompts.h"

namespace zubrelt {

PhotoSession::PhotoSession(Prompts& prompts, QByteArray programDir)
    : prompts_(prompts),
      programDir_(std::move(programDir)),
      students_(prompts, startup_),
      heads_(MeasureHeadWithModule),
      board_(std::make_unique<BoardReading>()) {}

PhotoSession::~PhotoSession() = default;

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

// ---------------------------------------------------------------------------
// Start-up

void PhotoSession::Start() {
  settings_.emplace(SettingsPathIn(programDir_).toStdString());
  settings_->SetLateFailureListener(lateWriteFailure_);
  drag_.Cancel();
  found_.Forget();

  startup_ = ReadStartupSettings(*settings_);
  mode_ = ConversionSourcePresent(startup_) ? SessionMode::Conversion : SessionMode::Student;
  rules_ = mode_ == SessionMode::Student ? PhotoRulesFrom(startup_) : PhotoRules{};
  aspectLocked_ = startup_.aspectLocked;
  viewport_.actualSize = startup_.actualSizeView;

  // The slider starts at 0 and reports a move to any other position, and
  // start-up swallows that report.
  preview_.Begin(startup_.StartSliderPosition());
  if (preview_.SliderPosition() != 0) RequestPreview();

  LoadSheet();
  if (refused_) return;
  RestoreCut();
}

void PhotoSession::Refuse() {
  refused_ = true;
  settings_.reset();
}

void PhotoSession::LoadSheet() {
  // A sheet an earlier start left to decode is let go only once decoded.
  CompleteSheet();
  undecodedSheet_.reset();
  const SourceChoice source = ChooseSource(startup_);
  if (source.kind == SourceChoice::Kind::None) return Refuse();
  cut_ = CurrentCut{};
  if (source.kind == SourceChoice::Kind::WrongSuffix) {
    prompts_.ShowPlain(QStringLiteral("所选的图形文件不符合要求，请选择BMP或JPG格式。"));
    return Refuse();
  }
  RemoveStaleFilesLater();
  std::optional<Prefetched> prefetched;
  if (prefetch_) {
    prefetched = prefetch_->Take(source);
    prefetch_.reset();
  }
  if (prefetched) {
    sheet_ = std::move(prefetched->sheet);
    undecodedSheet_ = std::move(prefetched->undecoded);
    fittedSheet_ = std::move(prefetched->fitted);
    if (prefetched->preview) preview_.UsePrepared(std::move(*prefetched->preview));
  } else {
    sheet_ = LoadSourcePicture(source);
    fittedSheet_ = QImage();
  }
  const StartGeometry geometry = StartGeometryFor(sheet_.width(), sheet_.height(),
                                                  kMappedBoxSize.width(), kMappedBoxSize.height());
  // A sheet that fits the box is shown at actual size, without writing that back.
  if (geometry.fitsBox) viewport_.actualSize = true;
  viewport_.mapping = geometry.mapping;
}

void PhotoSession::RestoreCut() {
  // Cut from this sheet while the toolkit started: the same pixels, and a
  // first touch of fresh memory fewer before the first frame.
  const PixelRect& saved = startup_.savedSelection;
  const std::optional<PreparedPreview>& prepared = preview_.Prepared();
  const TurnedCut savedCut = SavedCut(saved, startup_.savedSelectionAngle, sheet_.size());
  const bool precut = prepared && prepared->quarterTurns == 0 && prepared->cut == savedCut.rect &&
                      prepared->angleDegrees == savedCut.angleDegrees;
  // Any other cut reads the sheet's pixels.
  if (!precut) CompleteSheet();
  storedAngle_ = startup_.savedSelectionAngle;
  cut_.Restore(sheet_, saved, startup_.savedQuarterTurns, precut ? prepared->pixels : QImage(),
               startup_.savedSelectionAngle);
  // Turns at start-up only rebuild the cut; the count is already stored.
  TurnPixels(startup_.savedQuarterTurns);
  RequestPreview();
  RequestPreview();
}

PhotoSession::SheetToShow PhotoSession::TakeSheetToShow() {
  QImage fitted = std::exchange(fittedSheet_, QImage());
  // Without a fit view made ahead, the view reads the sheet at once.
  if (fitted.isNull()) CompleteSheet();
  return SheetToShow{sheet_, std::move(fitted)};
}

bool PhotoSession::CompleteSheetLater(std::function<void()> finished) noexcept {
  if (!undecodedSheet_ || sheetDecoding_) return false;
  try {
    sheetDecoding_ = std::make_unique<BackgroundJob<bool>>(
        [file = undecodedSheet_.get()] {
          file->DecodeAll();
          MarkStartup("decoded");
          return true;
        },
        std::move(finished));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void PhotoSession::CompleteSheet() const noexcept {
  if (!undecodedSheet_) return;
  try {
    if (sheetDecoding_) {
      sheetDecoding_->Take();
    } else {
      undecodedSheet_->DecodeAll();
    }
  } catch (const Error& error) {
    sheetFailure_ = error.text();
    sheetDecodeFailed_ = true;
  } catch (const std::exception&) {
    sheetFailure_ = QStringLiteral("内存不足");
    sheetDecodeFailed_ = true;
  }
  sheetDecoding_.reset();
  undecodedSheet_.reset();
}

void PhotoSession::RequireSheet() {
  CompleteSheet();
  if (!sheetFailure_.isEmpty()) throw Error(std::exchange(sheetFailure_, QString()));
}

// A process killed in the middle of replacing a file leaves its temporary
// file beside the target. Whoever starts next removes what no living writer
// holds, off the event loop: a photo folder may be large.
void PhotoSession::RemoveStaleFilesLater() {
  if (cleanup_) return;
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
  cleanup_ = std::make_unique<BackgroundJob<int>>([folders = std::move(folders), now] {
    int removed = 0;
    for (const auto& [folder, photos] : folders) {
      removed += RemoveStaleTemporaryFiles(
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
    return removed;
  });
}

// ---------------------------------------------------------------------------
// The sheet, the drag and the cut

void PhotoSession::ToggleViewMode() {
  RequireSheet();
  viewport_.actualSize = !viewport_.actualSize;
  settings_->Write(setting::kActualSizeView, viewport_.actualSize);
}

void PhotoSession::ToggleAspectLock() {
  aspectLocked_ = !aspectLocked_;
  settings_->Write(setting::kAspectLocked, aspectLocked_);
}

std::optional<LockRatio> PhotoSession::HeldRatio() const {
  return aspectLocked_ ? std::optional<LockRatio>(rules_.Ratio()) : std::nullopt;
}

// The frame is drawn over the sheet's pixels from the press on.
void PhotoSession::PressSheet(QPoint view) {
  RequireSheet();
  drag_.Press(view);
}

void PhotoSession::DragSheet(QPoint view) {
  RequireSheet();
  drag_.Move(view, viewport_);
}

void PhotoSession::ReleaseSheet(QPoint view) {
  RequireSheet();
  const PixelRect rect = drag_.Release(view, viewport_, HeldRatio());
  if (!rect.IsEmpty()) TakeNewCut(TurnedCut{rect, 0});
}

void PhotoSession::LoseSheetCapture() { drag_.Cancel(); }

void PhotoSession::TakeNewCut(const TurnedCut& cut) {
  TakeCut(cut, 0);
  cut_.ClearStoredTurns();
  settings_->Write(setting::kQuarterTurns, 0);
}

void PhotoSession::TakeCut(const TurnedCut& cut, int turns) {
  cut_.Take(sheet_, cut, turns);
  // A failed preview leaves the new cut in place but stores nothing.
  RequestPreview();
  // Each key is a version of the file of its own, and a kill may leave any
  // of them: an angle going back to 0 goes in before the new rectangle, so
  // no version turns a rectangle that was never turned.
  if (!cut.IsTurned()) StoreCutAngle(0);
  const PixelRect& rect = cut.rect;
  // The four corners in one version of the file: a step held down writes
  // one file where it wrote four.
  settings_->Write({{setting::kSelectionLeft, rect.Left},
                    {setting::kSelectionTop, rect.Top},
                    {setting::kSelectionRight, rect.Right},
                    {setting::kSelectionBottom, rect.Bottom}});
  StoreCutAngle(cut.angleDegrees);
}

// A file that never saw a turned cut keeps its bytes. One that holds an
// angle gets 0 written over it once the cut is upright again, so that the
// angle never turns a later rectangle: the writer sets keys, it does not
// take them out.
void PhotoSession::StoreCutAngle(double degrees) {
  if (degrees == storedAngle_) return;
  settings_->Write(setting::kSelectionAngle, SelectionAngleText(degrees));
  storedAngle_ = degrees;
}

void PhotoSession::TurnPixels(std::int32_t turns) {
  for (std::int32_t i = 0; i < turns; ++i) {
    cut_.TurnPixels();
    RequestPreview();
  }
}

void PhotoSession::TurnByUser() {
  RequireSheet();
  TurnPixels(1);
  settings_->Write(setting::kQuarterTurns, cut_.CountTurn());
}

// ---------------------------------------------------------------------------
// Quality and preview

void PhotoSession::StepQuality(int sliderPosition) {
  RequireSheet();
  preview_.SetSliderPosition(sliderPosition);
  RequestPreview();
}

void PhotoSession::RequestPreview() {
  if (preview_.SwallowRequest()) return;
  // The position is stored before anything is encoded, whatever asked for
  // the preview: while the settings file cannot be written, no preview is made.
  if (settings_) settings_->Write(setting::kSliderPosition, preview_.SliderPosition());
  // Until the sheet is decoded, only start-up's own preview, made from the
  // file's rows, can be shown without it.
  if (!preview_.Reuses(cut_.Pixels(), rules_)) CompleteSheet();
  // A sheet whose decode failed is written white, the start-up cut's pixels
  // with it, but the bytes made before were made from the file's rows: a
  // match of pixels no longer says they show the cut.
  if (sheetDecodeFailed_ || (sheetDecoding_ && sheetDecoding_->Failed())) {
    preview_.ForgetPrepared();
  }
  preview_.Remake(cut_.Pixels(), rules_);
}

// ---------------------------------------------------------------------------
// Students and saving

void PhotoSession::ChooseStudent(const QByteArray& entry) { students_.Choose(entry); }

void PhotoSession::SetBeforeAskingListener(std::function<void()> listener) {
  students_.SetBeforeAskingListener(std::move(listener));
}

AfterSave PhotoSession::Save() {
  RequireSheet();
  return students_.Save(preview_.Picture(), rules_, PreviewBackdrop(true));
}

}  // namespace zubrelt
