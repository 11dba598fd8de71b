// The clerk's fast path: keyboard steps of the cut, the photos found on the
// sheet, saving and moving on to the next student, the quality search for
// the size range, the roster, the help box. Nothing here changes what a
// session does unless the clerk uses a shortcut or the [photo] section sets
// a rule; the search for photos only reads the sheet.

#include <map>

#include <QStringList>

#include "imaging/area_scale.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_picture.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "session/photo_search.h"
#include "session/photo_session.h"
#include "session/prompts.h"
#include "session/roster.h"

namespace zubrelt {

const QImage& PhotoSession::PhotoPixels() {
  if (!rules_.size) return cutOut_;
  if (photoPixels_.isNull() || photoPixelsOf_ != cutOut_.cacheKey()) {
    photoPixels_ = ScaleToCover(cutOut_, rules_.size->width(), rules_.size->height());
    photoPixelsOf_ = cutOut_.cacheKey();
  }
  return photoPixels_;
}

// ---------------------------------------------------------------------------
// Keyboard steps of the cut

// Unlike a release, a step keeps the turns the cut had, and the stored count.
void PhotoSession::NudgeCut(int dx, int dy) {
  fastPathUsed_ = true;
  notice_.clear();
  if (Dragging() || sheet_.isNull()) return;
  const PixelRect moved = NudgedCut(selection_, dx, dy, sheet_.size());
  if (moved != selection_) TakeCut(moved, cutTurns_);
}

void PhotoSession::ResizeCut(CutResize how) {
  fastPathUsed_ = true;
  notice_.clear();
  if (Dragging() || sheet_.isNull()) return;
  const std::optional<LockRatio> ratio =
      aspectLocked_ ? std::optional<LockRatio>(rules_.Ratio()) : std::nullopt;
  const PixelRect resized = ResizedCut(selection_, how, ratio, sheet_.size());
  if (resized != selection_) TakeCut(resized, cutTurns_);
}

// ---------------------------------------------------------------------------
// Photos found on the sheet

void PhotoSession::FindPhotosLater(std::function<void()> finished) {
  if (search_ || found_ || sheet_.isNull()) return;
  search_ = std::make_unique<PhotoSearch>(sheet_, std::move(finished));
}

void PhotoSession::CollectFoundPhotos() {
  if (found_ || !search_ || !search_->Finished() || search_->Failed()) return;
  SetFoundPhotos(search_->Take());
  search_.reset();
}

void PhotoSession::FinishPhotoSearch() {
  if (search_) search_->Wait();
}

void PhotoSession::SetFoundPhotos(std::vector<FoundPhoto> photos) {
  found_ = std::move(photos);
  taken_.reset();
}

void PhotoSession::TakeFoundPhoto(int step) {
  fastPathUsed_ = true;
  foundPhotosShown_ = true;
  notice_.clear();
  if (Dragging() || sheet_.isNull()) return;
  if (!found_) {
    // Not found yet: wait for the search, or search now. A failed search is
    // dropped, so the next press tries again.
    std::unique_ptr<PhotoSearch> search = std::move(search_);
    if (!search) search = std::make_unique<PhotoSearch>(sheet_, nullptr);
    SetFoundPhotos(search->Take());
  }
  const auto count = static_cast<std::int64_t>(found_->size());
  if (count == 0) {
    notice_ = QStringLiteral("在扫描的纸上没有找到相片。");
    return;
  }
  // The first press of either key starts at its end of the order.
  const std::int64_t from = taken_ ? static_cast<std::int64_t>(*taken_) : (step > 0 ? -1 : count);
  const auto index = static_cast<std::size_t>(((from + step) % count + count) % count);
  taken_ = index;
  const std::optional<LockRatio> ratio =
      aspectLocked_ ? std::optional<LockRatio>(rules_.Ratio()) : std::nullopt;
  const PixelRect cut = CutOfFoundPhoto((*found_)[index], ratio, sheet_.size());
  if (!cut.IsEmpty()) TakeNewCut(cut);
  notice_ = QStringLiteral("纸上的第 %1 张相片，共 %2 张。").arg(index + 1).arg(count);
}

// ---------------------------------------------------------------------------
// Saving and moving on

AfterSave PhotoSession::SaveAndMoveOn() {
  fastPathUsed_ = true;
  notice_.clear();
  const int written = photosWritten_;
  const AfterSave after = Save();
  if (mode_ != SessionMode::Student || photosWritten_ == written) return after;
  const QList<QByteArray>& students = startup_.students;
  const std::optional<qsizetype> next =
      NextWithoutPhoto(students, students.indexOf(chosenEntry_),
                       [this](const QByteArray& entry) { return HasPhoto(entry); });
  if (next) {
    ChooseStudent(students[*next]);
  } else {
    notice_ = QStringLiteral("名单中的学生都已有相片。");
  }
  return after;
}

bool PhotoSession::ConfirmSizeOutsideRange() {
  if (!rules_.HasRange() || !preview_ || rules_.InRange(preview_->Data().size())) return true;
  const QString text = QStringLiteral("相片文件为 %1，不符合规定的大小（%2）。是否仍然存盘？")
                           .arg(KilobyteText(preview_->Data().size()), RangeText(rules_));
  return prompts_.AskConfirmation(text) == Answer::Yes;
}

// ---------------------------------------------------------------------------
// The quality for the size range

void PhotoSession::FitQualityToRange() {
  fastPathUsed_ = true;
  notice_.clear();
  if (!rules_.HasRange()) {
    notice_ = QStringLiteral("设置文件的 [photo] 节没有规定相片文件的大小（minkb、maxkb）。");
    return;
  }
  if (cutOut_.isNull()) return;
  std::map<int, QByteArray> made;
  const std::optional<int> quality = HighestFittingQuality(rules_, [&](int tried) -> std::int64_t {
    ++previewEncodeCount_;
    const QByteArray& jpeg = made[tried] =
        EncodeJpeg(PhotoPixels(), static_cast<std::uint8_t>(tried), rules_.dotsPerInch);
    return jpeg.size();
  });
  if (!quality) {
    notice_ =
        QStringLiteral("没有一种质量能使相片文件符合规定的大小（%1）。").arg(RangeText(rules_));
    return;
  }
  const QByteArray& jpeg = made[*quality];
  sliderPosition_ = 100 - *quality;
  // The position is stored before the preview changes, as for every preview.
  settings_->Write(setting::kSliderPosition, sliderPosition_);
  ShowPreviewBytes(jpeg);
  notice_ = QStringLiteral("质量 %1：相片文件 %2，符合规定的大小（%3）。")
                .arg(*quality)
                .arg(KilobyteText(jpeg.size()), RangeText(rules_));
}

// ---------------------------------------------------------------------------
// The roster

bool PhotoSession::HasPhoto(const QByteArray& entry) const {
  return FileExists(ToFsPath(PhotoPathOf(startup_.photoFolder, entry, startup_.numberLength)));
}

int PhotoSession::PhotoCount() const {
  int count = 0;
  for (const QByteArray& entry : startup_.students) count += HasPhoto(entry) ? 1 : 0;
  return count;
}

// ---------------------------------------------------------------------------
// Help

namespace {

QString RuleValue(bool set, const QString& value) { return set ? value : QStringLiteral("未设定"); }

}  // namespace

void PhotoSession::ShowShortcutHelp() {
  fastPathUsed_ = true;
  const PhotoRules& r = rules_;
  const QStringList lines = {
      QStringLiteral("快捷键（焦点在任何控件上都可用）："),
      QStringLiteral("Ctrl+←/→/↑/↓：切取框移动 1 个像素，加按 Shift 移动 10 个像素"),
      QStringLiteral("Ctrl+= 或 Ctrl++：切取框放大；Ctrl+-：缩小"),
      QStringLiteral("Ctrl+N：切取纸上的下一张相片；Ctrl+Shift+N：上一张"
                     "（从上到下、从左到右，到头后从另一头接着）"),
      QStringLiteral("Ctrl+S：相片存盘，然后选择名单中下一个还没有相片的学生"),
      QStringLiteral("Ctrl+F：选择使相片文件符合规定大小的最高质量"),
      QStringLiteral("F1：本说明"),
      QString(),
      QStringLiteral("设置文件 xjpara.ini 的 [photo] 节（只用于学生相片）："),
      QStringLiteral("width、height：相片的宽和高（像素）。当前：") +
          RuleValue(r.size.has_value(),
                    r.size ? QStringLiteral("%1 × %2").arg(r.size->width()).arg(r.size->height())
                           : QString()),
      QStringLiteral("minkb、maxkb：相片文件大小的范围（1 KB = 1024 字节）。当前：") +
          RuleValue(r.HasRange(), RangeText(r)),
      QStringLiteral("dpi：写入相片的分辨率（每英寸点数）。当前：") +
          RuleValue(r.dotsPerInch != 0, QString::number(r.dotsPerInch)),
      QStringLiteral("不是正整数的值不起作用。"),
  };
  prompts_.ShowInformation(lines.join(QLatin1Char('\n')));
}

}  // namespace zubrelt
