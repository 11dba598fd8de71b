#include "session/board/form_sheet.h"

#include "session/form/form_payload.h"

namespace zubrelt {
namespace {

// The number a box names for sure: its code's, or its trusted place's when
// the code was not read, or else the number read under it; nothing when
// code and place disagree or none is known.
std::optional<QByteArray> NumberOfBox(const FormBoxFound& box, std::size_t index,
                                      const std::optional<QList<QByteArray>>& places) {
  const std::optional<QByteArray> coded =
      box.codeText ? NumberFromBoxPayload(*box.codeText) : std::nullopt;
  std::optional<QByteArray> placed;
  if (places && index < static_cast<std::size_t>(places->size())) {
    placed = (*places)[static_cast<qsizetype>(index)];
  }
  if (coded && placed && *coded != *placed) return std::nullopt;
  if (coded) return coded;
  if (placed) return placed;
  return box.printedNumber;
}

}  // namespace

FormSheet FormSheetOf(const FormScanRead& page, const QList<QByteArray>& numbers) {
  FormSheet sheet;
  sheet.pairings = PairFormPrints({page}, numbers);
  const std::optional<QList<QByteArray>> places = TrustedPlaces(page, numbers);
  QList<QByteArray> named;
  bool everyBoxNamed = page.pageCode.has_value();
  for (std::size_t b = 0; b < page.boxes.size(); ++b) {
    const std::optional<QByteArray> number = NumberOfBox(page.boxes[b], b, places);
    if (!number) {
      everyBoxNamed = false;
      continue;
    }
    named << *number;
    if (!page.boxes[b].print && numbers.contains(*number)) sheet.emptyBoxes << *number;
  }
  if (everyBoxNamed) sheet.onPage = named;
  if (page.pageCode) {
    sheet.columns = GridFor(page.pageCode->shape).columns;
    sheet.boxes = page.pageCode->boxes;
  }
  return sheet;
}

}  // namespace zubrelt
