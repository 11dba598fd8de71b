// The check a name told from the number by the gap alone must pass before
// it is cut off: digits read surely as the alphabet's characters, however
// few, and Chinese names never do, in the faces labels are printed in, at
// the pixel sizes 9 to 14 pt give at 150 to 300 dpi.

#include <vector>

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <opencv2/core.hpp>

#include "label_sheets.h"
#include "modules/label_reader/band.h"
#include "modules/label_reader/tesseract_line.h"

namespace zubrelt::labels {
namespace {

namespace sheets = zubrelt::sheets;

struct Drawn {
  cv::Mat grey;
  Band band;  // round the ink
};

// `text` in `face`, `pixels` high for the em, black on white paper.
Drawn Draw(const QString& text, const QString& face, int pixels) {
  QImage image(pixels * 12, pixels * 3, QImage::Format_Grayscale8);
  image.fill(246);
  {
    QPainter p(&image);
    QFont font(sheets::LabelFontNamed(face)->family);
    font.setPixelSize(pixels);
    p.setFont(font);
    p.setPen(QColor(30, 30, 30));
    p.drawText(pixels, 2 * pixels, text);
  }
  Drawn d{cv::Mat(image.height(), image.width(), CV_8U, image.bits(),
                  static_cast<std::size_t>(image.bytesPerLine()))
              .clone(),
          {}};
  d.band = {.top = d.grey.rows, .bottom = 0, .left = d.grey.cols, .right = 0};
  for (int y = 0; y < d.grey.rows; ++y) {
    for (int x = 0; x < d.grey.cols; ++x) {
      if (d.grey.at<uchar>(y, x) > 160) continue;
      d.band.top = std::min(d.band.top, y);
      d.band.bottom = std::max(d.band.bottom, y + 1);
      d.band.left = std::min(d.band.left, x);
      d.band.right = std::max(d.band.right, x + 1);
    }
  }
  return d;
}

struct CheckCase {
  const char* face;
  int pixels;  // the em: 9 pt at 150 dpi is 19 px, 14 pt at 300 dpi 58
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.face << " " << c.pixels << " px"; }

class NameCheckTest : public testing::TestWithParam<CheckCase> {};

TEST_P(NameCheckTest, DigitsReadAsCharactersAndNamesNever) {
  const CheckCase& c = GetParam();
  const QString face = QString::fromLatin1(c.face);
  if (sheets::LabelFontNamed(face) == nullptr) GTEST_SKIP() << "font not installed";
  LineReader reader(test::kDigits);
  for (const char* digits : {"186", "723756", "202265", "1863"}) {
    const Drawn d = Draw(QString::fromLatin1(digits), face, c.pixels);
    EXPECT_TRUE(reader.ReadsAsCharacters(d.grey, d.band)) << digits;
  }
  for (const char* name : {"王芳", "马超", "黄丽", "周杰", "吴婷", "林志强", "欧阳娜娜", "刘洋"}) {
    const Drawn d = Draw(QString::fromUtf8(name), face, c.pixels);
    EXPECT_FALSE(reader.ReadsAsCharacters(d.grey, d.band)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Faces, NameCheckTest,
                         testing::Values(CheckCase{.face = "NotoSansCJK", .pixels = 25},
                                         CheckCase{.face = "NotoSerifCJK", .pixels = 25},
                                         CheckCase{.face = "ARPLUMing", .pixels = 28},
                                         CheckCase{.face = "ARPLUKai", .pixels = 50},
                                         CheckCase{.face = "WenQuanYiMicroHei", .pixels = 33},
                                         CheckCase{.face = "DejaVuSerif", .pixels = 19}));

}  // namespace
}  // namespace zubrelt::labels
