// Sheets of printed photos with a printed label by each (a student's
// number, often with a Chinese name beside it), drawn in real fonts, with
// the truth kept beside each sheet: the label reader's benchmark set and its
// test fixtures. Needs a QGuiApplication, since text is drawn with fonts.

#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "photo_sheet_maker.h"

namespace zubrelt::sheets {

// A font Debian ships, loaded from its file.
struct LabelFont {
  QString name;    // as the benchmark names it
  QString family;  // as Qt gives it once the file is loaded
};

// The label fonts whose files are on this machine (DejaVu, Liberation,
// WenQuanYi Zen Hei, Noto CJK), each loaded once; a missing file is skipped.
const std::vector<LabelFont>& LabelFonts();
// The one of that name, or nullptr when its file is missing.
const LabelFont* LabelFontNamed(const QString& name);

// The label printed by one photo.
struct LabelPlan {
  QString number;  // empty: the photo carries no label
  QString name;    // a Chinese name printed beside the number, or empty
  bool nameFirst = false;
  bool above = false;  // printed above the photo instead of under it
  QString family;
  double points = 12;
  double gapMm = 2;  // from the photo's edge to the text
};

struct LabelledSheetPlan {
  SheetPlan sheet;                // drawn at 300 dpi
  std::vector<LabelPlan> labels;  // one for each of its photos
};

struct LabelledSheet {
  Sheet sheet;  // at the dpi asked for, its pixels per metre set to it
  int dpi = 300;
  std::vector<LabelPlan> labels;  // the truth, one for each photo
};

// Plan `index` of the set made from `seed`: an A4 sheet of twenty 1-inch
// photos in four columns, each labelled under it (above it on a quarter of
// the sheets) with an 8- to 10-digit number, half of them with a name, in
// one of LabelFonts() at 8 to 14 pt; about one photo in twelve unlabelled.
LabelledSheetPlan PlanLabelledSheet(std::uint32_t seed, int index);

// The plan drawn at 300 dpi, the labels printed on it and then blurred and
// noised like the rest of the scan, reduced to `dpi` as a scanner would
// see it (each pixel the mean of what it covers).
LabelledSheet RenderLabelledSheet(const LabelledSheetPlan& plan, int dpi);

}  // namespace zubrelt::sheets
