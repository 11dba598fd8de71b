/*
 * Turns a list of students into the pages of a form, with all codes encoded but nothing drawn.
 * FormStudentsOf cuts the students from the list's entries, and MakeFormPlan makes the plan from
 * them. The order there matters: the box codes are encoded first because the largest one decides
 * the shape, and the shape decides how many students a page takes. Only then does PlanPage hand
 * out students and codes page by page and add each page's own code.
 */
#include "session/form/form_plan.h"

#include <algorithm>

#include <QString>

#include "platform/error.h"
#include "platform/gbk.h"
#include "session/rules/photo_rules.h"
#include "session/students/roster.h"
#include "session/students/student_entry.h"

namespace zubrelt {

namespace {

namespace fg = form_geometry;

// The size limit is checked here, where the student is still known, so that the error can name the
// number that is too long.
CodeMatrix BoxCode(const FormStudent& student, const CodeEncoder& encode) {
  CodeMatrix matrix =
      encode(CodeRequest{CodeKind::QrCode, CodeCorrection::Quartile, BoxPayload(student.number)});
  if (matrix.side > fg::kGreatestCodeModules) {
    throw Error(QStringLiteral("学号 %1 太长，表格上放不下它的码。").arg(FromGbk(student.number)));
  }
  return matrix;
}

// Plans the students from `first` up to but not including `first + count`. Their codes are moved
// out of `codes`, which is left with emptied entries there, so a range can be planned only once.
// `codes` must run parallel to `students`.
FormPlanPage PlanPage(const std::vector<FormStudent>& students, std::size_t first,
                      std::size_t count, std::vector<CodeMatrix>& codes, const FormShape& shape,
                      std::int32_t page, std::int32_t pages, const CodeEncoder& encode) {
  FormPlanPage planned;
  QList<QByteArray> numbers;
  for (std::size_t i = first; i < first + count; ++i) {
    planned.students.push_back(students[i]);
    planned.boxCodes.push_back(std::move(codes[i]));
    numbers << students[i].number;
  }
  // The digest is taken over the numbers alone, in box order: a changed name leaves the page code
  // as it was, while the numbers and their order go into it.
  planned.code = PageCode{kFormVersion,       page, pages, static_cast<std::int32_t>(count), shape,
                          PageDigest(numbers)};
  planned.pageCode =
      encode(CodeRequest{CodeKind::QrCode, CodeCorrection::Medium, PagePayload(planned.code)});
  // The payload's fields are bounded so that this cannot happen; a page
  // code drawn over its quiet zone would be one nobody reads.
  if (planned.pageCode.side > fg::kPageCodeModules) {
    throw Error(QStringLiteral("表格的页码放不下。"));
  }
  return planned;
}

}  // namespace

std::size_t FormPlan::Students() const {
  std::size_t count = 0;
  for (const FormPlanPage& page : pages) count += page.students.size();
  return count;
}

std::vector<FormStudent> FormStudentsOf(const QList<QByteArray>& entries,
                                        std::int32_t numberLength) {
  std::vector<FormStudent> students;
  for (const QByteArray& entry : entries) {
    const QByteArray number = StudentNumberOf(entry, numberLength);
    if (!UsableAsPhotoName(number)) continue;
    students.push_back({number, StudentNameOf(entry, numberLength)});
  }
  return students;
}

FormPlan MakeFormPlan(const std::vector<FormStudent>& students, const PhotoRules& rules,
                      const QDate& date, const CodeEncoder& encode) {
  if (students.empty()) throw Error(QStringLiteral("名单中没有学生，不能印相片表格。"));
  std::vector<CodeMatrix> codes;
  std::int32_t largest = 0;
  // Every code is made before any page is planned, as one long number near the end of the list can
  // change the shape of all pages.
  for (const FormStudent& student : students) {
    codes.push_back(BoxCode(student, encode));
    largest = std::max(largest, codes.back().side);
  }
  FormPlan plan{FormShapeFor(rules, largest), date, {}};
  const std::int32_t pages = PageCount(static_cast<std::int32_t>(students.size()), plan.shape);
  if (pages > kMostFormPages) {
    throw Error(QStringLiteral("名单太长：相片表格最多 %1 页。").arg(kMostFormPages));
  }
  const auto perPage = static_cast<std::size_t>(GridFor(plan.shape).PerPage());
  for (std::int32_t page = 1; page <= pages; ++page) {
    const std::size_t first = static_cast<std::size_t>(page - 1) * perPage;
    // The last page takes what is left. With 12 boxes a page and 30 students, the pages start at
    // 0, 12 and 24 and hold 12, 12 and 6.
    const std::size_t count = std::min(perPage, students.size() - first);
    plan.pages.push_back(PlanPage(students, first, count, codes, plan.shape, page, pages, encode));
  }
  return plan;
}

}  // namespace zubrelt
