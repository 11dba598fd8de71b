#include "session/form/form_pairing.h"

#include <map>

namespace zubrelt {

namespace {

FormPrintPairing PairBox(const FormBoxFound& box, const std::optional<QList<QByteArray>>& places,
                         std::size_t index, const QList<QByteArray>& numbers) {
  FormPrintPairing pairing;
  pairing.box = index;
  const std::optional<QByteArray> coded =
      box.codeText ? NumberFromBoxPayload(*box.codeText) : std::nullopt;
  const std::optional<QByteArray> placed =
      places && index < static_cast<std::size_t>(places->size())
          ? std::optional<QByteArray>((*places)[static_cast<qsizetype>(index)])
          : std::nullopt;
  if (coded) {
    if (!numbers.contains(*coded)) {
      pairing.number = coded;
      pairing.how = FormPairing::NotInList;
      return pairing;
    }
    // A code and a trusted place that disagree name nobody for sure.
    if (placed && *placed != *coded) return pairing;
    pairing.number = coded;
    pairing.how = FormPairing::ByCode;
    return pairing;
  }
  if (placed) {
    pairing.number = placed;
    pairing.how = FormPairing::ByPlace;
  }
  return pairing;
}

}  // namespace

QList<QByteArray> TodaysPage(const QList<QByteArray>& numbers, const FormShape& shape,
                             std::int32_t page) {
  const qsizetype perPage = GridFor(shape).PerPage();
  const qsizetype first = (page - 1) * perPage;
  if (page < 1 || perPage < 1 || first >= numbers.size()) return {};
  return numbers.mid(first, perPage);
}

std::optional<QList<QByteArray>> TrustedPlaces(const FormScanRead& page,
                                               const QList<QByteArray>& numbers) {
  if (!page.pageCode) return std::nullopt;
  const PageCode& code = *page.pageCode;
  const QList<QByteArray> today = TodaysPage(numbers, code.shape, code.page);
  if (today.size() != code.boxes || PageDigest(today) != code.digest) return std::nullopt;
  return today;
}

bool CodeSaysNothing(const FormBoxFound& box) {
  return !box.codeText || !NumberFromBoxPayload(*box.codeText);
}

std::vector<FormPrintPairing> PairFormPrints(const std::vector<FormScanRead>& pages,
                                             const QList<QByteArray>& numbers) {
  std::vector<FormPrintPairing> pairings;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::optional<QList<QByteArray>> places = TrustedPlaces(pages[p], numbers);
    for (std::size_t b = 0; b < pages[p].boxes.size(); ++b) {
      if (!pages[p].boxes[b].print) continue;
      FormPrintPairing pairing = PairBox(pages[p].boxes[b], places, b, numbers);
      pairing.page = p;
      // Only a box whose code says nothing: a code that disagrees with a
      // trusted place is a doubt no third reading settles.
      const FormBoxFound& box = pages[p].boxes[b];
      if (pairing.how == FormPairing::Unpaired && CodeSaysNothing(box) && box.printedNumber &&
          numbers.contains(*box.printedNumber)) {
        pairing.number = box.printedNumber;
        pairing.how = FormPairing::ByPrintedNumber;
      }
      pairings.push_back(pairing);
    }
  }
  // One student's prints in two boxes: which is theirs is not known.
  std::map<QByteArray, int> prints;
  for (const FormPrintPairing& pairing : pairings) {
    if (pairing.Written()) ++prints[*pairing.number];
  }
  for (FormPrintPairing& pairing : pairings) {
    if (pairing.Written() && prints[*pairing.number] > 1) pairing.how = FormPairing::Twice;
  }
  return pairings;
}

}  // namespace zubrelt
