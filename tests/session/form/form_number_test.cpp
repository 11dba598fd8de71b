#include "session/form/form_number.h"

#include <string>
#include <vector>

#include <QDate>
#include <QPainter>
#include <QPolygonF>

#include <gtest/gtest.h>

#include "modules/form/form_codes.h"
#include "session/form/form_layout.h"
#include "session/form/form_pairing.h"
#include "session/form/form_plan.h"
#include "session/form/form_scans.h"
#include "session/loaders/label_reader_module.h"
#include "session/rules/photo_rules.h"

// A box whose code is lost on a page whose code does not prove today's
// order: the number printed under it, read as a label is, is the last word,
// and only an exact, confident read of one number of the list pairs.

namespace zubrelt::test {
namespace {

FormPlan ClassOf(int students) {
  std::vector<FormStudent> list;
  for (int i = 0; i < students; ++i) {
    list.push_back({QByteArray::number(20240001 + i), QByteArray("name")});
  }
  return MakeFormPlan(list, PhotoRules{}, QDate(2027, 1, 4), &EncodeCode);
}

// The box's code blotted out, as a smear of glue or a torn corner leaves it.
void BlotCode(FormScan& made, const FormPlan& plan, std::size_t box) {
  const FormPage layout =
      PageLayout(plan.shape, static_cast<std::int32_t>(plan.pages[0].students.size()));
  const MmRect& cell = layout.boxes[box].code;
  QPainter painter(&made.scan);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(70, 60, 50));
  painter.drawPolygon(
      made.toScan.map(QPolygonF(QRectF(cell.left, cell.top, cell.width, cell.height))));
}

struct Case {
  const char* name;
  ScanOptions options;
  // At 150 dpi the reader may take the number's bold strokes for a hand's
  // and refuse them: the box is then the clerk's, never another student's.
  bool mustRead = true;
};

class FormNumberTest : public ::testing::TestWithParam<Case> {};

TEST_P(FormNumberTest, ABoxWithItsCodeLostIsPairedByTheNumberPrintedUnderIt) {
  static const FormPlan plan = ClassOf(8);
  std::vector<GluedPrint> glued(8);
  FormScan made = MakeFormScan(plan, 0, glued, GetParam().options);
  BlotCode(made, plan, 3);
  FormScanRead read = ReadFormScan(made.scan);
  ASSERT_TRUE(read.pageCode.has_value());
  ASSERT_FALSE(read.boxes[3].codeText.has_value());
  // Without the number read the box is the clerk's, as it always was.

  // A student added at the head of the list since the form was printed:
  // the page's places no longer hold, but every printed number is still
  // in the list.
  QList<QByteArray> today = {"20239999"};
  for (const FormStudent& student : plan.pages[0].students) today << student.number;
  EXPECT_EQ(PairFormPrints({read}, today)[3].how, FormPairing::Unpaired);
  ReadPrintedNumbers(made.scan, read, today, &ReadLabelsWithModule);
  // Only the box that needs it is read.
  for (std::size_t b = 0; b < read.boxes.size(); ++b) {
    if (b != 3) {
      EXPECT_FALSE(read.boxes[b].printedNumber.has_value()) << b;
    }
  }
  const std::vector<FormPrintPairing> pairings = PairFormPrints({read}, today);
  ASSERT_EQ(pairings.size(), 8u);
  for (const FormPrintPairing& pairing : pairings) {
    SCOPED_TRACE(pairing.box);
    if (pairing.box == 3 && !GetParam().mustRead && pairing.how == FormPairing::Unpaired) {
      EXPECT_FALSE(pairing.number.has_value());
      continue;
    }
    EXPECT_EQ(pairing.how, pairing.box == 3 ? FormPairing::ByPrintedNumber : FormPairing::ByCode);
    EXPECT_EQ(pairing.number, plan.pages[0].students[pairing.box].number);
  }

  // On a page printed from today's list the place pairs it, and nothing
  // is read.
  FormScanRead asPrinted = ReadFormScan(made.scan);
  QList<QByteArray> printedFor;
  for (const FormStudent& student : plan.pages[0].students) printedFor << student.number;
  ReadPrintedNumbers(made.scan, asPrinted, printedFor, &ReadLabelsWithModule);
  EXPECT_FALSE(asPrinted.boxes[3].printedNumber.has_value());
  EXPECT_EQ(PairFormPrints({asPrinted}, printedFor)[3].how, FormPairing::ByPlace);
}

INSTANTIATE_TEST_SUITE_P(
    Scans, FormNumberTest,
    ::testing::Values(
        Case{"Upright300", {.dotsPerInch = 300}},
        Case{"Turned180At200Grey",
             {.dotsPerInch = 200, .quarterTurns = 2, .skewDegrees = 2, .grey = true}},
        Case{"Turned90At150", {.dotsPerInch = 150, .quarterTurns = 1, .skewDegrees = -3}, false}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(FormNumberTest, APrintedNumberNamesNobodyTheListDoesNotHoldOrTwoNumbersShare) {
  const FormPlan plan = ClassOf(4);
  FormScan made = MakeFormScan(plan, 0, std::vector<GluedPrint>(4), {.dotsPerInch = 300});
  BlotCode(made, plan, 1);
  const FormScanRead read = ReadFormScan(made.scan);
  ASSERT_TRUE(read.pageCode.has_value());
  const LabelsReader reader = &ReadLabelsWithModule;
  EXPECT_EQ(ReadPrintedNumber(made.scan, read, 1, {"20240002"}, reader),
            std::optional<QByteArray>("20240002"));
  EXPECT_EQ(ReadPrintedNumber(made.scan, read, 1, {"20240001", "20240003"}, reader), std::nullopt);
  // The same number twice in the list is still one number.
  EXPECT_EQ(ReadPrintedNumber(made.scan, read, 1, {"20240002", "20240002"}, reader),
            std::optional<QByteArray>("20240002"));
  // A box the page does not have.
  EXPECT_EQ(ReadPrintedNumber(made.scan, read, 9, {"20240002"}, reader), std::nullopt);
  EXPECT_TRUE(CropOfPrintedNumber(made.scan, FormScanRead{}, 0, 12).picture.isNull());
}

}  // namespace
}  // namespace zubrelt::test
