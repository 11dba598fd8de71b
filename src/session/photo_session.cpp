#include "session/photo_session.h"

#include <climits>
#include <cstdlib>
#include <utility>

#include <QString>

#include "imaging/bmp_reader.h"
#include "imaging/cut_and_turn.h"
#include "imaging/jpeg_picture.h"
#include "imaging/picture_kind.h"
#include "platform/error.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "session/selection.h"
#include "session/student_entry.h"
#include "session/window_metrics.h"

namespace zubrelt {

namespace {

// Both in the working directory the tool was started in, which it never changes.
const QByteArray kSheetFile = QByteArrayLiteral("tempyy.bmp");
const QByteArray kPreviewFile = QByteArrayLiteral("tempyy.jpg");

// The slider shows the stored position's magnitude, at most 100. The most
// negative value has no positive magnitude and leaves the slider at 0.
int StartSliderPosition(std::int32_t stored) {
  if (stored == INT32_MIN) return 0;
  const int magnitude = std::abs(stored);
  return magnitude > 100 ? 100 : magnitude;
}

// The records application names a conversion source whose last three bytes
// must be "jpg" or "bmp" exactly, letter case included and no point looked
// for; the picture is then loaded by the text after its last point, without
// regard to case. "x.JPG" is thus refused while "xbmp" passes and then fails
// to load: both are what the records application has always met.
enum class SourceSuffix { Jpg, Bmp, Other };

SourceSuffix SourceSuffixOf(const QByteArray& sourceName) {
  const QByteArray suffix = sourceName.right(3);
  if (suffix == "jpg") return SourceSuffix::Jpg;
  if (suffix == "bmp") return SourceSuffix::Bmp;
  return SourceSuffix::Other;
}

QImage AsRgb888(const QImage& picture) {
  if (picture.isNull() || picture.format() == QImage::Format_RGB888) return picture;
  return picture.convertToFormat(QImage::Format_RGB888);
}

// A picture file loaded by the kind its extension names.
QImage LoadPictureFile(const QByteArray& gbkPath) {
  const PictureKind kind = PictureKindOf(gbkPath);
  if (kind == PictureKind::Jpeg) {
    JpegPicture jpeg;
    jpeg.LoadFromFile(ToFsPath(gbkPath), FromGbk(gbkPath));
    return AsRgb888(jpeg.Picture());
  }
  if (kind == PictureKind::Bitmap) return LoadBmpFile(ToFsPath(gbkPath), FromGbk(gbkPath));
  // Icons and metafiles are known kinds but never a sheet to cut.
  throw Error(QStringLiteral("位图图象无效"));
}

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

PhotoSession::~PhotoSession() = default;

// The mode is a question to the disk, asked anew by start-up and by every
// save: a source that appears or vanishes meanwhile changes what a save does.
bool PhotoSession::ConversionSourcePresent() const {
  return startup_.conversionAsked &&
         FileExists(ToFsPath(startup_.sourceFolder + startup_.sourceName));
}

void PhotoSession::Refuse() {
  refused_ = true;
  settings_.reset();
}

void PhotoSession::Start() {
  settings_.emplace(SettingsPathIn(programDir_).toStdString());
  swallowNextPreviewRequest_ = true;
  drag_.reset();
  frame_.reset();

  startup_ = ReadStartupSettings(*settings_);
  mode_ = ConversionSourcePresent() ? SessionMode::Conversion : SessionMode::Student;
  rules_ = mode_ == SessionMode::Student ? PhotoRulesFrom(startup_) : PhotoRules{};
  aspectLocked_ = startup_.aspectLocked;
  actualSizeView_ = startup_.actualSizeView;

  // The slider starts at 0 and reports a move to any other position, and
  // start-up swallows that report.
  sliderPosition_ = StartSliderPosition(startup_.savedSliderPosition);
  if (sliderPosition_ != 0) RequestPreview();

  if (!FileExists(ToFsPath(kSheetFile)) && !ConversionSourcePresent()) {
    Refuse();
    return;
  }

  cutOut_ = QImage();
  sheet_ = LoadSource();
  if (refused_) return;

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
  if (saved.IsEmpty()) {
    cutOut_ = WholePictureCopy(sheet_);
    selection_ = PixelRect{0, 0, sheet_.width(), sheet_.height()};
  } else {
    cutOut_ = CutRect(sheet_, saved);
    selection_ = saved;
  }
  // Turns at start-up only rebuild the cut; the count is already stored.
  cutTurns_ = 0;
  quarterTurns_ = startup_.savedQuarterTurns;
  TurnCutOut(quarterTurns_);
  RequestPreview();
  RequestPreview();
}

QImage PhotoSession::LoadSource() {
  if (!ConversionSourcePresent()) return LoadPictureFile(kSheetFile);
  const QByteArray source = startup_.sourceFolder + startup_.sourceName;
  switch (SourceSuffixOf(startup_.sourceName)) {
    case SourceSuffix::Jpg: {
      JpegPicture jpeg;
      jpeg.LoadFromFile(ToFsPath(source), FromGbk(source));
      return AsRgb888(jpeg.Picture());
    }
    case SourceSuffix::Bmp:
      return LoadPictureFile(source);
    case SourceSuffix::Other:
      break;
  }
  prompts_.ShowPlain(QStringLiteral("所选的图形文件不符合要求，请选择BMP或JPG格式。"));
  Refuse();
  return QImage();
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
  RemakePreview(static_cast<std::uint8_t>(Quality()));
  // The preview shown, and later saved, is the file as read back.
  if (FileExists(ToFsPath(kPreviewFile))) preview_ = LoadPhotoFile(kPreviewFile);
}

// The preview from JPEG data made already, written and read back as a remake
// writes and reads it.
void PhotoSession::ShowPreviewBytes(const QByteArray& jpeg) {
  JpegPicture made;
  made.LoadFromBytes(jpeg);
  made.SaveToFile(ToFsPath(kPreviewFile), FromGbk(kPreviewFile), Durability::Scratch);
  preview_ = LoadPhotoFile(kPreviewFile);
}

void PhotoSession::RemakePreview(std::uint8_t quality) {
  ++previewEncodeCount_;
  JpegPicture encoded;
  encoded.SetQuality(quality);
  encoded.SetDotsPerInch(rules_.dotsPerInch);
  encoded.Assign(PhotoPixels());
  // Rewritten at every step of the slider: renamed into place whole, but not
  // flushed to the disk.
  encoded.SaveToFile(ToFsPath(kPreviewFile), FromGbk(kPreviewFile), Durability::Scratch);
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
  if (ConversionSourcePresent()) {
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
