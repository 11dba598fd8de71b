#include "session/board/form_sheet.h"

#include "session/form/form_payload.h"

namespace zubrelt {
namespace {

// Today's students of the page, when its code's digest and box count prove
// the page holds them in that order: as PairFormPrints trusts a place.
std::optional<QList<QByteArray>> TrustedPlaces(const FormScanRead& page,
                                               const QList<QByteArray>& numbers) {
  if (!page.pageCode) return std::nullopt;
  const PageCode& code = *page.pageCode;
  QList<QByteArray> today = TodaysPage(numbers, code.shape, code.page);
  if (today.size() != code.boxes || PageDigest(today) != code.digest) return std::nullopt;
  return today;
}

// The number a box names for sure: its code's, or its trusted place's when
// the code was not read; nothing when they disagree or neither is known.
std::optional<QByteArray> NumberOfBox(const FormBoxFound& box, std::size_t index,
                                      const std::optional<QList<QByteArray>>& places) {
  const std::optional<QByteArray> coded =
      box.codeText ? NumberFromBoxPayload(*box.codeText) : std::nullopt;
  std::optional<QByteArray> placed;
  if (places && index < static_cast<std::size_t>(places->size())) {
    placed = (*places)[static_cast<qsizetype>(index)];
  }
  if (coded && placed && *coded != *placed) return std::nullopt;
  return coded ? coded : placed;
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
