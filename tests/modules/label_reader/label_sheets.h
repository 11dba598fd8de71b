#pragma once

// Small sheets of labelled photos for the label reader's tests, and what a
// read must be.

#include <optional>
#include <vector>

#include <QString>

#include "imaging/contracts/label_read.h"
#include "imaging/found_photo.h"
#include "labelled_sheet_maker.h"

namespace zubrelt::test {

inline const QString kDigits = QStringLiteral("0123456789");

// The true photo as the finder reports it, its bounds and turn included.
FoundPhoto PhotoOf(const sheets::TruePhoto& truth);
std::vector<FoundPhoto> PhotosOf(const sheets::Sheet& sheet);

// A label in the named face (of sheets::LabelFonts()), 2.2 mm from its photo.
sheets::LabelPlan Label(const QString& number, const QString& font, double points,
                        bool above = false);

// Photos of 25 x 35 mm at 300 dpi in `rows` rows of three, `rowGapMm` apart
// (room for a label between) and `pitchX` pixels from centre to centre, 18 mm
// from the sheet's sides,
// slightly turned; with `turn`, every photo turned by that many degrees,
// one way and the other by turns.
sheets::LabelledSheetPlan Grid(int rows, double rowGapMm, std::vector<sheets::LabelPlan> labels,
                               double pitchX = 420, std::optional<double> turn = std::nullopt);

void ExpectReadExactly(const LabelRead& read, const QString& number);
// A read that could pair a photo must be the truth.
void ExpectNeverConfidentlyWrong(const LabelRead& read, const QString& truth);

}  // namespace zubrelt::test
