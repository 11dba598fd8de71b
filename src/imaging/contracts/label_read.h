#pragma once

#include <QString>

#include "platform/pixel_rect.h"

namespace zubrelt {

// What was read of the label printed by a found photo.
struct LabelRead {
  enum class State {
    Absent,      // the photo carries no label at all
    Unreadable,  // a label is there, but the reader could not make it out
    Read,        // the reader gave `text` with `confidence`
  };
  State state = State::Absent;
  QString text;             // as the reader gave it, spaces and all
  double confidence = 0.0;  // 0 to 100, as Tesseract gives it
  // The part of the sheet the label was read from, as the sheet has it (the
  // upright bounds, should the reader follow a turned print): the line of
  // ink with a little paper round it, in sheet pixels. Shown to the clerk
  // beside what was read; empty when no ink was found.
  PixelRect strip = {};
};

}  // namespace zubrelt
