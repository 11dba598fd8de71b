#include <cmath>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDate>
#include <QLineF>
#include <QPainter>
#include <QPolygonF>

#include <gtest/gtest.h>

#include "modules/form/form_codes.h"
#include "session/form/form_layout.h"
#include "session/form/form_pairing.h"
#include "session/form/form_payload.h"
#include "session/form/form_plan.h"
#include "session/form/form_reading.h"
#include "session/form/form_scans.h"
#include "session/rules/photo_rules.h"

// A scanned page of the class form read back: registered however it lay,
// every code read from its own crop, every glued print found in its box
// and no print in an empty one.

namespace zubrelt::test {
namespace {

constexpr double kMillimetresPerInch = 25.4;

FormPlan ClassOf(int students) {
  std::vector<FormStudent> list;
  for (int i = 0; i < students; ++i) {
    list.push_back({QByteArray::number(20240001 + i), QByteArray("name")});
  }
  return MakeFormPlan(list, PhotoRules{}, QDate(2027, 1, 4), &EncodeCode);
}

struct Case {
  const char* name;
  ScanOptions options;
};

class FormReadingTest : public ::testing::TestWithParam<Case> {};

TEST_P(FormReadingTest, EveryCodeAndPrintOfAPageIsFoundWhereItWasGlued) {
  static const FormPlan plan = ClassOf(20);
  const ScanOptions& options = GetParam().options;
  const std::vector<GluedPrint> glued = TypicalGluing(20);
  const FormScan made = MakeFormScan(plan, 0, glued, options);
  const FormScanRead read = ReadFormScan(made.scan);

  ASSERT_TRUE(read.registered);
  EXPECT_EQ(read.quarterTurns, options.quarterTurns);
  ASSERT_TRUE(read.pageCode.has_value());
  EXPECT_EQ(*read.pageCode, plan.pages[0].code);
  ASSERT_EQ(read.boxes.size(), 20u);
  const double perMm = options.dotsPerInch / kMillimetresPerInch * options.scale;
  // The registration: the page's far corner where the scan put it.
  const QPointF far = read.toScan.map(QPointF(202, 289));
  EXPECT_LT(QLineF(far, made.toScan.map(QPointF(202, 289))).length(), 0.5 * perMm);
  for (std::size_t i = 0; i < read.boxes.size(); ++i) {
    const FormBoxFound& box = read.boxes[i];
    const PrintTruth& truth = made.prints[i];
    if (glued[i].kind == Glued::OverCode) {
      EXPECT_FALSE(box.codeText.has_value()) << i;
    } else {
      EXPECT_EQ(box.codeText, BoxPayload(plan.pages[0].students[i].number)) << i;
    }
    ASSERT_EQ(box.print.has_value(), truth.glued) << i;
    if (!truth.glued) continue;
    const double slack = glued[i].kind == Glued::OverCode ? 2.5 : 1.2;
    const QPointF centre(box.print->Centre.X, box.print->Centre.Y);
    EXPECT_LT(QLineF(centre, truth.centre).length(), slack * perMm) << i;
    EXPECT_NEAR(box.print->Width, truth.width, 2 * slack * perMm) << i;
    EXPECT_NEAR(box.print->Height, truth.height, 2 * slack * perMm) << i;
    EXPECT_NEAR(box.pageAngleDegrees, truth.pageAngleDegrees, 1.5) << i;
    // The print over its code too: its hidden edge is seen where the
    // print's size puts it.
    EXPECT_EQ(box.print->Certainty, Certainty::Sure) << i;
  }

  // Paired with the list it was printed for: each print to its own
  // student, the one over its code by its place.
  QList<QByteArray> numbers;
  for (const FormStudent& student : plan.pages[0].students) numbers << student.number;
  const std::vector<FormPrintPairing> pairings = PairFormPrints({read}, numbers);
  ASSERT_EQ(pairings.size(), 19u);
  // The page's photos are the pairings' prints, one for one.
  const std::vector<FoundPhoto> prints = PrintsOnPage(read);
  ASSERT_EQ(prints.size(), pairings.size());
  for (std::size_t i = 0; i < prints.size(); ++i) {
    EXPECT_EQ(prints[i].Centre.X, read.boxes[pairings[i].box].print->Centre.X) << i;
  }
  for (const FormPrintPairing& pairing : pairings) {
    EXPECT_EQ(pairing.how, glued[pairing.box].kind == Glued::OverCode ? FormPairing::ByPlace
                                                                      : FormPairing::ByCode);
    EXPECT_EQ(pairing.number, numbers[static_cast<qsizetype>(pairing.box)]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scans, FormReadingTest,
    ::testing::Values(
        Case{"Upright300", {.dotsPerInch = 300}},
        Case{
            "Turned90At600Grey",
            {.dotsPerInch = 600, .quarterTurns = 1, .skewDegrees = 3, .scale = 0.98, .grey = true}},
        Case{"Turned180At200Grey",
             {.dotsPerInch = 200, .quarterTurns = 2, .skewDegrees = 1.5, .grey = true}},
        Case{"Turned90At150", {.dotsPerInch = 150, .quarterTurns = 1, .skewDegrees = -3}},
        Case{"Turned270At300Scaled",
             {.dotsPerInch = 300, .quarterTurns = 3, .skewDegrees = 4.5, .scale = 0.95}},
        Case{"Askew200Scaled", {.dotsPerInch = 200, .skewDegrees = -5, .scale = 0.95}},
        // A printer's "fit to page" the other way.
        Case{"Enlarged104Turned270At200", {.dotsPerInch = 200, .quarterTurns = 3, .scale = 1.04}},
        // The page's top-left corner off the glass: three marks register it.
        Case{"OneMarkLost", {.dotsPerInch = 200, .skewDegrees = -4, .scale = 0.985}},
        // A page hardly scaled and 4 degrees askew loses two opposite
        // corners to the scan's edges: the key's among them, and with it.
        Case{"TwoMarksLost", {.dotsPerInch = 150, .skewDegrees = -4.2, .scale = 0.995}},
        Case{"TwoMarksLostTurned270At200",
             {.dotsPerInch = 200, .quarterTurns = 3, .skewDegrees = 4.2, .scale = 0.985}},
        // Enlarged and askew, a page loses all four marks to the scan's
        // edges: its page code and its boxes' codes place it.
        Case{"Enlarged105Askew4At200", {.dotsPerInch = 200, .skewDegrees = 4, .scale = 1.05}},
        Case{
            "Enlarged105Askew4At300Grey",
            {.dotsPerInch = 300, .quarterTurns = 2, .skewDegrees = 4, .scale = 1.05, .grey = true}},
        Case{"Enlarged103Turned90At150",
             {.dotsPerInch = 150, .quarterTurns = 1, .skewDegrees = 3, .scale = 1.03}},
        Case{"Enlarged104Turned270At600Grey",
             {.dotsPerInch = 600,
              .quarterTurns = 3,
              .skewDegrees = -2.5,
              .scale = 1.04,
              .grey = true}},
        Case{"Turned180At150GreyScaled",
             {.dotsPerInch = 150,
              .quarterTurns = 2,
              .skewDegrees = 2,
              .scale = 0.96,
              .grey = true}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// A print over its code has one side on the paper, where no tint tells it:
// that side is placed by the print's size, and sure only where the print's
// edge is seen there.
TEST(FormReadingTest, APrintOverItsCodeIsSureOnlyWhereItsHiddenEdgeIsSeen) {
  struct OverCase {
    const char* name;
    GluedPrint print;
    Certainty certainty;
  };
  const OverCase cases[] = {
      {"the form's print", {Glued::OverCode, QPointF(0.5, 0), 2, std::nullopt}, Certainty::Sure},
      {"turned the other way",
       {Glued::OverCode, QPointF(-2, 1), -4, std::nullopt},
       Certainty::Sure},
      // Its edge lies 3 mm past where the form's print would end.
      {"a longer print", {Glued::OverCode, QPointF(0, 0), 0, QSizeF(25, 38)}, Certainty::Uncertain},
      {"a shorter print",
       {Glued::OverCode, QPointF(0, 0), 0, QSizeF(25, 32.5)},
       Certainty::Uncertain},
      // Out over the frame's side as well: two sides placed by the size.
      {"out two ways", {Glued::OverCode, QPointF(8, 0), 0, std::nullopt}, Certainty::Uncertain},
  };
  const FormPlan plan = ClassOf(4);
  for (const OverCase& c : cases) {
    for (const bool grey : {false, true}) {
      const FormScan made =
          MakeFormScan(plan, 0, {c.print, GluedPrint{}},
                       {.dotsPerInch = 200, .quarterTurns = 1, .skewDegrees = 2, .grey = grey});
      const FormScanRead read = ReadFormScan(made.scan);
      ASSERT_EQ(read.boxes.size(), 4u) << c.name;
      ASSERT_TRUE(read.boxes[0].print.has_value()) << c.name;
      EXPECT_EQ(read.boxes[0].print->Certainty, c.certainty) << c.name << (grey ? " grey" : "");
      // The second box's print is the form's, wholly in its box.
      ASSERT_TRUE(read.boxes[1].print.has_value()) << c.name;
      EXPECT_EQ(read.boxes[1].print->Certainty, Certainty::Sure) << c.name;
    }
  }
}

TEST(FormReadingTest, ASheetWithNoMarksIsNoFormAndAPageWithoutItsCodeHasNoBoxes) {
  QImage blank(1240, 1754, QImage::Format_RGB888);
  blank.fill(Qt::white);
  EXPECT_FALSE(ReadFormScan(blank).registered);
  EXPECT_FALSE(ReadFormScan(QImage()).registered);
  EXPECT_FALSE(ReadFormPageIfAny(blank).has_value());

  // The page code painted over: registered by the key, nothing else read.
  const FormPlan plan = ClassOf(4);
  FormScan made = MakeFormScan(plan, 0, TypicalGluing(4), {.dotsPerInch = 200, .quarterTurns = 2});
  QPainter cover(&made.scan);
  const QPolygonF cell = made.toScan.map(QPolygonF(QRectF(172, 9, 15, 15)));
  cover.setBrush(Qt::white);
  cover.setPen(Qt::NoPen);
  cover.drawPolygon(cell);
  cover.end();
  const FormScanRead read = ReadFormScan(made.scan);
  EXPECT_TRUE(read.registered);
  EXPECT_EQ(read.quarterTurns, 2);
  EXPECT_FALSE(read.pageCode.has_value());
  EXPECT_TRUE(read.boxes.empty());
  // Still a form: read as any sheet, it would be paired by its labels.
  EXPECT_TRUE(IsFormPage(read));
  EXPECT_TRUE(ReadFormPageIfAny(made.scan).has_value());
  EXPECT_TRUE(PrintsOnPage(read).empty());
}

// Two marks fit some page to any two L-like blobs: a page that shows only
// two is taken for a form only with its page code read where they put it,
// its key or none.
TEST(FormReadingTest, APageWithTwoMarksIsAFormOnlyByItsPageCode) {
  const FormPlan plan = ClassOf(6);
  const ScanOptions lost[] = {
      {.dotsPerInch = 150, .skewDegrees = -4.2, .scale = 0.995},  // the key among them
      {.dotsPerInch = 200, .quarterTurns = 3, .skewDegrees = 4.2, .scale = 0.985},
  };
  for (const ScanOptions& options : lost) {
    FormScan made = MakeFormScan(plan, 0, TypicalGluing(6), options);
    const FormScanRead read = ReadFormScan(made.scan);
    ASSERT_TRUE(read.registered) << options.quarterTurns;
    EXPECT_EQ(read.quarterTurns, options.quarterTurns);
    ASSERT_TRUE(read.pageCode.has_value());
    EXPECT_EQ(*read.pageCode, plan.pages[0].code);

    QPainter cover(&made.scan);
    cover.setBrush(Qt::white);
    cover.setPen(Qt::NoPen);
    cover.drawPolygon(made.toScan.map(QPolygonF(QRectF(172, 9, 15, 15))));
    cover.end();
    const FormScanRead covered = ReadFormScan(made.scan);
    EXPECT_FALSE(covered.registered) << options.quarterTurns;
    EXPECT_FALSE(IsFormPage(covered));
  }
}

// A page whose marks all ran off the scan is placed by its codes alone:
// its page code and at least two of its boxes' codes read where the fit
// puts them. The page code alone, or box codes without it, make no form.
TEST(FormReadingTest, APageWithNoMarksIsAFormOnlyByItsPageCodeAndItsBoxCodes) {
  const FormPlan plan = ClassOf(6);
  const FormPage layout = PageLayout(plan.shape, 6);
  const auto whiteOut = [](FormScan& made, const std::vector<QRectF>& areas) {
    QPainter cover(&made.scan);
    cover.setBrush(Qt::white);
    cover.setPen(Qt::NoPen);
    for (const QRectF& area : areas) cover.drawPolygon(made.toScan.map(QPolygonF(area)));
    cover.end();
  };
  const auto cellOf = [](const MmRect& cell) {
    return QRectF(cell.left, cell.top, cell.width, cell.height);
  };
  std::vector<QRectF> boxCodes;
  for (const FormBox& box : layout.boxes) boxCodes.push_back(cellOf(box.codeCell));
  const std::vector<QRectF> keepOneBoxCode(boxCodes.begin() + 1, boxCodes.end());
  struct Covered {
    const char* name;
    std::vector<QRectF> areas;
    bool registered;
  };
  const Covered cases[] = {
      {"nothing covered", {}, true},
      {"the page code covered", {cellOf(layout.pageCodeCell)}, false},
      {"every box code covered", boxCodes, false},
      {"all box codes but one covered", keepOneBoxCode, false},
  };
  for (const int turns : {0, 3}) {
    for (const Covered& c : cases) {
      FormScan made = MakeFormScan(plan, 0, TypicalGluing(6),
                                   {.dotsPerInch = 200,
                                    .quarterTurns = turns,
                                    .skewDegrees = turns == 0 ? 4.5 : 3,
                                    .scale = 1.05});
      whiteOut(made, c.areas);
      const FormScanRead read = ReadFormScan(made.scan);
      EXPECT_EQ(read.registered, c.registered) << c.name << ", turned " << turns;
      EXPECT_EQ(IsFormPage(read), c.registered) << c.name << ", turned " << turns;
      if (!read.registered) continue;
      EXPECT_EQ(read.quarterTurns, turns);
      ASSERT_TRUE(read.pageCode.has_value());
      EXPECT_EQ(*read.pageCode, plan.pages[0].code);
      const QPointF far = read.toScan.map(QPointF(202, 289));
      EXPECT_LT(QLineF(far, made.toScan.map(QPointF(202, 289))).length(), 0.5 * 200 / 25.4);
    }
  }
}

// The box at the page's top right of a page enlarged and askew runs past
// the scan's edge: a print there that the edge cuts is never sure, one
// wholly on the scan is.
TEST(FormReadingTest, APrintTheScansEdgeCutsIsUncertain) {
  const FormPlan plan = ClassOf(5);
  struct EdgeCase {
    const char* name;
    QPointF offMm;
    double turnDegrees;
    Certainty certainty;
  };
  // The box's inside runs 2 to 6 mm past the edge; the prints' corners
  // nearest it lie 2.7 mm inside, 1.7 mm past and 5.3 mm past.
  const EdgeCase cases[] = {
      {"on the scan", QPointF(-3, 0), 0, Certainty::Sure},
      {"its corner cut", QPointF(0, -1.4), 4, Certainty::Uncertain},
      {"cut along its side", QPointF(3, -3), 5, Certainty::Uncertain},
  };
  for (const EdgeCase& c : cases) {
    std::vector<GluedPrint> glued(5);
    glued[4] = {Glued::Print, c.offMm, c.turnDegrees, std::nullopt};
    const FormScan made =
        MakeFormScan(plan, 0, glued, {.dotsPerInch = 200, .skewDegrees = 5, .scale = 1.05});
    const FormScanRead read = ReadFormScan(made.scan);
    ASSERT_TRUE(read.registered) << c.name;
    ASSERT_EQ(read.boxes.size(), 5u) << c.name;
    ASSERT_TRUE(read.boxes[4].print.has_value()) << c.name;
    EXPECT_EQ(read.boxes[4].print->Certainty, c.certainty) << c.name;
    EXPECT_EQ(read.boxes[0].print->Certainty, Certainty::Sure) << c.name;
  }
}

TEST(FormReadingTest, WithTheKeyLostThePageIsToldByWhereItsCodeLies) {
  const FormPlan plan = ClassOf(6);
  for (const int turns : {0, 1, 2, 3}) {
    FormScan made = MakeFormScan(plan, 0, TypicalGluing(6),
                                 {.dotsPerInch = 200, .quarterTurns = turns, .skewDegrees = 2});
    QPainter cover(&made.scan);
    cover.setBrush(Qt::white);
    cover.setPen(Qt::NoPen);
    cover.drawPolygon(made.toScan.map(QPolygonF(QRectF(194.5, 281.5, 5, 5))));
    cover.end();
    const FormScanRead read = ReadFormScan(made.scan);
    ASSERT_TRUE(read.registered) << turns;
    EXPECT_EQ(read.quarterTurns, turns);
    ASSERT_TRUE(read.pageCode.has_value()) << turns;
    EXPECT_EQ(*read.pageCode, plan.pages[0].code);
    ASSERT_EQ(read.boxes.size(), 6u);
    EXPECT_EQ(read.boxes[0].codeText, BoxPayload(plan.pages[0].students[0].number));
  }
}

}  // namespace
}  // namespace zubrelt::test
