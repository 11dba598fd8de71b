#include "session/current_cut.h"

#include "imaging/cut_and_turn.h"

namespace zubrelt {

PixelRect SavedCutRect(const PixelRect& saved, QSize sheet) {
  return saved.IsEmpty() ? PixelRect{0, 0, sheet.width(), sheet.height()} : saved;
}

void CurrentCut::Restore(const QImage& sheet, const PixelRect& saved, std::int32_t storedTurns,
                         const QImage& precut) {
  pixels_ = QImage();
  rect_ = SavedCutRect(saved, sheet.size());
  if (!precut.isNull()) {
    pixels_ = precut;
  } else {
    pixels_ = saved.IsEmpty() ? WholePictureCopy(sheet) : CutRect(sheet, saved);
  }
  turns_ = CutTurns{0, storedTurns};
}

void CurrentCut::Take(const QImage& sheet, const PixelRect& rect, int turns) {
  QImage cut = CutRect(sheet, rect);
  for (int i = 0; i < turns; ++i) cut = TurnClockwise(cut);
  pixels_ = cut;
  turns_.given = turns;
  rect_ = rect;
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
