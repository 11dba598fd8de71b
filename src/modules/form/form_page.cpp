#include "modules/form/form_page.h"

#include <algorithm>
#include <optional>

#include <QImage>
#include <opencv2/imgproc.hpp>

#include "modules/common/mat_bridge.h"
#include "modules/form/form_code_fit.h"
#include "modules/form/form_codes.h"
#include "modules/form/form_marks.h"
#include "modules/form/form_prints.h"
#include "modules/form/form_scan.h"

namespace zubrelt {

namespace {

// Codes are cropped at no less than this, so a 0.5 mm module stays three
// pixels even on a 150-dpi scan.
constexpr double kLeastCodePixelsPerMm = 6;
constexpr double kCodeMarginMm = 1;

cv::Mat GreyOf(const QImage& scan) {
  const MatView view = GreyOrRgbView(scan);
  if (view.mat.channels() == 1) return view.mat;
  cv::Mat grey;
  if (view.toRgb >= 0) {
    cv::Mat rgb;
    cv::cvtColor(view.mat, rgb, view.toRgb);
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
  } else {
    cv::cvtColor(view.mat, grey, cv::COLOR_RGB2GRAY);
  }
  return grey;
}

CodeRead CodeIn(const cv::Mat& grey, const form_scan::MmToScan& toScan, const FormRectMm& cell) {
  const double scale = std::max(kLeastCodePixelsPerMm, form_scan::PixelsPerMm(toScan));
  const cv::Mat crop = form_scan::UprightCrop(grey, toScan, cell, scale);
  const QImage image(crop.data, crop.cols, crop.rows, static_cast<qsizetype>(crop.step),
                     QImage::Format_Grayscale8);
  return DecodeCode(image);
}

// The code's own cell first; where a registration a little off cut into
// its quiet zone, the cell a millimetre larger (a line of the frame may
// then come in, which the decoder takes in its stride).
CodeRead CodeAt(const cv::Mat& grey, const form_scan::MmToScan& toScan, const FormRectMm& cell) {
  const CodeRead read = CodeIn(grey, toScan, cell);
  if (read.kind != CodeKind::None) return read;
  const double more = kCodeMarginMm;
  return CodeIn(grey, toScan,
                {cell.left - more, cell.top - more, cell.width + 2 * more, cell.height + 2 * more});
}

// The page's turn and its map onto the scan: by the key square where it is
// found, else by the one turn whose page code's place holds a code.
bool Register(const cv::Mat& grey, const FormPageRequest& request, FormPageRead& read,
              std::optional<form_scan::MmToScan>& toScan) {
  const form_marks::CornerMarks marks = form_marks::FindCornerMarks(grey, request);
  std::vector<int> turns;
  if (marks.keyCorner) {
    // The key marks the page's bottom-right corner, clockwise third.
    turns.push_back((*marks.keyCorner + 2) % 4);
  } else {
    turns = {0, 1, 2, 3};
  }
  // Two marks and a key are too little to take a sheet for a form by: the
  // page code must then be read too.
  const auto seen = std::count_if(marks.bends.begin(), marks.bends.end(),
                                  [](const auto& bend) { return bend.has_value(); });
  const bool keyTells = marks.keyCorner && seen > 2;
  int coded = 0;
  for (const int turn : turns) {
    const auto fitted = form_marks::PageOnScan(marks, turn, request, grey.size());
    if (!fitted) continue;
    const CodeRead code = CodeAt(grey, *fitted, request.pageCodeCell);
    if (keyTells || code.kind != CodeKind::None) {
      toScan = fitted;
      read.quarterTurns = turn;
      read.pageCode = code;
      ++coded;
    }
  }
  // Without the key, two turns that both show a code are no page told.
  if (coded != 1) toScan.reset();
  if (!toScan && seen < 3) {
    // A page enlarged and askew loses its marks to the scan's edges; its
    // codes then place it, or nothing does.
    if (const auto byCodes = form_code_fit::RegisterByCodes(grey, request)) {
      toScan = byCodes->toScan;
      read.quarterTurns = byCodes->quarterTurns;
      read.pageCode = byCodes->pageCode;
    }
  }
  return toScan.has_value();
}

}  // namespace

FormPageRead ReadFormPage(const FormPageRequest& request) {
  FormPageRead read{false, {}, 0, CodeRead{CodeKind::None, {}}, {}};
  if (request.scan == nullptr || request.scan->isNull()) return read;
  const cv::Mat grey = GreyOf(*request.scan);
  std::optional<form_scan::MmToScan> toScan;
  if (!Register(grey, request, read, toScan)) return read;
  read.registered = true;
  for (int i = 0; i < 6; ++i) read.toScan[static_cast<std::size_t>(i)] = (*toScan)(i / 3, i % 3);
  std::vector<FormBoxCells> boxes;
  if (read.pageCode.kind == CodeKind::None ||
      !request.boxesOf(&read.pageCode.text, &boxes, request.context)) {
    return read;
  }
  for (const FormBoxCells& box : boxes) {
    FormBoxRead boxRead{CodeAt(grey, *toScan, box.codeCell), false, {}};
    if (const auto print = form_prints::FindPrint(grey, *toScan, box)) {
      boxRead.hasPrint = true;
      boxRead.print = *print;
    }
    read.boxes.push_back(boxRead);
  }
  return read;
}

}  // namespace zubrelt
