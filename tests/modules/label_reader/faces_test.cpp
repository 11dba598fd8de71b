// Clean printed labels in every face Debian ships, at the sizes and
// resolutions the reader must read, and labels printed turned with their
// prints.

#include <vector>

#include <gtest/gtest.h>

#include <QString>

#include "label_sheets.h"
#include "modules/label_reader/label_reader.h"

namespace zubrelt {
namespace {

namespace sheets = zubrelt::sheets;
using test::ExpectReadExactly;
using test::Grid;
using test::kDigits;
using test::Label;
using test::PhotosOf;

struct FaceCase {
  const char* face;
  double points = 9;
  int dpi = 300;
};

void PrintTo(const FaceCase& c, std::ostream* os) {
  *os << c.face << " " << c.points << " pt " << c.dpi << " dpi";
}

// Numbers with names beside them (after or before, as labels print them),
// among them the two a clerk found unread at 10 pt and 300 dpi.
struct NamedNumber {
  const char* number;
  const char* name;
  bool nameFirst = false;
};
constexpr NamedNumber kNumbers[] = {
    {.number = "20230725", .name = "雷可"},
    {.number = "20230714", .name = "罗一丽"},
    {.number = "2019447360", .name = ""},
    {.number = "20210517", .name = "欧阳娜娜", .nameFirst = true},
    {.number = "2016688521", .name = "王芳"},
    {.number = "20250070", .name = "林志强", .nameFirst = true},
};

class LabelFaceTest : public testing::TestWithParam<FaceCase> {};

TEST_P(LabelFaceTest, ReadsEveryCleanLabelExactly) {
  const FaceCase& c = GetParam();
  const QString face = QString::fromLatin1(c.face);
  if (sheets::LabelFontNamed(face) == nullptr) GTEST_SKIP() << "font not installed";
  std::vector<sheets::LabelPlan> labels;
  for (const NamedNumber& n : kNumbers) {
    labels.push_back(Label(QString::fromLatin1(n.number), face, c.points));
    labels.back().name = QString::fromUtf8(n.name);
    labels.back().nameFirst = n.nameFirst;
  }
  // Room beside each photo for a label wider than it.
  const sheets::LabelledSheet sheet = sheets::RenderLabelledSheet(Grid(2, 14, labels, 640), c.dpi);
  const std::vector<LabelRead> reads =
      ReadLabels(sheet.sheet.image, PhotosOf(sheet.sheet), kDigits);
  ASSERT_EQ(reads.size(), std::size(kNumbers));
  for (std::size_t i = 0; i < reads.size(); ++i) {
    SCOPED_TRACE(kNumbers[i].number);
    ExpectReadExactly(reads[i], QString::fromLatin1(kNumbers[i].number));
  }
}

INSTANTIATE_TEST_SUITE_P(
    At9PointAnd300Dpi, LabelFaceTest,
    testing::Values(FaceCase{.face = "DejaVuSans"}, FaceCase{.face = "DejaVuSerif"},
                    FaceCase{.face = "DejaVuSansMono"}, FaceCase{.face = "LiberationSans"},
                    FaceCase{.face = "LiberationSerif"}, FaceCase{.face = "LiberationMono"},
                    FaceCase{.face = "NotoSans"}, FaceCase{.face = "NotoSerif"},
                    FaceCase{.face = "NotoSansCJK"}, FaceCase{.face = "NotoSerifCJK"},
                    FaceCase{.face = "ARPLUKai"}, FaceCase{.face = "ARPLUMing"},
                    FaceCase{.face = "WenQuanYiZenHei"}, FaceCase{.face = "WenQuanYiMicroHei"}));

INSTANTIATE_TEST_SUITE_P(
    At200And150Dpi, LabelFaceTest,
    testing::Values(FaceCase{.face = "NotoSansCJK", .dpi = 200},
                    FaceCase{.face = "ARPLUKai", .dpi = 200},
                    FaceCase{.face = "ARPLUMing", .dpi = 200},
                    FaceCase{.face = "DejaVuSans", .dpi = 200},
                    FaceCase{.face = "NotoSansCJK", .points = 12, .dpi = 150},
                    FaceCase{.face = "NotoSerifCJK", .points = 12, .dpi = 150},
                    FaceCase{.face = "ARPLUMing", .points = 12, .dpi = 150},
                    FaceCase{.face = "LiberationSerif", .points = 12, .dpi = 150},
                    FaceCase{.face = "WenQuanYiMicroHei", .points = 12, .dpi = 150}));

// A name whose glyphs stand only a little beyond the digits' rows, before a
// number that falls into several words at the wide gaps round its 1s: read
// whole, the name was forced into the digits and the label left unread.
TEST(NameBesideNumberTest, ANameLittleTallerThanASplitNumberLeavesTheNumber) {
  const QString face = QStringLiteral("NotoSans");
  if (sheets::LabelFontNamed(face) == nullptr) GTEST_SKIP() << "font not installed";
  sheets::LabelPlan label = Label(QStringLiteral("2016790753"), face, 13);
  label.name = QStringLiteral("周杰");
  label.nameFirst = true;
  const sheets::LabelledSheet sheet = sheets::RenderLabelledSheet(Grid(1, 14, {label}, 640), 300);
  const std::vector<LabelRead> reads =
      ReadLabels(sheet.sheet.image, PhotosOf(sheet.sheet), kDigits);
  ASSERT_FALSE(reads.empty());
  ExpectReadExactly(reads[0], QStringLiteral("2016790753"));
}

// A label printed close under its print, the finder's box drawn a little
// long so that it ends where the label's ink begins: the label's soft top
// edge, too grey to be bare paper, lies in the box, and the paper past it
// sets the label off from the print. Read, not taken for a label the print
// covers in part.
struct BoxEndCase {
  const char* face;
  int dpi;
};

void PrintTo(const BoxEndCase& c, std::ostream* os) { *os << c.face << " " << c.dpi << " dpi"; }

class BoxEndingAtTheLabelTest : public testing::TestWithParam<BoxEndCase> {};

TEST_P(BoxEndingAtTheLabelTest, ReadsTheLabel) {
  const BoxEndCase& c = GetParam();
  const QString face = QString::fromLatin1(c.face);
  if (sheets::LabelFontNamed(face) == nullptr) GTEST_SKIP() << "font not installed";
  sheets::LabelPlan label = Label(QStringLiteral("202303233"), face, 14);
  label.name = QStringLiteral("吴婷");
  label.gapMm = 1.2;
  const sheets::LabelledSheet sheet =
      sheets::RenderLabelledSheet(Grid(1, 14, {label}, 640, 0.0), c.dpi);
  std::vector<FoundPhoto> photos = PhotosOf(sheet.sheet);
  const sheets::TruePhoto& truth = sheet.sheet.truth[0];
  // The label's first row of ink: clearly darker than the paper.
  int ink = truth.bottom;
  auto inked = [&](int y) {
    for (int x = truth.left; x < truth.right; ++x) {
      if (qGray(sheet.sheet.image.pixel(x, y)) < 140) return true;
    }
    return false;
  };
  while (ink < sheet.sheet.image.height() && !inked(ink)) ++ink;
  ASSERT_LT(ink, sheet.sheet.image.height());
  photos[0].Box.Bottom = ink;
  const std::vector<LabelRead> reads = ReadLabels(sheet.sheet.image, photos, kDigits);
  ExpectReadExactly(reads[0], QStringLiteral("202303233"));
}

INSTANTIATE_TEST_SUITE_P(Faces, BoxEndingAtTheLabelTest,
                         testing::Values(BoxEndCase{.face = "ARPLUMing", .dpi = 200},
                                         BoxEndCase{.face = "DejaVuSans", .dpi = 200},
                                         BoxEndCase{.face = "NotoSansCJK", .dpi = 150}));

struct TurnCase {
  double degrees;
  bool labelTurns = true;  // printed on the print, or level on the sheet
  int dpi = 300;
  const char* face = "NotoSansCJK";
};

void PrintTo(const TurnCase& c, std::ostream* os) {
  *os << c.degrees << " degrees, label " << (c.labelTurns ? "turned" : "level") << ", " << c.dpi
      << " dpi, " << c.face;
}

class TurnedLabelTest : public testing::TestWithParam<TurnCase> {};

// The photos as the finder reports them, with their turn: the label is read
// along the print's own sides, or along its own line when it lies level.
TEST_P(TurnedLabelTest, ReadsTheLabelsOfTurnedPrints) {
  const TurnCase& c = GetParam();
  const QString face = QString::fromLatin1(c.face);
  if (sheets::LabelFontNamed(face) == nullptr) GTEST_SKIP() << "font not installed";
  std::vector<sheets::LabelPlan> labels;
  for (const NamedNumber& n : kNumbers) {
    labels.push_back(Label(QString::fromLatin1(n.number), face, 10));
    labels.back().name = QString::fromUtf8(n.name);
    labels.back().nameFirst = n.nameFirst;
    labels.back().turnsWithPhoto = c.labelTurns;
  }
  const sheets::LabelledSheet sheet =
      sheets::RenderLabelledSheet(Grid(2, 14, labels, 640, c.degrees), c.dpi);
  const std::vector<LabelRead> reads =
      ReadLabels(sheet.sheet.image, PhotosOf(sheet.sheet), kDigits);
  ASSERT_EQ(reads.size(), std::size(kNumbers));
  for (std::size_t i = 0; i < reads.size(); ++i) {
    SCOPED_TRACE(kNumbers[i].number);
    ExpectReadExactly(reads[i], QString::fromLatin1(kNumbers[i].number));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Turns, TurnedLabelTest,
    testing::Values(TurnCase{.degrees = 1}, TurnCase{.degrees = 2}, TurnCase{.degrees = 3},
                    TurnCase{.degrees = 3, .face = "DejaVuSans"},
                    TurnCase{.degrees = 2.5, .dpi = 200, .face = "ARPLUKai"},
                    TurnCase{.degrees = 2, .dpi = 150, .face = "WenQuanYiZenHei"},
                    TurnCase{.degrees = 3, .labelTurns = false},
                    TurnCase{.degrees = 1.5, .labelTurns = false, .face = "LiberationSans"}));

}  // namespace
}  // namespace zubrelt
