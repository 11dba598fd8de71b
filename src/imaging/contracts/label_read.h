#pragma once

#include <QString>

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
};

}  // namespace zubrelt
