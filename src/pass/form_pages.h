#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>

#include "pass/pass_settings.h"
#include "session/form/form_pairing.h"
#include "session/form/form_reading.h"

namespace zubrelt {

// The numbers a form of today's list holds, in its order (FormStudentsOf):
// what a page's boxes and digest are held against.
QList<QByteArray> FormNumbersOf(const PassSettings& settings);

// The pages of the class form among a pass's sheets, paired together: a
// student whose prints lie in boxes of two pages (a page scanned twice, in
// two files) is one student in two boxes, and neither print is theirs for
// sure. So every page is read before any is decided.
class FormPages {
 public:
  FormPages() = default;
  // `pages`: each page's sheet (its index among the sheets) and what was
  // read of it, in the sheets' order.
  FormPages(const std::vector<std::pair<std::size_t, const FormScanRead*>>& pages,
            const PassSettings& settings);

  // The prints of the page on `sheet`, paired, in the order PrintsOnPage
  // gives them; empty for a sheet that is no page of the form.
  const std::vector<FormPrintPairing>& Of(std::size_t sheet) const;

  // The list's students that no page read holds: neither a box's code nor a
  // page trusted by its digest names them. As the clerk reads them, in the
  // list's order, each number once.
  const std::vector<QString>& StudentsOnNoPage() const { return onNoPage_; }

 private:
  std::map<std::size_t, std::vector<FormPrintPairing>> bySheet_;
  std::vector<QString> onNoPage_;
};

}  // namespace zubrelt
