#pragma once

#include <optional>
#include <vector>

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QTransform>

#include "session/form/form_plan.h"

// Scans of the class form as a clerk's scanner makes them: a page the
// writer drew, prints glued into its boxes off their places, then turned,
// scaled, blurred and noised, with the truth kept of where each print went.

namespace zubrelt::test {

enum class Glued {
  Empty,
  Print,       // a blue-backdrop print
  WhitePrint,  // a white-backdrop print on the paper's white
  OverCode,    // moved down over the box's own code
};

struct GluedPrint {
  Glued kind = Glued::Print;
  QPointF offMm;  // from its place
  double turnDegrees = 0;
  // Its size, when it is not the print the form is for; centred where
  // that one would be.
  std::optional<QSizeF> sizeMm{};
};

struct ScanOptions {
  int dotsPerInch = 300;
  int quarterTurns = 0;  // clockwise
  double skewDegrees = 0;
  double scale = 1.0;
  bool grey = false;
  bool blurAndNoise = true;
  // Varies the prints' grain and the sensor's noise from scan to scan.
  unsigned seed = 0;
};

struct PrintTruth {
  bool glued = false;
  QPointF centre;    // scan pixels
  double width = 0;  // scan pixels
  double height = 0;
  double pageAngleDegrees = 0;
};

struct FormScan {
  QImage scan;
  // Page millimetres to scan pixels, as the scan was made.
  QTransform toScan;
  std::vector<PrintTruth> prints;  // one a box, in order
};

// `glued` says what each box of page `page` gets; boxes beyond it stay
// empty.
FormScan MakeFormScan(const FormPlan& plan, std::size_t page, const std::vector<GluedPrint>& glued,
                      const ScanOptions& options);

// The prints a page of boxes gets in the tests: off their places and
// turned by up to the form's allowance, box 5 empty, box 7 white, box 12
// over its code.
std::vector<GluedPrint> TypicalGluing(std::size_t boxes);

// The prints a class glues, drawn from `seed`: each off its place by up to
// 3 mm each way and turned by up to 5 degrees either way, and among them
// two to four boxes left empty, one to three prints over their code and
// two to five white ones (fewer on a page of few boxes, every box a print
// of some kind or none).
std::vector<GluedPrint> VariedGluing(std::size_t boxes, unsigned seed);

}  // namespace zubrelt::test
