#include "session/current_cut.h"

#include "imaging/cut_and_turn.h"

namespace zubrelt {

PixelRect SavedCutRect(const PixelRect& saved, QSize sheet) {
  return saved.IsEmpty() ? PixelRect{0, 0, sheet.width(), sheet.height()} : saved;
}

void CurrentCut::Restore(const QImage& sheet, const PixelRect& saved, std::int32_t storedTurns,
                         const QImage& precut, double savedAngleDegrees) {
  pixels_ = QImage();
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

void CurrentCut::Take(const QImage& sheet, const TurnedCut& cut, int turns) {
  QImage pixels = CutTurnedRect(sheet, cut);
  for (int i = 0; i < turns; ++i) pixels = TurnClockwise(pixels);
  pixels_ = pixels;
  turns_.given = turns;
  cut_ = cut;
}

void CurrentCut::TurnPixels() {
  pixels_ = TurnClockwise(pixels_);
  turns_.given = (turns_.given + 1) % 4;
}

std::int32_t CurrentCut::CountTurn() {
  turns_.stored = static_cast<std::int32_t>((std::int64_t{turns_.stored} + 1) % 4);
  return turns_.stored;
}

}  // namespace zubrelt
