#include "modules/label_reader/label_reader.h"

#include <cstdlib>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "imaging/contracts/label_reader_entry.h"
#include "imaging/contracts/module_contract.h"
#include "label_reader/label_sheets.h"
#include "labelled_sheet_maker.h"
#include "platform/error.h"
#include "platform/run_time_module.h"
#include "session/board/sheet_pairing.h"
#include "session/loaders/label_reader_module.h"

namespace zubrelt {
namespace {

namespace sheets = zubrelt::sheets;
using test::ExpectNeverConfidentlyWrong;
using test::ExpectReadExactly;
using test::Grid;
using test::kDigits;
using test::Label;
using test::PhotosOf;

class LabelReaderFontTest : public testing::TestWithParam<const char*> {};

TEST_P(LabelReaderFontTest, ReadsNumbersUnderThePhotosExactlyAt12PointAnd300Dpi) {
  const QString font = QString::fromLatin1(GetParam());
  if (sheets::LabelFontNamed(font) == nullptr) GTEST_SKIP() << "font not installed";
  const std::vector<QString> numbers = {QStringLiteral("20230158"), QStringLiteral("2019447360"),
                                        QStringLiteral("2024913"),  QStringLiteral("2016688521"),
                                        QStringLiteral("20250070"), QStringLiteral("2021359")};
  std::vector<sheets::LabelPlan> labels;
  for (const QString& n : numbers) labels.push_back(Label(n, font, 12));
  const sheets::LabelledSheet sheet = sheets::RenderLabelledSheet(Grid(2, 14, labels), 300);
  const std::vector<LabelRead> reads =
      ReadLabels(sheet.sheet.image, PhotosOf(sheet.sheet), kDigits);
  ASSERT_EQ(reads.size(), numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectReadExactly(reads[i], numbers[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, LabelReaderFontTest,
                         testing::Values("DejaVuSans", "LiberationSerif", "NotoSansCJK"));

// Labels above their photos, the rows far enough apart that each label is
// nearer its own photo than the one above it.
TEST(LabelReaderTest, ReadsALabelAboveThePhotoWhenNoneIsUnder) {
  std::vector<sheets::LabelPlan> labels;
  const std::vector<QString> numbers = {QStringLiteral("20210503"), QStringLiteral("20210517"),
                                        QStringLiteral("20210529"), QStringLiteral("20210530"),
                                        QStringLiteral("20210541"), QStringLiteral("20210566")};
  for (const QString& n : numbers)
    labels.push_back(Label(n, QStringLiteral("DejaVuSans"), 12, true));
  const sheets::LabelledSheet sheet = sheets::RenderLabelledSheet(Grid(2, 16, labels), 300);
  const std::vector<LabelRead> reads =
      ReadLabels(sheet.sheet.image, PhotosOf(sheet.sheet), kDigits);
  ASSERT_EQ(reads.size(), numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectReadExactly(reads[i], numbers[i]);
  }
}

// The rows close together: the first row's labels lie just above the second
// row's photos, which carry none and must not take their neighbours'.
TEST(LabelReaderTest, APhotoWithoutALabelIsAbsentEvenUnderAnotherPhotosLabel) {
  std::vector<sheets::LabelPlan> labels;
  labels.push_back(Label(QStringLiteral("20180001"), QStringLiteral("DejaVuSans"), 12));
  labels.push_back(sheets::LabelPlan{});
  labels.push_back(Label(QStringLiteral("20180003"), QStringLiteral("DejaVuSans"), 12));
  const sheets::LabelledSheet sheet = sheets::RenderLabelledSheet(Grid(2, 9, labels), 300);
  const std::vector<LabelRead> reads =
      ReadLabels(sheet.sheet.image, PhotosOf(sheet.sheet), kDigits);
  ASSERT_EQ(reads.size(), 6u);
  ExpectReadExactly(reads[0], QStringLiteral("20180001"));
  EXPECT_EQ(reads[1].state, LabelRead::State::Absent);
  ExpectReadExactly(reads[2], QStringLiteral("20180003"));
  for (std::size_t i = 3; i < 6; ++i) {
    EXPECT_EQ(reads[i].state, LabelRead::State::Absent) << i << ": " << reads[i].text.toStdString();
  }
}

// The finder may take a label printed close under a white photo into the
// photo's box, reaching past the label or ending inside it: the label is
// still read, never taken for absent.
TEST(LabelReaderTest, ReadsALabelTheFindersBoxTookIn) {
  std::vector<sheets::LabelPlan> labels;
  const std::vector<QString> numbers = {QStringLiteral("20240611"), QStringLiteral("20240612"),
                                        QStringLiteral("20240613")};
  for (const QString& n : numbers) labels.push_back(Label(n, QStringLiteral("DejaVuSans"), 12));
  const sheets::LabelledSheet sheet = sheets::RenderLabelledSheet(Grid(1, 14, labels), 300);
  for (const int reach : {20, 45, 75}) {
    SCOPED_TRACE(reach);
    std::vector<FoundPhoto> photos = PhotosOf(sheet.sheet);
    for (FoundPhoto& photo : photos) photo.Box.Bottom += reach;
    const std::vector<LabelRead> reads = ReadLabels(sheet.sheet.image, photos, kDigits);
    ASSERT_EQ(reads.size(), numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) ExpectReadExactly(reads[i], numbers[i]);
  }
}

// A label running on past what the strip shows (here under the next photo's
// place) cannot be seen whole: what can be seen of it is another number.
TEST(LabelReaderTest, ALabelWiderThanItsStripIsUnreadable) {
  const sheets::LabelPlan label =
      Label(QStringLiteral("2023015820230158202301"), QStringLiteral("DejaVuSans"), 14);
  const sheets::LabelledSheet sheet =
      sheets::RenderLabelledSheet(Grid(1, 14, {sheets::LabelPlan{}, label}, 640), 300);
  std::vector<FoundPhoto> photos = PhotosOf(sheet.sheet);
  const std::vector<LabelRead> reads = ReadLabels(sheet.sheet.image, {photos[1]}, kDigits);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].state, LabelRead::State::Unreadable) << reads[0].text.toStdString();
}

// The finder may also draw a white photo's box short of its edge, leaving
// the label farther off than labels are printed (here the label is printed
// that far off instead): the photo must not pass for one without a label,
// which would take the next student by list order.
TEST(LabelReaderTest, ALabelFartherOffThanLabelsAreIsNeverAbsent) {
  // The second row's, nearer it than the first row.
  std::vector<sheets::LabelPlan> labels(3);
  for (const char* n : {"20240621", "20240622", "20240623"}) {
    labels.push_back(Label(QString::fromLatin1(n), QStringLiteral("DejaVuSans"), 12, true));
    labels.back().gapMm = 11;
  }
  const sheets::LabelledSheet sheet = sheets::RenderLabelledSheet(Grid(2, 30, labels), 300);
  const std::vector<LabelRead> reads =
      ReadLabels(sheet.sheet.image, PhotosOf(sheet.sheet), kDigits);
  ASSERT_EQ(reads.size(), 6u);
  for (std::size_t i = 3; i < reads.size(); ++i) {
    EXPECT_NE(reads[i].state, LabelRead::State::Absent) << i;
    ExpectNeverConfidentlyWrong(reads[i], labels[i].number);
  }
}

// The strip the reader gives the clerk is the label as the sheet has it:
// every pixel its print darkened (told by the same sheet drawn without the
// labels), the name beside the number too, and nothing of the photo, also
// where the finder's box took the label in; none for a photo without a label.
struct StripCase {
  const char* what = "";
  int dpi = 300;
  bool above = false;
  int reach = 0;  // how far the finder's box runs past the photo's lower edge
};

TEST(LabelReaderTest, TheStripShownHoldsTheWholeLabelAndNoneOfThePhoto) {
  for (const StripCase& c :
       {StripCase{.what = "under, 300 dpi"}, StripCase{.what = "above, 300 dpi", .above = true},
        StripCase{.what = "under, 150 dpi", .dpi = 150},
        StripCase{.what = "under, in the finder's box", .reach = 45}}) {
    SCOPED_TRACE(c.what);
    std::vector<sheets::LabelPlan> labels;
    for (const char* n : {"20240701", "20240702", "20240703"}) {
      labels.push_back(Label(QString::fromLatin1(n), QStringLiteral("NotoSansCJK"), 12, c.above));
    }
    labels[1].name = QString::fromUtf8("雷可");
    labels[2] = sheets::LabelPlan{};
    sheets::LabelledSheetPlan plan = Grid(2, 16, labels);
    const sheets::LabelledSheet sheet = sheets::RenderLabelledSheet(plan, c.dpi);
    for (sheets::LabelPlan& label : plan.labels) label = sheets::LabelPlan{};
    const QImage bare = sheets::RenderLabelledSheet(plan, c.dpi)
                            .sheet.image.convertToFormat(QImage::Format_Grayscale8);
    const QImage printed = sheet.sheet.image.convertToFormat(QImage::Format_Grayscale8);
    const std::vector<FoundPhoto> photos = PhotosOf(sheet.sheet);
    std::vector<FoundPhoto> found = photos;
    for (FoundPhoto& photo : found) photo.Box.Bottom += c.reach;
    const std::vector<LabelRead> reads = ReadLabels(sheet.sheet.image, found, kDigits);
    ASSERT_EQ(reads.size(), 6u);
    for (std::size_t i = 0; i < reads.size(); ++i) {
      SCOPED_TRACE(i);
      const PixelRect& strip = reads[i].strip;
      if (i >= 2) {
        EXPECT_TRUE(strip.IsEmpty()) << strip.Left << "," << strip.Top;
        continue;
      }
      ASSERT_FALSE(strip.IsEmpty());
      const PixelRect& box = photos[i].Box;
      EXPECT_TRUE(c.above ? strip.Bottom <= box.Top : strip.Top >= box.Bottom);
      // The label's own ink: above or under the photo, nearer it than its
      // neighbours in the row.
      const int top = c.above ? 0 : box.Bottom, bottom = c.above ? box.Top : box.Bottom + c.dpi / 2;
      const double halfPitch = (photos[1].Centre.X - photos[0].Centre.X) / 2;
      const int left = static_cast<int>(photos[i].Centre.X - halfPitch);
      const int right = static_cast<int>(photos[i].Centre.X + halfPitch);
      int inked = 0;
      for (int y = std::max(0, top); y < std::min(printed.height(), bottom); ++y) {
        for (int x = std::max(0, left); x < std::min(printed.width(), right); ++x) {
          if (std::abs(printed.pixelColor(x, y).value() - bare.pixelColor(x, y).value()) < 60) {
            continue;
          }
          ++inked;
          EXPECT_TRUE(x >= strip.Left && x < strip.Right && y >= strip.Top && y < strip.Bottom)
              << x << "," << y;
        }
      }
      EXPECT_GT(inked, 50);
    }
  }
}

struct NamedLabel {
  const char* font;
  const char* number;
  const char* name;
  bool nameFirst;
};

class LabelReaderNameTest : public testing::TestWithParam<NamedLabel> {};

TEST_P(LabelReaderNameTest, AChineseNameBesideTheNumberLeavesTheNumber) {
  const NamedLabel& c = GetParam();
  const QString font = QString::fromLatin1(c.font);
  if (sheets::LabelFontNamed(font) == nullptr) GTEST_SKIP() << "font not installed";
  sheets::LabelPlan label = Label(QString::fromLatin1(c.number), font, 12);
  label.name = QString::fromUtf8(c.name);
  label.nameFirst = c.nameFirst;
  // The middle photo, with room beside it for a label wider than it.
  const sheets::LabelledSheet sheet =
      sheets::RenderLabelledSheet(Grid(1, 14, {sheets::LabelPlan{}, label}, 640), 300);
  const std::vector<LabelRead> reads =
      ReadLabels(sheet.sheet.image, PhotosOf(sheet.sheet), kDigits);
  ASSERT_EQ(reads.size(), 3u);
  ExpectReadExactly(reads[1], QString::fromLatin1(c.number));
  EXPECT_EQ(reads[0].state, LabelRead::State::Absent);
}

INSTANTIATE_TEST_SUITE_P(Names, LabelReaderNameTest,
                         testing::Values(NamedLabel{"WenQuanYiZenHei", "20220417", "张伟", false},
                                         NamedLabel{"NotoSansCJK", "2020118365", "欧阳娜娜", false},
                                         NamedLabel{"NotoSansCJK", "20231102", "林志强", true},
                                         NamedLabel{"DejaVuSans", "2017550412", "何欣怡", false},
                                         NamedLabel{"WenQuanYiZenHei", "2019073", "王芳", true}));

// Strokes and smears where a label would be: ink that is no number.
void DrawScribbles(QImage& image, const std::vector<FoundPhoto>& photos, std::uint32_t seed,
                   bool smear) {
  std::mt19937 dice(seed);
  auto uniform = [&](double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(dice() >> 8) / 16777216.0;
  };
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  for (const FoundPhoto& photo : photos) {
    const double top = photo.Box.Bottom + 25, left = photo.Box.Left + 30;
    if (smear) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(90, 90, 95));
      p.drawEllipse(QPointF(left + uniform(40, 200), top + 30), uniform(20, 90), uniform(8, 25));
      continue;
    }
    p.setPen(QPen(QColor(40, 40, 50), uniform(3, 6), Qt::SolidLine, Qt::RoundCap));
    for (int s = 0; s < 7; ++s) {
      p.drawLine(QPointF(left + uniform(0, 230), top + uniform(0, 60)),
                 QPointF(left + uniform(0, 230), top + uniform(0, 60)));
    }
  }
}

TEST(LabelReaderTest, AScribbleOrASmearIsNeverAConfidentNumber) {
  for (const bool smear : {false, true}) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(testing::Message() << "smear " << smear << " seed " << seed);
      sheets::LabelledSheet sheet = sheets::RenderLabelledSheet(Grid(1, 14, {}), 300);
      const std::vector<FoundPhoto> photos = PhotosOf(sheet.sheet);
      DrawScribbles(sheet.sheet.image, photos, seed, smear);
      const std::vector<LabelRead> reads = ReadLabels(sheet.sheet.image, photos, kDigits);
      ASSERT_EQ(reads.size(), 3u);
      for (const LabelRead& read : reads) {
        EXPECT_NE(read.state, LabelRead::State::Absent);
        ExpectNeverConfidentlyWrong(read, QString());
      }
    }
  }
}

// Without its data Tesseract reads nothing at all: an error to show, not a
// sheet of unreadable labels.
TEST(LabelReaderTest, ATesseractThatCannotStartIsAnErrorNotUnreadableLabels) {
  std::vector<sheets::LabelPlan> labels = {
      Label(QStringLiteral("20230158"), QStringLiteral("DejaVuSans"), 12)};
  const sheets::LabelledSheet sheet = sheets::RenderLabelledSheet(Grid(1, 14, labels), 300);
  const std::vector<FoundPhoto> photos = PhotosOf(sheet.sheet);
  const char* saved = std::getenv("TESSDATA_PREFIX");
  const std::optional<std::string> before =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("TESSDATA_PREFIX", "/nonexistent-tessdata/", 1);
  EXPECT_THROW(ReadLabels(sheet.sheet.image, photos, kDigits), std::runtime_error);
  try {
    ReadLabelsWithModule(sheet.sheet.image, photos, kDigits);
    ADD_FAILURE() << "no error without Tesseract's data";
  } catch (const Error& error) {
    EXPECT_TRUE(error.text().startsWith(QStringLiteral("不能读标签："))) << error.what();
  }
  if (before) {
    setenv("TESSDATA_PREFIX", before->c_str(), 1);
  } else {
    unsetenv("TESSDATA_PREFIX");
  }
  ExpectReadExactly(ReadLabels(sheet.sheet.image, photos, kDigits)[0], QStringLiteral("20230158"));
}

// The program loads the reader from beside its real path; the test program
// has none beside it, so it is told which module it could not load.
TEST(LabelReaderModuleTest, AMissingModuleIsAnErrorNamingIt) {
  UseLinkedLabelReader(nullptr);
  QImage sheet(64, 64, QImage::Format_RGB888);
  sheet.fill(Qt::white);
  try {
    ReadLabelsWithModule(sheet, {}, kDigits);
    ADD_FAILURE() << "no error without the module";
  } catch (const Error& error) {
    EXPECT_TRUE(error.text().contains(QStringLiteral("zubrelt_label_reader.so"))) << error.what();
  }
  UseLinkedLabelReader(&ReadLabels);
}

// Through the entry of the module this build makes: the reads of the reader
// linked in, to the bit, and a Tesseract that cannot start comes back from
// inside the module as the error the clerk reads.
TEST(LabelReaderModuleTest, TheBuiltModuleReadsAsTheLinkedReader) {
  std::vector<sheets::LabelPlan> labels = {
      Label(QStringLiteral("20230158"), QStringLiteral("DejaVuSans"), 12),
      Label(QStringLiteral("20230159"), QStringLiteral("DejaVuSerif"), 12)};
  const sheets::LabelledSheet sheet = sheets::RenderLabelledSheet(Grid(1, 14, labels), 300);
  const std::vector<FoundPhoto> photos = PhotosOf(sheet.sheet);
  const RunTimeEntry module(std::string(ZUBRELT_MODULES) + "/zubrelt_label_reader.so",
                            kReadLabelsEntryName, kModuleStamp);
  const std::vector<LabelRead> direct = ReadLabels(sheet.sheet.image, photos, kDigits);
  const std::vector<LabelRead> built =
      ReadLabelsThrough(module, sheet.sheet.image, photos, kDigits);
  ASSERT_EQ(built.size(), direct.size());
  for (std::size_t i = 0; i < direct.size(); ++i) {
    EXPECT_EQ(built[i].state, direct[i].state) << i;
    EXPECT_EQ(built[i].text, direct[i].text) << i;
    EXPECT_EQ(built[i].confidence, direct[i].confidence) << i;
  }
  ExpectReadExactly(built[0], QStringLiteral("20230158"));

  const char* saved = std::getenv("TESSDATA_PREFIX");
  const std::optional<std::string> before =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("TESSDATA_PREFIX", "/nonexistent-tessdata/", 1);
  try {
    ReadLabelsThrough(module, sheet.sheet.image, photos, kDigits);
    ADD_FAILURE() << "no error without Tesseract's data";
  } catch (const Error& error) {
    EXPECT_EQ(
        error.text(),
        QStringLiteral("不能读标签：Tesseract cannot load its English data (eng.traineddata)"));
  }
  if (before) {
    setenv("TESSDATA_PREFIX", before->c_str(), 1);
  } else {
    unsetenv("TESSDATA_PREFIX");
  }
}

}  // namespace
}  // namespace zubrelt
