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
  // Why a label that is there could not be read, for the clerk: each asks
  // for something else (a better scan, the sheet itself, typing the number).
  enum class Reason {
    None,                // not Unreadable, or no more to tell
    TooFaint,            // marks too light to be read as print
    Cut,                 // it runs on past the photo's edge, the sheet's or a neighbour's
    NotListsCharacters,  // strokes that are none of the list's characters
    Handwritten,         // uneven as a hand writes: a written number is never read
    Unsure,              // read, but two readings of it disagree
    OutOfPlace,          // too tall for a label, or farther off than labels are printed
  };
  State state = State::Absent;
  QString text;             // as the reader gave it, spaces and all
  double confidence = 0.0;  // 0 to 100, as Tesseract gives it
  // Why a label seen was not read; None unless `state` is Unreadable.
  Reason reason = Reason::None;
  // The part of the sheet the label was read from, as the sheet has it (the
  // upright bounds of the strip levelled along a turned print): the line of
  // ink with a little paper round it, in sheet pixels. Shown to the clerk
  // beside what was read; empty when no ink was found.
  PixelRect strip = {};
};

}  // namespace zubrelt
