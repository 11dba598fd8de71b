#include "session/form/form_pairing.h"

#include <map>

namespace zubrelt {

namespace {

// Today's students of the page, in its boxes' order, when its code's digest
// and box count say it holds them in that order.
std::optional<QList<QByteArray>> PlacesOfDigest(const FormScanRead& page,
                                                const QList<QByteArray>& numbers) {
  if (!page.pageCode) return std::nullopt;
  const PageCode& code = *page.pageCode;
  const QList<QByteArray> today = TodaysPage(numbers, code.shape, code.page);
  if (today.size() != code.boxes || PageDigest(today) != code.digest) return std::nullopt;
  return today;
}

std::optional<QByteArray> PlaceOf(const std::optional<QList<QByteArray>>& places,
                                  std::size_t index) {
  if (!places || index >= static_cast<std::size_t>(places->size())) return std::nullopt;
  return (*places)[static_cast<qsizetype>(index)];
}

// `digestPlaces`: the page's places as its digest says; `trusted`: the same
// when nothing on the page doubts them.
FormPrintPairing PairBox(const FormBoxFound& box, const std::optional<QList<QByteArray>>& digest,
                         const std::optional<QList<QByteArray>>& trusted, std::size_t index,
                         const QList<QByteArray>& numbers) {
  FormPrintPairing pairing;
  pairing.box = index;
  const std::optional<QByteArray> coded =
      box.codeText ? NumberFromBoxPayload(*box.codeText) : std::nullopt;
  if (coded) {
    if (!numbers.contains(*coded)) {
      pairing.number = coded;
      pairing.how = FormPairing::NotInList;
      return pairing;
    }
    // A code and its place on a page of today's list that disagree name
    // nobody for sure.
    const std::optional<QByteArray> placed = PlaceOf(digest, index);
    if (placed && *placed != *coded) return pairing;
    pairing.number = coded;
    pairing.how = FormPairing::ByCode;
    return pairing;
  }
  if (const std::optional<QByteArray> placed = PlaceOf(trusted, index)) {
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
  std::optional<QList<QByteArray>> places = PlacesOfDigest(page, numbers);
  // A box whose code names another student than its place is a page read
  // out of place (a registration a box off) as likely as a code misread:
  // then no place on the page is trusted for a box whose code is unread.
  for (std::size_t b = 0; places && b < page.boxes.size(); ++b) {
    const std::optional<QByteArray> coded =
        page.boxes[b].codeText ? NumberFromBoxPayload(*page.boxes[b].codeText) : std::nullopt;
    const std::optional<QByteArray> placed = PlaceOf(places, b);
    if (coded && placed && *coded != *placed) places.reset();
  }
  return places;
}

bool CodeSaysNothing(const FormBoxFound& box) {
  return !box.codeText || !NumberFromBoxPayload(*box.codeText);
}

std::vector<FormPrintPairing> PairFormPrints(const std::vector<FormScanRead>& pages,
                                             const QList<QByteArray>& numbers) {
  std::vector<FormPrintPairing> pairings;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::optional<QList<QByteArray>> digest = PlacesOfDigest(pages[p], numbers);
    const std::optional<QList<QByteArray>> trusted = TrustedPlaces(pages[p], numbers);
    for (std::size_t b = 0; b < pages[p].boxes.size(); ++b) {
      if (!pages[p].boxes[b].print) continue;
      FormPrintPairing pairing = PairBox(pages[p].boxes[b], digest, trusted, b, numbers);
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
