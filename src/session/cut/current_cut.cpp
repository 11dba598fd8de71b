#include "session/cut/current_cut.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "imaging/cut_and_turn.h"

namespace zubrelt {

namespace {

// The size a picture of the rectangle has; a rectangle too large for any
// picture gives a size no spare has.
QSize PictureSize(const PixelRect& rect) {
  constexpr std::int64_t kLargest = std::numeric_limits<int>::max();
  return QSize(static_cast<int>(std::min(rect.Width(), kLargest)),
               static_cast<int>(std::min(rect.Height(), kLargest)));
}

}  // namespace

PixelRect SavedCutRect(const PixelRect& saved, QSize sheet) {
  return saved.IsEmpty() ? PixelRect{0, 0, sheet.width(), sheet.height()} : saved;
}

void CurrentCut::Restore(const QImage& sheet, const PixelRect& saved, std::int32_t storedTurns,
                         const QImage& precut, double savedAngleDegrees) {
  pixels_ = QImage();
  spares_ = {};
  sharesSheet_ = false;
  cut_ = SavedCut(saved, savedAngleDegrees, sheet.size());
  if (!precut.isNull()) {
    pixels_ = precut;
  } else {
    // An upright cut is the sheet's own pixels, as a step's is.
    pixels_ = saved.IsEmpty() ? WholePictureCopy(sheet) : CutTurnedRectShared(sheet, cut_);
  }
  sharesSheet_ = PointsInto(pixels_, sheet);
  turns_ = CutTurns{0, storedTurns};
}

TurnedCut SavedCut(const PixelRect& saved, double savedAngleDegrees, QSize sheet) {
  if (saved.IsEmpty()) return TurnedCut{SavedCutRect(saved, sheet), 0};
  return TurnedCut{saved, savedAngleDegrees};
}

void CurrentCut::Take(const QImage& sheet, const TurnedCut& turned, int turns) {
  // A cut is written over the cut before the last one, which nothing shares
  // by now (the last one may still be held by the preview), and its quarter
  // turns over the picture the last step turned from: a step of the
  // keyboard then takes no fresh memory. A turned cut is sampled anew.
  // Nothing here changes until every picture is made.
  if (!turned.IsTurned() && turns == 0) {
    // The encoder and the views only read the cut: an upright cut of a
    // sheet already in the cut's format is the sheet's own pixels, no copy.
    QImage shared = SharedCutRect(sheet, turned.rect);
    if (!shared.isNull()) {
      QImage last = std::exchange(pixels_, std::move(shared));
      turns_.given = 0;
      cut_ = turned;
      KeepSpare(std::move(last), std::exchange(sharesSheet_, true));
      return;
    }
  }
  QImage cut = TakeSpare(PictureSize(turned.rect));
  if (turned.IsTurned()) {
    cut = CutTurnedRect(sheet, turned);
  } else {
    CutRectInto(sheet, turned.rect, cut);
  }
  QImage other;
  for (int i = 0; i < turns; ++i) {
    if (other.isNull()) other = TakeSpare(cut.size().transposed());
    TurnClockwiseInto(cut, other);
    std::swap(cut, other);
  }
  QImage last = std::exchange(pixels_, std::move(cut));
  turns_.given = turns;
  cut_ = turned;
  KeepSpare(std::move(other), false);
  KeepSpare(std::move(last), std::exchange(sharesSheet_, false));
}

void CurrentCut::TurnPixels() {
  QImage turned = TakeSpare(pixels_.size().transposed());
  TurnClockwiseInto(pixels_, turned);
  KeepSpare(std::exchange(pixels_, std::move(turned)), std::exchange(sharesSheet_, false));
  turns_.given = (turns_.given + 1) % 4;
}

QImage CurrentCut::TakeSpare(QSize size) {
  for (QImage& spare : spares_) {
    if (!spare.isNull() && spare.size() == size) return std::move(spare);
  }
  return QImage();
}

void CurrentCut::KeepSpare(QImage picture, bool shared) {
  // One that shares the sheet's pixels cannot be written over.
  if (shared || picture.isNull() || picture.format() != pixels_.format()) return;
  // Only a picture the next cut, or one of its quarter turns, can be
  // written into is worth its memory: a whole sheet cut at start-up is let
  // go.
  const QSize upright = PictureSize(cut_.rect);
  auto fits = [&](const QImage& p) {
    return p.size() == upright || p.size() == upright.transposed();
  };
  if (!fits(picture)) return;
  for (QImage& spare : spares_) {
    if (spare.isNull() || !fits(spare) || spare.format() != picture.format()) {
      spare = std::move(picture);
      return;
    }
  }
  // A step with a quarter turn writes one picture of each size.
  if (spares_[0].size() == spares_[1].size() && picture.size() != spares_[0].size()) {
    spares_[0] = std::move(picture);
  }
}

std::int32_t CurrentCut::CountTurn() {
  turns_.stored = static_cast<std::int32_t>((std::int64_t{turns_.stored} + 1) % 4);
  return turns_.stored;
}

}  // namespace zubrelt
