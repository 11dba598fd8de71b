#include "session/current_cut.h"

#include <utility>

#include "imaging/cut_and_turn.h"

namespace zubrelt {

namespace {

bool HasSizeOf(const QImage& picture, const PixelRect& rect) {
  return picture.width() == rect.Width() && picture.height() == rect.Height();
}

}  // namespace

PixelRect SavedCutRect(const PixelRect& saved, QSize sheet) {
  return saved.IsEmpty() ? PixelRect{0, 0, sheet.width(), sheet.height()} : saved;
}

void CurrentCut::Restore(const QImage& sheet, const PixelRect& saved, std::int32_t storedTurns,
                         const QImage& precut, double savedAngleDegrees) {
  pixels_ = QImage();
  spare_ = QImage();
  sharesSheet_ = false;
  cut_ = SavedCut(saved, savedAngleDegrees, sheet.size());
  if (!precut.isNull()) {
    pixels_ = precut;
  } else {
    pixels_ = saved.IsEmpty() ? WholePictureCopy(sheet) : CutTurnedRect(sheet, cut_);
  }
  turns_ = CutTurns{0, storedTurns};
}

TurnedCut SavedCut(const PixelRect& saved, double savedAngleDegrees, QSize sheet) {
  if (saved.IsEmpty()) return TurnedCut{SavedCutRect(saved, sheet), 0};
  return TurnedCut{saved, savedAngleDegrees};
}

void CurrentCut::Take(const QImage& sheet, const TurnedCut& turned, int turns) {
  // An upright cut is written over the cut before the last one, which
  // nothing shares by now (the last one may still be held by the preview):
  // a step of the keyboard then takes no fresh memory. A turned cut is
  // sampled anew. Nothing here changes until every picture is made.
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
  QImage cut = std::move(spare_);
  if (turned.IsTurned()) {
    cut = CutTurnedRect(sheet, turned);
  } else {
    CutRectInto(sheet, turned.rect, cut);
  }
  QImage other;
  for (int i = 0; i < turns; ++i) {
    TurnClockwiseInto(cut, other);
    std::swap(cut, other);
  }
  QImage last = std::exchange(pixels_, std::move(cut));
  turns_.given = turns;
  cut_ = turned;
  const bool lastShared = std::exchange(sharesSheet_, false);
  if (HasSizeOf(other, cut_.rect)) {
    KeepSpare(std::move(other), false);
  } else {
    KeepSpare(std::move(last), lastShared);
  }
}

void CurrentCut::TurnPixels() {
  QImage turned = std::move(spare_);
  TurnClockwiseInto(pixels_, turned);
  KeepSpare(std::exchange(pixels_, std::move(turned)), std::exchange(sharesSheet_, false));
  turns_.given = (turns_.given + 1) % 4;
}

void CurrentCut::KeepSpare(QImage picture, bool shared) {
  // One that shares the sheet's pixels cannot be written over.
  if (shared) return;
  // Only a picture the next cut can be written into is worth its memory: a
  // whole sheet cut at start-up is let go.
  if (picture.format() == pixels_.format() && HasSizeOf(picture, cut_.rect)) {
    spare_ = std::move(picture);
  }
}

std::int32_t CurrentCut::CountTurn() {
  turns_.stored = static_cast<std::int32_t>((std::int64_t{turns_.stored} + 1) % 4);
  return turns_.stored;
}

}  // namespace zubrelt
