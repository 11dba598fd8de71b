/*
 * Pairs the prints of a pass's form pages in one go and works out which listed students those
 * pages leave out. The constructor does the work: it copies the page reads, collects the numbers
 * they show, passes the copies to PairFormPrints and sorts the pairings back by sheet. Of and
 * StudentsOnNoPage then only hand out what was stored.
 */
#include "pass/form_pages.h"

#include <set>

#include "platform/gbk.h"
#include "session/form/form_payload.h"
#include "session/form/form_plan.h"

namespace zubrelt {

namespace {

// The numbers a page read shows to be on it: each box code read, and the
// whole of today's page when the page's digest proves it holds them.
void AddNumbersOn(const FormScanRead& page, const QList<QByteArray>& numbers,
                  std::set<QByteArray>& on) {
  for (const FormBoxFound& box : page.boxes) {
    if (!box.codeText) continue;
    if (const std::optional<QByteArray> number = NumberFromBoxPayload(*box.codeText)) {
      on.insert(*number);
    }
  }
  if (!page.pageCode) return;
  const PageCode& code = *page.pageCode;
  // The page is laid out again from the current list. If its count or digest differs from the
  // printed code, only the box codes read above count.
  const QList<QByteArray> today = TodaysPage(numbers, code.shape, code.page);
  if (today.size() != code.boxes || PageDigest(today) != code.digest) return;
  on.insert(today.begin(), today.end());
}

}  // namespace

QList<QByteArray> FormNumbersOf(const PassSettings& settings) {
  QList<QByteArray> numbers;
  for (const FormStudent& student : FormStudentsOf(settings.students, settings.numberLength)) {
    numbers << student.number;
  }
  return numbers;
}

FormPages::FormPages(const std::vector<std::pair<std::size_t, const FormScanRead*>>& pages,
                     const PassSettings& settings) {
  const QList<QByteArray> numbers = FormNumbersOf(settings);
  std::vector<FormScanRead> read;
  std::set<QByteArray> on;
  for (const auto& [sheet, page] : pages) {
    read.push_back(*page);
    bySheet_[sheet];
    AddNumbersOn(*page, numbers, on);
  }
  for (const FormPrintPairing& pairing : PairFormPrints(read, numbers)) {
    // pairing.page is an index into read, which was filled in the order of pages, so the same
    // index gives the sheet. Appending keeps PairFormPrints' order within a sheet.
    bySheet_[pages[pairing.page].first].push_back(pairing);
  }
  std::set<QByteArray> named;
  for (const FormStudent& student : FormStudentsOf(settings.students, settings.numberLength)) {
    // A number repeated in the list is reported at its first entry only.
    if (on.count(student.number) > 0 || !named.insert(student.number).second) continue;
    onNoPage_.push_back(
        (FromGbk(student.number) + QLatin1Char(' ') + FromGbk(student.name).trimmed()).trimmed());
  }
}

const std::vector<FormPrintPairing>& FormPages::Of(std::size_t sheet) const {
  // Static, because a reference to it is returned and must outlive the call.
  static const std::vector<FormPrintPairing> none;
  const auto found = bySheet_.find(sheet);
  return found == bySheet_.end() ? none : found->second;
}

}  // namespace zubrelt
