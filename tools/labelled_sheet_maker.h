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
  // A face made from someone's hand: numbers in it are written by hand.
  bool handwriting = false;
};

// The label fonts whose files are on this machine, each loaded once; a
// missing file is skipped. The printed faces first: Latin digits in DejaVu,
// Liberation and Noto, the Chinese faces Debian ships (WenQuanYi Zen Hei and
// Micro Hei, Noto Sans and Serif CJK, AR PL UKai and UMing); then Debian's
// handwriting faces.
const std::vector<LabelFont>& LabelFonts();
// The one of that name, or nullptr when its file is missing.
const LabelFont* LabelFontNamed(const QString& name);
// Those of LabelFonts() that are printed, or those that are handwriting.
std::vector<LabelFont> PrintedFaces();
std::vector<LabelFont> HandwritingFaces();

// What a label is put on the paper with.
enum class LabelInk { Print, BallpointBlack, BallpointBlue };

// The label printed by one photo.
struct LabelPlan {
  QString number;  // empty: the photo carries no label
  QString name;    // a Chinese name printed beside the number, or empty
  bool nameFirst = false;
  bool above = false;  // printed above the photo instead of under it
  QString family;
  double points = 12;
  double gapMm = 2;  // from the photo's edge to the text
  // Printed on the print's own paper, so turned with it; else level on the
  // sheet, whatever the print's turn.
  bool turnsWithPhoto = false;
  // Written by hand: each digit on its own, turned, sized and set off the
  // line a little differently (drawn from `hand`), in ballpoint ink.
  bool handwritten = false;
  LabelInk ink = LabelInk::Print;
  std::uint32_t hand = 0;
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
// Drawn from the seven faces of the set's first edition (DejaVu Sans and
// Serif, Liberation Sans, Serif and Mono, WenQuanYi Zen Hei, Noto Sans CJK),
// so its sheets stay the same as more faces come.
LabelledSheetPlan PlanLabelledSheet(std::uint32_t seed, int index);

// Sheets of the same layout with every label in the one face `face` (of
// LabelFonts()), 9 to 14 pt, a little more than half of them with a name.
LabelledSheetPlan PlanFaceSheet(std::uint32_t seed, int index, const QString& face);
// Sheets of prints each turned 1 to 3 degrees either way, as prints cut with
// their labels and laid down by hand are: every label printed on its print's
// paper and turned with it, in one of the printed faces, 9 to 14 pt.
LabelledSheetPlan PlanTurnedSheet(std::uint32_t seed, int index);
// Sheets whose numbers are written by hand in ballpoint, black or blue, in
// one of the handwriting faces, each digit turned and sized a little
// differently, 12 to 18 pt; some prints turned up to 3 degrees.
LabelledSheetPlan PlanHandwrittenSheet(std::uint32_t seed, int index);

// The plan drawn at 300 dpi, the labels printed on it and then blurred and
// noised like the rest of the scan, reduced to `dpi` as a scanner would
// see it (each pixel the mean of what it covers).
LabelledSheet RenderLabelledSheet(const LabelledSheetPlan& plan, int dpi);
// A sheet drawn at 300 dpi as scanned at `dpi` instead, the same way: one
// drawing serves every resolution.
LabelledSheet ScannedAt(const LabelledSheet& sheet, int dpi);

}  // namespace zubrelt::sheets
