// Labels the reader sees but must not read, each with its reason, and
// numbers written by hand, which never come back as a read that pairs.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include "label_sheets.h"
#include "modules/label_reader/label_reader.h"
#include "session/board/sheet_pairing.h"

namespace zubrelt {
namespace {

namespace sheets = zubrelt::sheets;
using Reason = LabelRead::Reason;
using test::Grid;
using test::kDigits;
using test::Label;
using test::PhotosOf;

// One row of three photos, the middle one labelled as `label` says; the
// sheet as the reader gets it.
sheets::LabelledSheet MiddleLabelled(const sheets::LabelPlan& label, double pitchX = 640) {
  return sheets::RenderLabelledSheet(Grid(1, 14, {sheets::LabelPlan{}, label}, pitchX, 0.0), 300);
}

// Printed in light grey, as a printer short of toner leaves it.
sheets::LabelledSheet FaintLabel() {
  sheets::LabelledSheet sheet = MiddleLabelled(sheets::LabelPlan{});
  const sheets::TruePhoto& photo = sheet.sheet.truth[1];
  QPainter p(&sheet.sheet.image);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont font(sheets::LabelFontNamed(QStringLiteral("DejaVuSans"))->family);
  font.setPixelSize(50);
  p.setFont(font);
  p.setPen(QColor(196, 196, 196));
  p.drawText(QPointF(photo.left + 20, photo.bottom + 26 + 36), QStringLiteral("20230725"));
  return sheet;
}

// Printed so close that the print, laid over it, hides its upper half.
sheets::LabelledSheet LabelUnderThePrint() {
  sheets::LabelPlan label = Label(QStringLiteral("20230725"), QStringLiteral("DejaVuSans"), 14);
  label.gapMm = -2.0;
  sheets::LabelledSheet sheet = MiddleLabelled(label);
  const sheets::LabelledSheet bare = MiddleLabelled(sheets::LabelPlan{});
  const sheets::TruePhoto& photo = sheet.sheet.truth[1];
  QPainter p(&sheet.sheet.image);
  const QRect box(photo.left, photo.top, photo.right - photo.left, photo.bottom - photo.top);
  p.drawImage(box.topLeft(), bare.sheet.image.copy(box));
  return sheet;
}

// Running off the sheet's left edge by its first digit or two: what is left
// is another number.
sheets::LabelledSheet LabelOffTheSheet() {
  const sheets::LabelPlan label =
      Label(QStringLiteral("2023015820230158"), QStringLiteral("DejaVuSans"), 14);
  sheets::LabelledSheetPlan plan = Grid(1, 14, {label}, 640, 0.0);
  plan.sheet.photos[0].centre.x = 260;
  return sheets::RenderLabelledSheet(plan, 300);
}

sheets::LabelledSheet LettersNotDigits() {
  return MiddleLabelled(Label(QStringLiteral("ABCDEFGH"), QStringLiteral("DejaVuSans"), 12));
}

sheets::LabelledSheet NameWithoutNumber() {
  sheets::LabelPlan label = Label(QString(), QStringLiteral("NotoSansCJK"), 12);
  label.number = QStringLiteral(" ");
  label.name = QStringLiteral("欧阳娜娜");
  label.nameFirst = true;
  return MiddleLabelled(label);
}

// Printed 11 mm off, twice as far as labels are.
sheets::LabelledSheet FarLabel() {
  sheets::LabelPlan label = Label(QStringLiteral("20230725"), QStringLiteral("DejaVuSans"), 12);
  label.gapMm = 11;
  return MiddleLabelled(label);
}

struct ReasonCase {
  const char* what;
  sheets::LabelledSheet (*sheet)();
  std::size_t photo = 1;
  Reason reason;
};

void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.what; }

class UnreadableLabelTest : public testing::TestWithParam<ReasonCase> {};

TEST_P(UnreadableLabelTest, SaysWhyItCannotBeRead) {
  const ReasonCase& c = GetParam();
  const sheets::LabelledSheet sheet = c.sheet();
  const std::vector<LabelRead> reads =
      ReadLabels(sheet.sheet.image, PhotosOf(sheet.sheet), kDigits);
  ASSERT_GT(reads.size(), c.photo);
  const LabelRead& read = reads[c.photo];
  EXPECT_EQ(read.state, LabelRead::State::Unreadable) << read.text.toStdString();
  EXPECT_EQ(read.reason, c.reason);
  EXPECT_TRUE(read.text.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, UnreadableLabelTest,
    testing::Values(
        ReasonCase{.what = "light grey", .sheet = &FaintLabel, .reason = Reason::TooFaint},
        ReasonCase{
            .what = "half under the print", .sheet = &LabelUnderThePrint, .reason = Reason::Cut},
        ReasonCase{.what = "off the sheet's edge",
                   .sheet = &LabelOffTheSheet,
                   .photo = 0,
                   .reason = Reason::Cut},
        ReasonCase{.what = "letters for digits",
                   .sheet = &LettersNotDigits,
                   .reason = Reason::NotListsCharacters},
        ReasonCase{.what = "a name alone",
                   .sheet = &NameWithoutNumber,
                   .reason = Reason::NotListsCharacters},
        ReasonCase{.what = "11 mm off", .sheet = &FarLabel, .reason = Reason::OutOfPlace}));

struct HandCase {
  const char* face;
  sheets::LabelInk ink;
  double points;
  std::uint32_t hand;
  int dpi = 300;
};

void PrintTo(const HandCase& c, std::ostream* os) {
  *os << c.face << " " << c.points << " pt, hand " << c.hand << ", " << c.dpi << " dpi";
}

class HandwrittenLabelTest : public testing::TestWithParam<HandCase> {};

// Tesseract reads some hands' digits as well as print, and is as sure of a
// wrong digit as of a right one: a written number is there (never absent,
// which would give its photo a student by list order) but never a read
// that pairs.
TEST_P(HandwrittenLabelTest, IsNeverACertainRead) {
  const HandCase& c = GetParam();
  const QString face = QString::fromLatin1(c.face);
  if (sheets::LabelFontNamed(face) == nullptr) GTEST_SKIP() << "font not installed";
  const std::vector<const char*> numbers = {"20230725", "20166548",   "2019447360",
                                            "20210517", "2016688521", "20250070"};
  std::vector<sheets::LabelPlan> labels;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    labels.push_back(Label(QString::fromLatin1(numbers[i]), face, c.points));
    labels.back().handwritten = true;
    labels.back().ink = c.ink;
    labels.back().hand = c.hand * 7919u + static_cast<std::uint32_t>(i);
  }
  const sheets::LabelledSheet sheet = sheets::RenderLabelledSheet(Grid(2, 16, labels, 640), c.dpi);
  const std::vector<LabelRead> reads =
      ReadLabels(sheet.sheet.image, PhotosOf(sheet.sheet), kDigits);
  ASSERT_EQ(reads.size(), numbers.size());
  for (std::size_t i = 0; i < reads.size(); ++i) {
    SCOPED_TRACE(numbers[i]);
    EXPECT_NE(reads[i].state, LabelRead::State::Absent);
    EXPECT_FALSE(reads[i].state == LabelRead::State::Read && reads[i].confidence >= kConfidentLabel)
        << reads[i].text.toStdString() << " " << reads[i].confidence;
  }
}

// The faces Tesseract reads best first: Comic Neue and Dancing Script read
// whole as print would be.
INSTANTIATE_TEST_SUITE_P(
    Hands, HandwrittenLabelTest,
    testing::Values(
        HandCase{
            .face = "ComicNeue", .ink = sheets::LabelInk::BallpointBlue, .points = 14, .hand = 1},
        HandCase{.face = "ComicNeue",
                 .ink = sheets::LabelInk::BallpointBlack,
                 .points = 16,
                 .hand = 2,
                 .dpi = 150},
        HandCase{.face = "DancingScript",
                 .ink = sheets::LabelInk::BallpointBlack,
                 .points = 15,
                 .hand = 3},
        HandCase{.face = "DancingScript",
                 .ink = sheets::LabelInk::BallpointBlue,
                 .points = 18,
                 .hand = 4,
                 .dpi = 200},
        HandCase{
            .face = "HumorSans", .ink = sheets::LabelInk::BallpointBlue, .points = 14, .hand = 5},
        HandCase{
            .face = "Rufscript", .ink = sheets::LabelInk::BallpointBlack, .points = 16, .hand = 6},
        HandCase{.face = "BecauseWeLearn",
                 .ink = sheets::LabelInk::BallpointBlue,
                 .points = 16,
                 .hand = 7}));

}  // namespace
}  // namespace zubrelt
