#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QList>

#include "session/form/form_pairing.h"
#include "session/form/form_reading.h"

namespace zubrelt {

// A scanned page of the class form as the board takes it: each print's
// pairing by its box, and what the page tells of the students without a
// print, for the summary after a save.
struct FormSheet {
  // One a print, in the order PrintsOnPage gives the prints.
  std::vector<FormPrintPairing> pairings;
  // The numbers of the list whose box on the page holds no print, in the
  // boxes' order: named by the box's code, or by its place on a page whose
  // code proves it holds today's list.
  QList<QByteArray> emptyBoxes;
  // Every number the page's boxes name, when each box names one for sure;
  // nothing when a box's student is not known (its code unread on a page
  // whose place cannot be trusted), so that nobody is said to be missing
  // from the scan on a guess.
  std::optional<QList<QByteArray>> onPage;
  // The page's grid, for the board to lay the prints out where their boxes
  // are: its columns and its boxes (none when the page code was not read).
  int columns = 0;
  int boxes = 0;
};

// The page paired against today's list: its numbers in order, as
// FormStudentsOf gives them.
FormSheet FormSheetOf(const FormScanRead& page, const QList<QByteArray>& numbers);

}  // namespace zubrelt
