#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "session/form/form_plan.h"
#include "session/form/form_reading.h"

// Which student each print found on a scanned form belongs to. The worst
// fault is a photo saved under another student's number, so a print is
// paired only by its box's own code, or by its box's place on a page whose
// code proves the page holds today's list in today's order; anything else
// is left for the clerk, and never paired by order.

namespace zubrelt {

enum class FormPairing {
  // The box's code names a student of the list.
  ByCode,
  // Its code could not be read; the page's digest matches today's list for
  // that page, so the box's place names the student.
  ByPlace,
  // Its code could not be read nor its place trusted; the number printed
  // under it, read as a label is read, names the student.
  ByPrintedNumber,
  // Its code names a number the list does not hold: never written.
  NotInList,
  // Its student has a print in another box of the scan too (a page scanned
  // twice, or one number twice in the list): neither is written.
  Twice,
  // Its code could not be read (or named nobody) and the page's place
  // cannot be trusted, or code and place disagree.
  Unpaired,
};

// The text a box shows for a code whose number the list does not hold.
inline constexpr char16_t kNotInListText[] = u"不在名单中";

// One found print and the student it goes to.
struct FormPrintPairing {
  std::size_t page = 0;  // of the scans given
  std::size_t box = 0;   // on that page, in the layout's order
  FormPairing how = FormPairing::Unpaired;
  // The student's number for ByCode and ByPlace (and the number read for
  // NotInList and Twice); nothing for Unpaired.
  std::optional<QByteArray> number;
  bool Written() const {
    return how == FormPairing::ByCode || how == FormPairing::ByPlace ||
           how == FormPairing::ByPrintedNumber;
  }
};

// The students today's list puts on page `page` (1-based) of a form of
// `shape`, in order: what that page's digest must match.
QList<QByteArray> TodaysPage(const QList<QByteArray>& numbers, const FormShape& shape,
                             std::int32_t page);

// Today's students of the page, in its boxes' order, when its code proves
// that it holds today's list for that page in that order (its digest and
// box count) and no box's code names another student than its place, so a
// box's place names its student; nothing otherwise.
std::optional<QList<QByteArray>> TrustedPlaces(const FormScanRead& page,
                                               const QList<QByteArray>& numbers);

// Whether a box's code names nobody: unread, or no payload of a box.
bool CodeSaysNothing(const FormBoxFound& box);

// Every print found on the pages read, paired against today's list (its
// numbers in order, as FormStudentsOf gives them). Boxes with no print
// pair nothing. A box neither its code nor its place names is paired by
// its printedNumber, when one was read.
std::vector<FormPrintPairing> PairFormPrints(const std::vector<FormScanRead>& pages,
                                             const QList<QByteArray>& numbers);

}  // namespace zubrelt
