/*
 * Makes form plans from small generated classes and checks them as plans, as PDF bytes and as
 * rendered pages. `Class` supplies the students and `PlanOf` the plan; `FormPdf` turns that into
 * bytes, which are compared whole, searched as text or rendered page by page for
 * `ExpectPageReadsBack` to decode. What is expected comes from the plan, apart from a few literals
 * worked out for the default numbers and the fixed day. The time zone is the one state shared with
 * the rest of the process, and the test that changes it puts it back.
 */
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "modules/form/form_codes.h"
#include "platform/error.h"
#include "platform/gbk.h"
#include "session/form/form_drawing.h"
#include "session/form/form_fixture.h"
#include "session/form/form_layout.h"
#include "session/form/form_payload.h"
#include "session/form/form_pdf.h"
#include "session/form/form_plan.h"
#include "session/rules/photo_rules.h"

// The class form as the program writes it, read back as a reader will: the
// PDF rendered at a scan's resolution, each box's code decoded from its own
// crop, the page code from its place; its text searched; its bytes the
// same for the same list and day.

namespace zubrelt::test {
namespace {

// The day is also written out in the expected /CreationDate and in the header's date text below,
// so all three change together.
const QDate kDay(2027, 1, 15);

// Numbers run on from `firstNumber` and so are distinct, while names repeat after eight: students
// 0 and 8 are both 张三. The literal digest for a class of 40 depends on the default first number.
std::vector<FormStudent> Class(int count, int firstNumber = 20240001) {
  const char* names[] = {"张三", "李四", "王五", "赵六", "孙七", "周八", "吴九", "郑十"};
  std::vector<FormStudent> students;
  for (int i = 0; i < count; ++i) {
    students.push_back(
        {QByteArray::number(firstNumber + i), ToGbk(QString::fromUtf8(names[i % 8]))});
  }
  return students;
}

FormPlan PlanOf(const std::vector<FormStudent>& students, const PhotoRules& rules = {}) {
  return MakeFormPlan(students, rules, kDay, &EncodeCode);
}

// Keeps the page's order, which the digest depends on.
QList<QByteArray> NumbersOf(const FormPlanPage& page) {
  QList<QByteArray> numbers;
  for (const FormStudent& student : page.students) numbers << student.number;
  return numbers;
}

TEST(FormPlanTest, PagesTakeTheListInOrderEachWithItsPageCode) {
  const std::vector<FormStudent> students = Class(45);
  const FormPlan plan = PlanOf(students);
  ASSERT_EQ(plan.pages.size(), 3u);
  EXPECT_EQ(plan.shape, (FormShape{250, 350, 21}));
  EXPECT_EQ(plan.Students(), 45u);
  // Runs on across the pages and is never reset, so page two must begin at `students[20]`; a
  // student skipped, repeated or moved fails the comparison.
  std::size_t next = 0;
  for (std::size_t p = 0; p < plan.pages.size(); ++p) {
    const FormPlanPage& page = plan.pages[p];
    EXPECT_EQ(page.students.size(), p < 2 ? 20u : 5u);
    ASSERT_EQ(page.boxCodes.size(), page.students.size());
    for (const FormStudent& student : page.students) EXPECT_EQ(student, students[next++]);
    const PageCode expected{1,          static_cast<std::int32_t>(p + 1),
                            3,          static_cast<std::int32_t>(page.students.size()),
                            plan.shape, PageDigest(NumbersOf(page))};
    EXPECT_EQ(page.code, expected);
  }
}

// Forty students fill two pages of 20, so the first page reads 1:2:20 and its digest covers only
// the first 20 numbers.
TEST(FormPlanTest, ThePageCodeOfAClassOf40IsTheOneTheDocumentsShow) {
  // The digest from Python's hashlib over "20240001\n" .. "20240020\n".
  EXPECT_EQ(PagePayload(PlanOf(Class(40)).pages[0].code),
            QByteArray("ZF1:1:2:20:250:350:21:936301178787"));
}

// The 19-character number makes a payload of 25 characters against 14 for the others, and so a
// larger code. The shape takes the largest side, 25, while each box keeps the side of its own
// code.
TEST(FormPlanTest, AListWithLongerNumbersKeepsRoomForTheLargestCode) {
  std::vector<FormStudent> students = Class(3);
  students.push_back({QByteArray("G11010120080101123X"), ToGbk(QStringLiteral("钱一"))});
  const FormPlan plan = PlanOf(students);
  EXPECT_EQ(plan.shape.codeModules, 25);
  EXPECT_EQ(plan.pages[0].boxCodes[0].side, 21);
  EXPECT_EQ(plan.pages[0].boxCodes[3].side, 25);
}

TEST(FormPlanTest, AFormThatCannotBeMadeIsToldNotMade) {
  struct Case {
    const char* name;
    std::vector<FormStudent> students;
    const char* error;
  };
  // 1981 is one student more than 99 pages of 20 hold. The messages are matched as fragments, so
  // the wording around them may change.
  const Case cases[] = {
      {.name = "no student", .students = {}, .error = "名单中没有学生，不能印相片表格。"},
      {.name = "a number no box code can hold",
       .students = {{QByteArray(400, 'a'), QByteArray("x")}},
       .error = "太长"},
      {.name = "more than 99 pages", .students = Class(1981), .error = "最多 99 页"},
  };
  for (const Case& c : cases) {
    try {
      PlanOf(c.students);
      ADD_FAILURE() << c.name;
    } catch (const Error& e) {
      EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.error))) << c.name;
    }
  }
}

TEST(FormPlanTest, TheListsEntriesGiveTheNumberAndNameTheToolCutsAndNoBoxForAnUnusableNumber) {
  const QList<QByteArray> entries = {ToGbk(QStringLiteral("1001 张三丰大侠")),
                                     ToGbk(QStringLiteral("1/02 李四")),
                                     ToGbk(QStringLiteral("1003 王五"))};
  // The entry with a slash in its number is dropped, not kept as an empty place, so 1003 becomes
  // the second student.
  const std::vector<FormStudent> students = FormStudentsOf(entries, 4);
  ASSERT_EQ(students.size(), 2u);
  // The name is 8 bytes from the number's end and its separator.
  EXPECT_EQ(students[0], (FormStudent{"1001", ToGbk(QStringLiteral("张三丰大"))}));
  EXPECT_EQ(students[1], (FormStudent{"1003", ToGbk(QStringLiteral("王五"))}));
}

// The offset each cross-reference entry gives must hold its object.
void ExpectCrossReferencesHold(const QByteArray& pdf) {
  // The newline before "xref" keeps "startxref" from matching, and adding 1 steps over it. When
  // nothing is found, -1 + 1 gives 0, which the assertion rejects.
  const qsizetype xref = pdf.lastIndexOf("\nxref\n") + 1;
  ASSERT_GT(xref, 0);
  const QRegularExpression entry(QStringLiteral("^(\\d{10}) 00000 n $"));
  const QList<QByteArray> lines = pdf.mid(xref).split('\n');
  int checked = 0;
  for (qsizetype i = 3; i < lines.size(); ++i) {
    const auto match = entry.match(QString::fromLatin1(lines[i]));
    if (!match.hasMatch()) break;
    const qsizetype offset = match.captured(1).toLongLong();
    EXPECT_TRUE(pdf.mid(offset).startsWith(QByteArray::number(i - 2) + " 0 obj")) << i - 2;
    ++checked;
  }
  // Without this, a table whose first entry fails to match would pass with nothing checked.
  EXPECT_GT(checked, 10);
  const qsizetype start = pdf.lastIndexOf("startxref\n") + 10;
  EXPECT_EQ(pdf.mid(start).split('\n')[0].trimmed().toLongLong(), xref);
}

// Acts on the whole process: `tzset` makes the C library take up the new value. The caller must
// restore the old zone.
void SetTimeZone(const char* zone) {
  setenv("TZ", zone, 1);
  tzset();
}

TEST(FormPdfTest, OnePlanGivesOneFileWhateverTheClockAndTheZone) {
  const FormPlan plan = PlanOf(Class(25));
  const char* before = std::getenv("TZ");
  // Copied because `setenv` may invalidate the pointer `getenv` returned.
  const std::string kept = before != nullptr ? before : "";
  SetTimeZone("UTC");
  const QByteArray first = FormPdf(plan);
  SetTimeZone("Asia/Shanghai");
  const QByteArray second = FormPdf(plan);
  SetTimeZone("America/New_York");
  const QByteArray third = FormPdf(plan);
  // An unset TZ means the system's own zone and an empty one does not, so a variable that was
  // absent is removed, not set to "".
  if (before != nullptr) {
    SetTimeZone(kept.c_str());
  } else {
    unsetenv("TZ");
    tzset();
  }
  EXPECT_TRUE(first.startsWith("%PDF-"));
  EXPECT_EQ(second, first);
  EXPECT_EQ(third, first);
  EXPECT_EQ(first.count("/CreationDate (D:20270115000000Z)"), 1);
  ExpectCrossReferencesHold(first);
  ExpectCrossReferencesHold(second);
}

// Text with no date to replace, or with a date but no cross-reference table, comes back unchanged.
TEST(FormPdfTest, APdfLaidOutOtherwiseKeepsItsBytes) {
  for (const char* text :
       {"", "%PDF-1.4\n/CreationDate (D:1)\n", "%PDF-1.4\nxref\n0 1\nstartxref\n9\n%%EOF\n"}) {
    EXPECT_EQ(WithCreationDate(QByteArray(text), kDay), QByteArray(text)) << text;
  }
}

// Every box's code and the page code decoded from a page rendered at
// `dotsPerInch`, checked against the plan.
void ExpectPageReadsBack(const QImage& rendered, int dotsPerInch, const FormPlan& plan,
                         std::size_t page) {
  ASSERT_FALSE(rendered.isNull());
  const FormPlanPage& planned = plan.pages[page];
  // The boxes are placed from the plan, not from the page code read below, so a page code that
  // fails to decode doesn't hide how the boxes read.
  const FormPage layout = PageLayout(plan.shape, planned.code.boxes);
  const std::vector<std::optional<QByteArray>> numbers =
      BoxNumbersOn(rendered, dotsPerInch, layout);
  ASSERT_EQ(numbers.size(), planned.students.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    EXPECT_EQ(numbers[i], std::optional<QByteArray>(planned.students[i].number))
        << dotsPerInch << " dpi, page " << page + 1 << ", box " << i;
  }
  const CodeRead read = ReadCodeAt(rendered, dotsPerInch, layout.pageCodeCell);
  const std::optional<PageCode> code = PageCodeFromPayload(read.text);
  ASSERT_TRUE(code) << dotsPerInch << " dpi, page " << page + 1 << ": " << read.text.data();
  EXPECT_EQ(*code, planned.code);
  // The comparison above shows that the code survived printing; this one shows that its digest
  // belongs to the students in these boxes.
  EXPECT_EQ(code->digest, PageDigest(NumbersOf(planned)));
}

TEST(FormPdfTest, EveryCodeOfThePdfReadsBackAtScanResolutions) {
  // 23 students leave three on the second page, so a partly filled page is read too. The long
  // number and the GBK one put codes of different content and size beside plain ones.
  std::vector<FormStudent> students = Class(23);
  students[4].number = "G11010120080101123X";
  students[7].number = ToGbk(QStringLiteral("甲01"));
  const FormPlan plan = PlanOf(students);
  const QByteArray pdf = FormPdf(plan);
  for (const int dpi : {150, 300}) {
    for (std::size_t page = 0; page < plan.pages.size(); ++page) {
      // `PdfPage` counts pages from 1, the plan from 0.
      ExpectPageReadsBack(PdfPage(pdf, static_cast<int>(page + 1), dpi), dpi, plan, page);
    }
  }
}

// Skips the PDF: if this passes while the test above fails, the fault lies in writing or rendering
// the PDF, not in the drawing.
TEST(FormPdfTest, TheSameDrawingAsPixelsReadsBackToo) {
  const FormPlan plan = PlanOf(Class(20));
  for (const int dpi : {150, 200, 300})
    ExpectPageReadsBack(RenderFormPage(plan, 0, dpi), dpi, plan, 0);
}

TEST(FormPdfTest, ThePdfsTextHoldsEveryNumberAndNameAndTheHeader) {
  const FormPlan plan = PlanOf(Class(22));
  const QString text = PdfText(FormPdf(plan));
  for (const FormPlanPage& page : plan.pages) {
    for (const FormStudent& student : page.students) {
      EXPECT_TRUE(text.contains(FromGbk(student.number))) << student.number.data();
      EXPECT_TRUE(text.contains(FromGbk(student.name))) << student.number.data();
    }
  }
  for (const char* part : {"把学生的相片贴在自己的框里", "日期：2027-01-15", "班级：",
                           "第 1 页，共 2 页", "第 2 页，共 2 页"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
  }
}

// The share of a crop's pixels that are clearly the tint's green.
double GreenShare(const QImage& crop) {
  int green = 0;
  for (int y = 0; y < crop.height(); ++y) {
    for (int x = 0; x < crop.width(); ++x) {
      const QColor c = crop.pixelColor(x, y);
      // White, greys and black have equal channels and never count; green must exceed red by more
      // than 40, so 230 against 180 counts and 230 against 190 does not.
      green += c.green() > c.red() + 40 ? 1 : 0;
    }
  }
  return static_cast<double>(green) / (crop.width() * crop.height());
}

TEST(FormPdfTest, EveryBoxIsADarkFrameAroundTheHatchAndTheMarksAreDark) {
  const FormPlan plan = PlanOf(Class(3));
  const QImage page = PdfPage(FormPdf(plan), 1, 300);
  ASSERT_FALSE(page.isNull());
  const FormPage layout = PageLayout(plan.shape, 3);
  for (const FormBox& box : layout.boxes) {
    EXPECT_GT(GreenShare(CropMm(page, 300, box.inside, -0.2)), 0.2);
    // The frame's line, along its middle, dark on all four sides.
    const double half = form_geometry::kFrameLine / 2;
    // These rectangles have no thickness: each is a line along the middle of the frame's stroke,
    // starting 2 mm in from the corner. The 0.1 mm margin gives the crop its width, about two
    // pixels at 300 dpi.
    for (const MmRect& side : {MmRect{box.frame.left + 2, box.frame.top + half, 30, 0},
                               MmRect{box.frame.left + 2, box.frame.Bottom() - half, 30, 0},
                               MmRect{box.frame.left + half, box.frame.top + 2, 0, 40},
                               MmRect{box.frame.Right() - half, box.frame.top + 2, 0, 40}}) {
      const QImage line = CropMm(page, 300, side, 0.1);
      EXPECT_LT(qGray(line.pixel(line.width() / 2, line.height() / 2)), 80);
    }
  }
  for (const FormMark& mark : layout.marks) {
    for (const MmRect& arm : {mark.across, mark.down}) {
      const QImage inside = CropMm(page, 300, arm, -0.3);
      EXPECT_LT(qGray(inside.pixel(inside.width() / 2, inside.height() / 2)), 40);
    }
  }
}

}  // namespace
}  // namespace zubrelt::test
