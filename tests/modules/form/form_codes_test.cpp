#include <string>

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <gtest/gtest.h>

#define ZX_USE_UTF8
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include "imaging/contracts/form_entry.h"
#include "imaging/contracts/module_contract.h"
#include "modules/form/form_codes.h"
#include "platform/error.h"
#include "platform/run_time_module.h"
#include "session/loaders/form_module.h"

// The form module's codes: what it makes reads back, from any quarter turn,
// through the linked code and through the built module the program loads.

namespace zubrelt::test {
namespace {

constexpr int kQuiet = 4;

// The matrix drawn `scale` pixels a module with its quiet zone, grey.
QImage Drawn(const CodeMatrix& matrix, int scale) {
  const int side = (matrix.side + 2 * kQuiet) * scale;
  QImage image(side, side, QImage::Format_Grayscale8);
  image.fill(255);
  QPainter painter(&image);
  for (int y = 0; y < matrix.side; ++y) {
    for (int x = 0; x < matrix.side; ++x) {
      if (matrix.dark[static_cast<std::size_t>(y * matrix.side + x)] != 0) {
        painter.fillRect((x + kQuiet) * scale, (y + kQuiet) * scale, scale, scale, Qt::black);
      }
    }
  }
  return image;
}

CodeRequest Qr(const char* text, CodeCorrection correction = CodeCorrection::Quartile) {
  return CodeRequest{CodeKind::QrCode, correction, QByteArray(text)};
}

TEST(FormCodesTest, ACodeIsTheSmallestVersionForItsPayloadAndCorrection) {
  struct Case {
    const char* text;
    CodeCorrection correction;
    int side;
  };
  // QR capacities (alphanumeric): version 1 holds 16 at Q, 20 at M;
  // version 2 holds 29 at Q.
  const Case cases[] = {
      {"ZS1:1001:9", CodeCorrection::Quartile, 21},
      {"ZS1:20240001:3", CodeCorrection::Quartile, 21},
      {"ZS1:G11010120080101123X:8", CodeCorrection::Quartile, 25},
      {"ZF1:1:2:20:250:350:21:AAA2B6A1BD05", CodeCorrection::Medium, 25},
      {"ZF1:1:2:20:250:350:21:AAA2B6A1BD05", CodeCorrection::Quartile, 29},
      // The longest page code there can be still fits the page code's room.
      {"ZF1:99:99:99:900:900:57:0123456789AB", CodeCorrection::Medium, 25},
  };
  for (const Case& c : cases) {
    const CodeMatrix matrix = EncodeCode(Qr(c.text, c.correction));
    EXPECT_EQ(matrix.side, c.side) << c.text;
    EXPECT_EQ(matrix.dark.size(), static_cast<std::size_t>(c.side * c.side)) << c.text;
  }
}

TEST(FormCodesTest, WhatIsMadeReadsBackTurnedEveryQuarterAtTwoAndAHalfPixelsAModule) {
  const QByteArray text("ZS1:%D5%C5%C8%FD:7");
  const QImage upright = Drawn(EncodeCode(Qr(text.constData())), 5);
  // 5 pixels a module halved: 2.5, as a 0.42 mm module at 150 dpi.
  const QImage small =
      upright.scaled(upright.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  for (const int degrees : {0, 90, 180, 270}) {
    for (const QImage* image : {&upright, &small}) {
      const CodeRead read = DecodeCode(image->transformed(QTransform().rotate(degrees)));
      EXPECT_EQ(read.kind, CodeKind::QrCode) << degrees;
      EXPECT_EQ(read.text, text) << degrees;
    }
  }
}

TEST(FormCodesTest, ADataMatrixReadsBackAndNothingIsNoCode) {
  const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::DataMatrix)
                                    .setMargin(0)
                                    .encode(std::string("ZS1:1001:9"), 0, 0);
  CodeMatrix matrix{bits.width(), {}};
  ASSERT_EQ(bits.width(), bits.height());
  for (int y = 0; y < bits.height(); ++y) {
    for (int x = 0; x < bits.width(); ++x) matrix.dark.push_back(bits.get(x, y) ? 1 : 0);
  }
  const CodeRead read = DecodeCode(Drawn(matrix, 4));
  EXPECT_EQ(read.kind, CodeKind::DataMatrix);
  EXPECT_EQ(read.text, QByteArray("ZS1:1001:9"));

  QImage blank(120, 120, QImage::Format_RGB888);
  blank.fill(Qt::white);
  EXPECT_EQ(DecodeCode(blank).kind, CodeKind::None);
  EXPECT_EQ(DecodeCode(QImage()).kind, CodeKind::None);
}

TEST(FormCodesTest, APayloadNoCodeHoldsIsTheClerksError) {
  EXPECT_THROW(EncodeCode(Qr(std::string(3000, 'a').c_str())), Error);
  EXPECT_THROW(EncodeCode(CodeRequest{CodeKind::DataMatrix, CodeCorrection::Medium, "1001"}),
               Error);
}

TEST(FormCodesTest, TheBuiltModuleMakesAndReadsTheSameCodes) {
  const std::string path = std::string(ZUBRELT_MODULES) + "/zubrelt_form.so";
  const RunTimeEntry encode(path, kEncodeCodeEntryName, kModuleStamp);
  const RunTimeEntry decode(path, kDecodeCodeEntryName, kModuleStamp);
  const CodeRequest request = Qr("ZS1:20240001:3");
  const CodeMatrix matrix = EncodeCodeThrough(encode, request);
  EXPECT_EQ(matrix.dark, EncodeCode(request).dark);
  const CodeRead read = DecodeCodeThrough(decode, Drawn(matrix, 3));
  EXPECT_EQ(read.kind, CodeKind::QrCode);
  EXPECT_EQ(read.text, request.text);
  // A failure inside comes back as an outcome, its text the module's.
  try {
    EncodeCodeThrough(encode, Qr(std::string(3000, 'a').c_str()));
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("不能为"))) << e.text().toStdString();
  }
}

// A page placed by its codes takes its turn from where a code's own top
// left lies: the corners come as the code's modules run, whatever way the
// crop shows it, within a pixel.
TEST(FormCodesTest, ACodeIsLocatedByItsCornersAsItsModulesRun) {
  const CodeMatrix matrix =
      EncodeCode(Qr("ZF1:1:2:20:250:350:21:AAA2B6A1BD05", CodeCorrection::Medium));
  constexpr int kScale = 4;
  const QImage upright = Drawn(matrix, kScale);
  const double low = kQuiet * kScale;
  const double high = (kQuiet + matrix.side) * kScale;
  const QPointF symbol[] = {{low, low}, {high, low}, {high, high}, {low, high}};
  for (const int degrees : {0, 90, 180, 270}) {
    const QTransform turn = QTransform().rotate(degrees);
    const QImage turned = upright.transformed(turn);
    // transformed() moves the turned image's bounds to the origin.
    const QTransform onImage =
        turn * QTransform::fromTranslate(-turn.mapRect(QRectF(upright.rect())).left(),
                                         -turn.mapRect(QRectF(upright.rect())).top());
    const CodePlace place = LocateCode(turned);
    ASSERT_EQ(place.read.text, QByteArray("ZF1:1:2:20:250:350:21:AAA2B6A1BD05")) << degrees;
    EXPECT_FALSE(place.mirrored);
    for (std::size_t i = 0; i < 4; ++i) {
      const QPointF expected = onImage.map(symbol[i]);
      EXPECT_NEAR(place.corners[i].x(), expected.x(), kScale) << degrees << " corner " << i;
      EXPECT_NEAR(place.corners[i].y(), expected.y(), kScale) << degrees << " corner " << i;
    }
  }
  // A code seen from behind is no page on the glass: unread, or said so.
  const CodePlace mirrored = LocateCode(upright.mirrored(true, false));
  EXPECT_TRUE(mirrored.read.kind == CodeKind::None || mirrored.mirrored);
}

TEST(FormCodesTest, TheBuiltModuleReadsAPageAndFindsNoMarksOnABlankOne) {
  const std::string path = std::string(ZUBRELT_MODULES) + "/zubrelt_form.so";
  const RunTimeEntry read(path, kReadFormPageEntryName, kModuleStamp);
  QImage blank(620, 877, QImage::Format_Grayscale8);
  blank.fill(255);
  FormPageRequest request{};
  request.scan = &blank;
  request.pageWidth = 210;
  request.pageHeight = 297;
  request.markLine = 1.5;
  request.marks = {{{8, 8, 10, 10}, {192, 8, 10, 10}, {8, 279, 10, 10}, {192, 279, 10, 10}}};
  request.key = {195, 282, 4, 4};
  request.pageCodeCell = {171.5, 8, 16.5, 16.5};
  request.codeModule = 0.5;
  const FormPageRead page = ReadFormPageThrough(read, request);
  EXPECT_FALSE(page.registered);
  EXPECT_TRUE(page.boxes.empty());
}

TEST(FormCodesTest, AMissingModuleIsNamedAndNeverCalled) {
  const RunTimeEntry missing("/nonexistent/zubrelt_form.so", kEncodeCodeEntryName, kModuleStamp);
  try {
    EncodeCodeThrough(missing, Qr("ZS1:1001:9"));
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_TRUE(e.text().contains(QStringLiteral("/nonexistent/zubrelt_form.so")));
  }
}

}  // namespace
}  // namespace zubrelt::test
