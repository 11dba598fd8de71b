// The clerk's fast path: keyboard steps of the cut, the photos found on the
// sheet, saving and moving on to the next student, the quality for the size
// range. Nothing here changes what a session does unless the clerk uses a
// shortcut or the [photo] section sets a rule; the search for photos only
// reads the sheet.

#include "session/photo_session.h"

#include "imaging/jpeg_picture.h"
#include "session/board/board_reading.h"
#include "session/board/sheet_board.h"
#include "session/board/sheet_pairing.h"
#include "session/form/form_plan.h"
#include "session/found/placed_cut.h"

namespace zubrelt {

namespace {

// What the clerk is told of a sheet that gives no photo to take.
QString NoPhotoNotice(const SheetPhotos& found) {
  // Its boxes are laid out from the page code alone: nothing to look in.
  if (found.FormWithoutBoxes()) return QStringLiteral("读不出相片表格的页码，找不到框。");
  return QStringLiteral("在扫描的纸上没有找到相片。");
}

// Today's list as the form numbers it, for pairing a page's boxes.
QList<QByteArray> FormNumbers(const StartupSettings& settings) {
  QList<QByteArray> numbers;
  for (const FormStudent& student : FormStudentsOf(settings.students, settings.numberLength)) {
    numbers << student.number;
  }
  return numbers;
}

}  // namespace

void PhotoSession::NoteShortcutUsed() { fastPathUsed_ = true; }

void PhotoSession::BeginShortcut() {
  fastPathUsed_ = true;
  notice_.clear();
}

bool PhotoSession::BeginCutShortcut() {
  BeginShortcut();
  RequireSheet();
  return !drag_.Active() && !sheet_.isNull();
}

// Unlike a release, a step keeps the turns the cut had, the stored count and
// the angle of a turned cut.
void PhotoSession::NudgeCut(int dx, int dy) {
  if (!BeginCutShortcut()) return;
  const PixelRect moved = NudgedCut(cut_.Rect(), dx, dy, sheet_.size());
  // A step that gives back the same rectangle stops here, so no preview is encoded and no setting
  // written. Otherwise TakeCut() is used, not TakeNewCut(), which would store the quarter turns as
  // 0.
  if (moved != cut_.Rect())
    TakeCut(TurnedCut{moved, cut_.Turned().angleDegrees}, cut_.Turns().given);
}

void PhotoSession::ResizeCut(CutResize how) {
  if (!BeginCutShortcut()) return;
  // With the lock off HeldRatio() is empty; with it on, the ratio is that of the rules, 3:4 when
  // they set no size.
  const PixelRect resized = ResizedCut(cut_.Rect(), how, HeldRatio(), sheet_.size());
  if (resized != cut_.Rect()) {
    TakeCut(TurnedCut{resized, cut_.Turned().angleDegrees}, cut_.Turns().given);
  }
}

AfterSave PhotoSession::SaveAndMoveOn() {
  BeginShortcut();
  // The count before Save() is the measure of success: if it has not grown, no photo was written
  // and the chosen student stays chosen.
  const int written = students_.PhotosWritten();
  const AfterSave after = Save();
  if (mode_ != SessionMode::Student || students_.PhotosWritten() == written) return after;
  if (!students_.ChooseNextWithoutPhoto()) {
    notice_ = QStringLiteral("名单中的学生都已有相片。");
  }
  return after;
}

void PhotoSession::FitQualityToRange() {
  BeginShortcut();
  RequireSheet();
  if (!rules_.HasRange()) {
    notice_ = QStringLiteral("设置文件的 [photo] 节没有规定相片文件的大小（minkb、maxkb）。");
    return;
  }
  if (cut_.Pixels().isNull()) return;
  const std::optional<FittingPreview> fitting = preview_.FitToRange(cut_.Pixels(), rules_);
  if (!fitting) {
    notice_ =
        QStringLiteral("没有一种质量能使相片文件符合规定的大小（%1）。").arg(RangeText(rules_));
    return;
  }
  preview_.SetSliderPosition(100 - fitting->quality);
  // The position is stored before the preview changes, as for every preview.
  settings_->Write(setting::kSliderPosition, preview_.SliderPosition());
  preview_.ShowBytes(fitting->jpeg);
  notice_ = QStringLiteral("质量 %1：相片文件 %2，符合规定的大小（%3）。")
                .arg(fitting->quality)
                .arg(KilobyteText(fitting->jpeg.size()), RangeText(rules_));
}

// The cut's pixels may lie in the sheet's, which the decoding is still
// writing: nothing reads them before it is over. A decoding that failed is
// told by the next call that needs the sheet, never by a refresh.
void PhotoSession::MeasureHeadLater(std::function<void()> finished) noexcept {
  if (!SheetComplete()) return;
  try {
    heads_.MeasureLater(cut_.Pixels(), std::move(finished));
  } catch (const std::exception&) {
    // No thread for the measure: the readout stays empty, the cut as good.
  }
}

QString PhotoSession::HeadReadoutText() noexcept {
  if (!SheetComplete()) return QString();
  try {
    const std::shared_ptr<JpegPicture>& saved = preview_.Picture();
    const std::optional<HeadMeasure> head = heads_.Of(cut_.Pixels());
    if (!head || !saved) {
      const QString& failure = heads_.Failure();
      return failure.isEmpty() ? QString()
                               : QStringLiteral("<span style=\"color:#d00000\">%1</span>")
                                     .arg(failure.toHtmlEscaped());
    }
    return HeadReadout(*head, cut_.Pixels().size(), QSizeF(saved->Width(), saved->Height()),
                       rules_.head);
  } catch (const std::exception&) {
    return QString();
  }
}

std::optional<BackdropJudgement> PhotoSession::PreviewBackdrop(bool wait) {
  if (!rules_.backdrop.Set() || !SheetComplete()) return std::nullopt;
  const QImage& cut = cut_.Pixels();
  std::optional<HeadMeasure> head = heads_.Of(cut);
  // A measure of an older cut may be under way: it ends first, then this
  // cut's starts.
  for (int tries = 0; wait && !head && tries < 2; ++tries) {
    heads_.MeasureLater(cut, nullptr);
    heads_.Finish();
    head = heads_.Of(cut);
  }
  if (!head && heads_.Failure().isEmpty() && !wait) return std::nullopt;
  // A failed head measure leaves the backdrop unmeasured: unsure.
  return backdrops_.Of(preview_.Picture(), head, QSizeF(cut.size()), rules_.backdrop);
}

QString PhotoSession::BackdropReadoutText() noexcept {
  try {
    const std::optional<BackdropJudgement> judged = PreviewBackdrop(false);
    return judged ? BackdropReadout(*judged) : QString();
  } catch (const std::exception&) {
    return QString();
  }
}

void PhotoSession::FindPhotosLater(std::function<void()> finished) {
  // A sheet that could not be read to its end is searched white; its error
  // stays for the next call the clerk makes to tell.
  CompleteSheet();
  found_.SearchLater(sheet_, std::move(finished));
}

void PhotoSession::CollectFoundPhotos() { found_.Collect(); }

void PhotoSession::FinishPhotoSearch() { found_.FinishSearch(); }

void PhotoSession::SetFoundPhotos(std::vector<FoundPhoto> photos) { found_.Set(std::move(photos)); }

void PhotoSession::TakeFoundPhoto(int step) {
  BeginShortcut();
  RequireSheet();
  found_.Reveal();
  if (drag_.Active() || sheet_.isNull()) return;
  const std::optional<std::size_t> index = found_.Step(sheet_, step);
  if (!index) {
    notice_ = NoPhotoNotice(found_);
    return;
  }
  const FoundPhotoCut placed = PlacedCutOfFoundPhoto(
      (*found_.List())[*index], found_.HeadOf(*index, sheet_), HeldRatio(), sheet_.size(), rules_);
  if (!placed.cut.rect.IsEmpty()) TakeNewCut(placed.cut);
  notice_ =
      QStringLiteral("纸上的第 %1 张相片，共 %2 张。").arg(*index + 1).arg(found_.List()->size());
  if (!placed.meetsHeadRules) notice_ += QStringLiteral("头不合规定，请手工调整。");
}

bool PhotoSession::ReadBoardLater(std::function<void()> finished) {
  if (board_->Underway()) return false;
  BeginShortcut();
  RequireSheet();
  if (mode_ != SessionMode::Student) {
    notice_ = QStringLiteral("整张纸配对只用于学生相片。");
    return false;
  }
  found_.Reveal();
  if (drag_.Active() || sheet_.isNull()) return false;
  BoardSource source{.sheet = sheet_,
                     .photos = {},
                     .heads = {},
                     .alphabet = NumberAlphabet(startup_.students, startup_.numberLength),
                     .ratio = HeldRatio(),
                     .quality = preview_.Quality(),
                     .rules = rules_,
                     .form = std::nullopt,
                     .formNumbers = FormNumbers(startup_)};
  found_.Collect();
  // The search still under way: the reading waits for it on its own
  // thread, and the window paints on meanwhile.
  if (!found_.List() && found_.Searching()) {
    board_->StartWhenFound(found_.Searched(), std::move(source), std::move(finished));
    return true;
  }
  const std::vector<FoundPhoto>& photos = found_.All(sheet_);
  if (photos.empty()) {
    notice_ = NoPhotoNotice(found_);
    return false;
  }
  source.photos = photos;
  source.form = found_.Form();
  for (std::size_t i = 0; i < photos.size(); ++i) {
    source.heads.push_back(found_.HeadMeasured(i)
                               ? BoardSource::KnownHead{true, found_.HeadOf(i, sheet_)}
                               : BoardSource::KnownHead{});
  }
  board_->Start(std::move(source), std::move(finished));
  return true;
}

bool PhotoSession::BoardReadUnderway() const noexcept { return board_->Underway(); }

bool PhotoSession::BoardReadCancelled() const noexcept { return board_->Cancelled(); }

BoardReadProgress PhotoSession::BoardProgress() const noexcept { return board_->Progress(); }

void PhotoSession::CancelBoardRead() noexcept { board_->Cancel(); }

void PhotoSession::FinishBoardRead() {
  board_->Cancel();
  try {
    board_->Take();
  } catch (const std::exception&) {
    // Cancelled: nobody asked for its error.
  }
}

std::unique_ptr<SheetBoard> PhotoSession::TakeBoard() {
  std::optional<BoardRead> read;
  try {
    read = board_->Take();
  } catch (const std::exception&) {
    // A search the read waited for failed: the next press searches again.
    found_.FinishSearch();
    found_.DropFailedSearch();
    throw;
  }
  if (!read) return nullptr;
  // A read that waited for the search: its photos are the list's now.
  found_.FinishSearch();
  found_.Collect();
  if (read->photos.empty()) {
    notice_ = NoPhotoNotice(found_);
    return nullptr;
  }
  // Measured as HeadOf measures, so Ctrl+N on these photos measures no more.
  const std::optional<std::vector<FoundPhoto>>& listed = found_.List();
  if (listed && listed->size() == read->photos.size()) {
    for (std::size_t i = 0; i < read->photos.size(); ++i) {
      if (!found_.HeadMeasured(i)) found_.KeepHead(i, read->photos[i].head);
    }
  }
  SheetBoard::HasPhoto hasPhoto = [this](const QByteArray& entry) {
    return students_.HasPhoto(entry);
  };
  if (read->form) {
    return std::make_unique<SheetBoard>(std::move(read->photos), std::move(*read->form), startup_,
                                        rules_, std::move(hasPhoto));
  }
  return std::make_unique<SheetBoard>(std::move(read->photos), read->labels, startup_, rules_,
                                      std::move(hasPhoto));
}

std::unique_ptr<SheetBoard> PhotoSession::OpenBoard() {
  if (!ReadBoardLater(nullptr)) return nullptr;
  return TakeBoard();
}

}  // namespace zubrelt
