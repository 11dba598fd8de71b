#pragma once

#include <array>
#include <cstdint>

#include <QImage>
#include <QSize>

#include "imaging/turned_cut.h"
#include "platform/pixel_rect.h"

namespace zubrelt {

// The quarter turns of the cut, counted two ways, because the pixels and the
// settings file count them differently.
struct CutTurns {
  // Clockwise quarter turns the pixels were given since they were cut (0 to
  // 3). A keyboard step cuts anew and gives the new pixels as many.
  int given = 0;
  // Compatibility: the count the settings file holds, kept by the records
  // application's own arithmetic. It may be negative; a turn adds one and
  // keeps the remainder of truncating division (-3 becomes -2); start-up
  // turns the pixels only for a positive count. Only a new rectangle (a
  // release, a photo taken from the sheet) sets it back to 0.
  std::int32_t stored = 0;
};

// The rectangle a saved one gives on a sheet of that size. Compatibility:
// a rectangle stored empty (right not past left, or bottom not past top, the
// corners taken as stored) gives the whole sheet, as the records
// application expects of a first start.
PixelRect SavedCutRect(const PixelRect& saved, QSize sheet);
// The same with the saved angle, which an empty rectangle does not keep.
TurnedCut SavedCut(const PixelRect& saved, double savedAngleDegrees, QSize sheet);

// The current cut: the sheet rectangle it was taken from and the angle the
// sheet was turned by about its centre (0 for an upright cut), its pixels,
// given quarter turns, and its turns. Every preview and photo is made from
// these pixels.
class CurrentCut {
 public:
  // Start-up: the saved rectangle (see SavedCutRect) at the saved angle, no
  // quarter turns given, with the stored count as saved; an upright cut
  // lying on the sheet reads the sheet's pixels in place. `precut`, when not
  // null, is the same cut from the same sheet already, read in place or not.
  // The whole sheet that an empty rectangle stands for is never turned.
  void Restore(const QImage& sheet, const PixelRect& saved, std::int32_t storedTurns,
               const QImage& precut = QImage(), double savedAngleDegrees = 0);
  // Cuts `cut` from the sheet and gives it `turns` clockwise quarter turns;
  // the stored count stays as it is. The pixels of an upright cut two takes
  // back are written over when of the same size and shared with nothing
  // else.
  void Take(const QImage& sheet, const TurnedCut& cut, int turns);
  void Take(const QImage& sheet, const PixelRect& rect, int turns) {
    Take(sheet, TurnedCut{rect, 0}, turns);
  }
  // One clockwise quarter turn of the pixels; the stored count stays.
  void TurnPixels();
  // Counts one turn of the clerk's in the stored count and gives the new count.
  std::int32_t CountTurn();
  void ClearStoredTurns() { turns_.stored = 0; }

  const QImage& Pixels() const { return pixels_; }
  const PixelRect& Rect() const { return cut_.rect; }
  const TurnedCut& Turned() const { return cut_; }
  const CutTurns& Turns() const { return turns_; }

 private:
  QImage TakeSpare(QSize size);
  void KeepSpare(QImage picture, bool shared);

  QImage pixels_;
  // Pictures of the cut's size or of its quarter-turned size (the last
  // pixels but one, and the picture a quarter turn was made from), kept to
  // be written over by the next cut.
  std::array<QImage, 2> spares_;
  // pixels_ points into the sheet (SharedCutRect) and cannot be a spare.
  bool sharesSheet_ = false;
  TurnedCut cut_;
  CutTurns turns_;
};

}  // namespace zubrelt
