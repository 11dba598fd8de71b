#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QDate>
#include <QList>

#include "imaging/contracts/form_entry.h"
#include "session/form/form_layout.h"
#include "session/form/form_payload.h"

namespace zubrelt {

struct PhotoRules;

// One box of the form: the student's number and name as the list holds
// them (GBK bytes).
struct FormStudent {
  QByteArray number;
  QByteArray name;
  friend bool operator==(const FormStudent&, const FormStudent&) = default;
};

struct FormPlanPage {
  PageCode code;
  CodeMatrix pageCode;
  std::vector<FormStudent> students;
  std::vector<CodeMatrix> boxCodes;  // one for each student, in order
};

// Everything a form's pages show, codes made: what the drawing needs and
// nothing it must decide.
struct FormPlan {
  FormShape shape;
  QDate date;
  std::vector<FormPlanPage> pages;
  std::size_t Students() const;
};

using CodeEncoder = std::function<CodeMatrix(const CodeRequest&)>;

// The students of the list, in its order, each with the number and name
// the tool cuts from the entry (StudentNumberOf, StudentNameOf). An entry
// whose number cannot name a photo file gets no box: no photo could ever be
// saved under it.
std::vector<FormStudent> FormStudentsOf(const QList<QByteArray>& entries,
                                        std::int32_t numberLength);

// The form of these students for the [photo] rules' print, dated `date`:
// the box codes at correction Q (a smear or a corner of a print may cover
// part of one), then the shape that keeps room for the largest, then pages
// of GridFor(shape).PerPage() students in list order, each with its page
// code at correction M. Throws Error when there is no student, when the
// form would need more than kMostFormPages pages, or when a code is larger
// than the form keeps room for.
FormPlan MakeFormPlan(const std::vector<FormStudent>& students, const PhotoRules& rules,
                      const QDate& date, const CodeEncoder& encode);

}  // namespace zubrelt
