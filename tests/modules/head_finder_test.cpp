#include "modules/photo_finder/head_finder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "head_print.h"
#include "imaging/contracts/module_contract.h"
#include "imaging/contracts/photo_finder_entry.h"
#include "photo_sheet_maker.h"
#include "platform/error.h"
#include "platform/run_time_module.h"
#include "session/loaders/photo_finder_module.h"

namespace zubrelt {
namespace {

using heads::HeadLabels;
using heads::HeadTruth;

// scikit-image's astronaut, labelled by hand in its 512 x 512 pixels.
constexpr HeadLabels kAstronaut{16, 176, 102, 226};

QImage Astronaut() {
  return QImage(QDir(sheets::PhotographFolder()).filePath(QStringLiteral("astronaut.png")));
}

struct Print {
  QImage image;
  HeadTruth truth;
};

// An ID print `height` high: the head 55 % of it, its crown at `crownShare`
// of the height, centred across.
Print AstronautPrint(const QImage& astronaut, int height, QColor backdrop,
                     double crownShare = 0.12) {
  Print print{heads::Backdrop(height, backdrop), {}};
  print.truth = heads::DrawHead(print.image, astronaut, kAstronaut, 0.55 * height,
                                QPointF(print.image.width() / 2.0, crownShare * height));
  heads::AddGrain(print.image, unsigned(height));
  return print;
}

class HeadFinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    astronaut_ = Astronaut();
    if (astronaut_.isNull()) GTEST_SKIP() << "no astronaut.png (scikit-image's photographs)";
  }
  QImage astronaut_;
};

struct PrintCase {
  int height;
  QColor backdrop;
};

// Small and large prints on each backdrop the office uses: the face found,
// crown and eyes within 4 % of the print's height of the labels, the chin
// within 5 %.
TEST_F(HeadFinderTest, MeasuresOneRealFaceOnEachBackdrop) {
  const PrintCase cases[] = {{160, QColor(250, 250, 250)}, {600, QColor(250, 250, 250)},
                             {420, QColor(150, 200, 240)}, {900, QColor(200, 30, 40)},
                             {300, QColor(160, 160, 160)}, {1400, QColor(150, 200, 240)}};
  for (const PrintCase& c : cases) {
    SCOPED_TRACE("height " + std::to_string(c.height) + ", backdrop " +
                 c.backdrop.name().toStdString());
    const Print print = AstronautPrint(astronaut_, c.height, c.backdrop);
    const HeadMeasure m = MeasureHead(print.image);
    ASSERT_TRUE(m.OneFace()) << m.Faces << " faces";
    const double h = print.image.height();
    EXPECT_NEAR(m.Crown, print.truth.crown, 0.04 * h);
    // The chin is the least sure measure (docs/speed.md): 5 %.
    EXPECT_NEAR(m.Chin, print.truth.chin, 0.05 * h);
    EXPECT_NEAR(m.EyeLine, print.truth.eyeLine, 0.04 * h);
    EXPECT_NEAR(m.FaceCentre(), print.truth.centreX, 0.05 * print.image.width());
    // Cheek to cheek is well inside the head's height and the print's width.
    EXPECT_GT(m.FaceWidth(), 0.3 * (print.truth.chin - print.truth.crown));
    EXPECT_LT(m.FaceWidth(), 0.9 * (print.truth.chin - print.truth.crown));
  }
}

// Prints measured on several threads at once, as the pass measures them,
// are measured as one at a time: each search has cascades of its own.
TEST_F(HeadFinderTest, MeasuresOnSeveralThreadsAtOnceAsOneAtATime) {
  std::vector<Print> prints;
  for (const int height : {300, 420, 600, 900}) {
    prints.push_back(AstronautPrint(astronaut_, height, QColor(150, 200, 240)));
  }
  std::vector<HeadMeasure> alone;
  for (const Print& print : prints) alone.push_back(MeasureHead(print.image));
  std::vector<std::vector<HeadMeasure>> together(6);
  std::vector<std::thread> threads;
  for (std::vector<HeadMeasure>& measured : together) {
    threads.emplace_back([&] {
      for (int round = 0; round < 3; ++round) {
        for (const Print& print : prints) measured.push_back(MeasureHead(print.image));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::vector<HeadMeasure>& measured : together) {
    ASSERT_EQ(measured.size(), 3 * prints.size());
    for (std::size_t i = 0; i < measured.size(); ++i) {
      const HeadMeasure& a = alone[i % prints.size()];
      const HeadMeasure& m = measured[i];
      EXPECT_TRUE(a.OneFace());
      EXPECT_EQ(m.Faces, a.Faces) << i;
      EXPECT_EQ(m.Crown, a.Crown) << i;
      EXPECT_EQ(m.Chin, a.Chin) << i;
      EXPECT_EQ(m.EyeLine, a.EyeLine) << i;
      EXPECT_EQ(m.FaceLeft, a.FaceLeft) << i;
      EXPECT_EQ(m.FaceRight, a.FaceRight) << i;
    }
  }
}

// Hair cut by the print's top edge: the crown is the edge itself, 0.
TEST_F(HeadFinderTest, HairRunningOffTheTopGivesCrownZero) {
  const Print print = AstronautPrint(astronaut_, 600, QColor(250, 250, 250), -0.03);
  const HeadMeasure m = MeasureHead(print.image);
  ASSERT_TRUE(m.OneFace()) << m.Faces << " faces";
  EXPECT_EQ(m.Crown, 0);
  EXPECT_NEAR(m.Chin, print.truth.chin, 0.05 * 600);
}

// Nothing is measured unless exactly one face was seen.
TEST_F(HeadFinderTest, BlankAndTwoFacePrintsAreNotOneFace) {
  const QImage blank = heads::Backdrop(600, QColor(150, 200, 240));
  EXPECT_EQ(MeasureHead(blank).Faces, 0);

  QImage pair(800, 600, QImage::Format_RGB32);
  pair.fill(QColor(250, 250, 250));
  heads::DrawHead(pair, astronaut_, kAstronaut, 300, QPointF(200, 80));
  heads::DrawHead(pair, astronaut_, kAstronaut, 300, QPointF(600, 80));
  const HeadMeasure two = MeasureHead(pair);
  EXPECT_EQ(two.Faces, 2);
  EXPECT_EQ(two.Crown, 0);
  EXPECT_EQ(two.Chin, 0);
  EXPECT_LT(two.EyeLine, 0);
}

// The chin is where the face's lit skin ends, not where the detectors' box
// puts it: on the astronaut the box's foot lies about 2 % of the height above
// her chin, her edge within half a percent of the label.
TEST_F(HeadFinderTest, ChinIsFoundAtTheSkinsLowerEdge) {
  const PrintCase cases[] = {{300, QColor(250, 250, 250)},
                             {600, QColor(150, 200, 240)},
                             {900, QColor(200, 30, 40)},
                             {1200, QColor(160, 160, 160)}};
  for (const PrintCase& c : cases) {
    SCOPED_TRACE("height " + std::to_string(c.height) + ", backdrop " +
                 c.backdrop.name().toStdString());
    const Print print = AstronautPrint(astronaut_, c.height, c.backdrop, 0.1);
    const HeadMeasure m = MeasureHead(print.image);
    ASSERT_TRUE(m.OneFace()) << m.Faces << " faces";
    EXPECT_NEAR(m.Chin, print.truth.chin, 0.012 * c.height);
  }
}

// The astronaut's face made harder as real prints are: a darker skin (its
// shade under the chin starts lower), the chin's underside shading off
// gradually into the neck, and the face below the mouth in deep shade (a
// light from above, a bowed head), so its lit skin ends short of the chin.
// Wherever the chin is measured, the spread the finder gives covers what it
// missed by, so that no head-share rule passes on a chin it was unsure of;
// the cuts placed without rules keep the chin they always had, and on a
// plain print the two agree.
enum class Chin { Plain, DarkSkin, SoftUnderside, ShadedBelowMouth };

void Darken(QImage& print, double factor) {
  for (int y = 0; y < print.height(); ++y) {
    for (int x = 0; x < print.width(); ++x) {
      const QColor c = print.pixelColor(x, y);
      // Only the skin's warm pixels: the backdrop and the clothes stay.
      if (c.red() > c.blue() + 25 && c.red() > c.green()) {
        print.setPixelColor(
            x, y, QColor(int(c.red() * factor), int(c.green() * factor), int(c.blue() * factor)));
      }
    }
  }
}

// A shade falling over the rows from a little above the chin to below it.
void SoftenUnderside(QImage& print, double chin) {
  const double span = 0.05 * print.height();
  for (int y = int(chin - span); y < int(chin + span) && y < print.height(); ++y) {
    const double share = 1 - 0.35 * (y - (chin - span)) / (2 * span);
    for (int x = 0; x < print.width(); ++x) {
      const QColor c = print.pixelColor(x, y);
      if (c.red() > c.blue() + 25) {
        print.setPixelColor(
            x, y, QColor(int(c.red() * share), int(c.green() * share), int(c.blue() * share)));
      }
    }
  }
}

// The skin from a little under the mouth down to below the chin darkened to
// `share` of its grey, deepest at the chin.
void ShadeBelowMouth(QImage& print, double chin, double share) {
  const double from = chin - 0.1 * print.height();
  const double to = chin + 0.02 * print.height();
  for (int y = std::max(0, int(from)); y < int(to) && y < print.height(); ++y) {
    const double depth = std::min(1.0, (y - from) / (chin - from));
    const double factor = 1 - (1 - share) * depth;
    for (int x = 0; x < print.width(); ++x) {
      const QColor c = print.pixelColor(x, y);
      if (c.red() > c.blue() + 25) {
        print.setPixelColor(
            x, y, QColor(int(c.red() * factor), int(c.green() * factor), int(c.blue() * factor)));
      }
    }
  }
}

TEST_F(HeadFinderTest, TheChinsSpreadCoversWhatItMisses) {
  const struct {
    int height;
    QColor backdrop;
    Chin chin;
  } cases[] = {
      {.height = 300, .backdrop = QColor(250, 250, 250), .chin = Chin::Plain},
      {.height = 900, .backdrop = QColor(150, 200, 240), .chin = Chin::Plain},
      {.height = 400, .backdrop = QColor(250, 250, 250), .chin = Chin::DarkSkin},
      {.height = 800, .backdrop = QColor(160, 160, 160), .chin = Chin::DarkSkin},
      {.height = 400, .backdrop = QColor(150, 200, 240), .chin = Chin::SoftUnderside},
      {.height = 1000, .backdrop = QColor(250, 250, 250), .chin = Chin::SoftUnderside},
      {.height = 300, .backdrop = QColor(250, 250, 250), .chin = Chin::ShadedBelowMouth},
      {.height = 600, .backdrop = QColor(200, 30, 40), .chin = Chin::ShadedBelowMouth},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("height " + std::to_string(c.height) + ", chin " + std::to_string(int(c.chin)));
    Print print = AstronautPrint(astronaut_, c.height, c.backdrop, 0.1);
    if (c.chin == Chin::DarkSkin) Darken(print.image, 0.45);
    if (c.chin == Chin::SoftUnderside) SoftenUnderside(print.image, print.truth.chin);
    if (c.chin == Chin::ShadedBelowMouth) ShadeBelowMouth(print.image, print.truth.chin, 0.3);
    const HeadMeasure m = MeasureHead(print.image);
    ASSERT_TRUE(m.OneFace()) << m.Faces << " faces";
    const double h = print.image.height();
    // The labels' own error, about 1.5 % of the height, on top of the spread.
    EXPECT_LE(std::abs(m.Chin - print.truth.chin), m.ChinSpread + 0.015 * h)
        << "chin " << m.Chin << ", truth " << print.truth.chin << ", spread " << m.ChinSpread;
    EXPECT_GE(m.CutChin, 0);
    if (c.chin == Chin::Plain) {
      EXPECT_LT(m.ChinSpread, 0.04 * h);
      EXPECT_NEAR(m.CutChin, m.Chin, 0.02 * h);
    }
  }
}

// The second, weaker look taken when no face was seen finds none where there
// is none: plain backdrops (one of a skin's own colour) and every photograph
// of scikit-image's but the astronaut, cut to a print's shape (the
// cameraman's face is far too small for an ID print's).
TEST_F(HeadFinderTest, FacelessPrintsStayFaceless) {
  std::vector<QImage> prints;
  for (const QColor colour : {QColor(250, 250, 248), QColor(150, 200, 240), QColor(200, 30, 40),
                              QColor(160, 160, 160), QColor(224, 172, 140)}) {
    QImage print = heads::Backdrop(480, colour);
    heads::AddGrain(print, 3);
    prints.push_back(print);
  }
  const std::vector<QImage>& photographs = sheets::Photographs();
  ASSERT_FALSE(photographs.empty());
  // The first is the astronaut.
  for (std::size_t p = 1; p < photographs.size(); ++p) {
    const QImage& photo = photographs[p];
    const int w = std::min(photo.width(), photo.height() * 3 / 4);
    prints.push_back(photo.copy((photo.width() - w) / 2, 0, w, photo.height()));
  }
  for (std::size_t p = 0; p < prints.size(); ++p) {
    EXPECT_EQ(MeasureHead(prints[p]).Faces, 0) << "print " << p;
  }
}

// The same answer through the program's loader as from the finder itself.
TEST_F(HeadFinderTest, LoaderHandsTheMeasureOver) {
  const Print print = AstronautPrint(astronaut_, 420, QColor(200, 30, 40));
  const HeadMeasure direct = MeasureHead(print.image);
  const HeadMeasure loaded = MeasureHeadWithModule(print.image);
  EXPECT_EQ(loaded.Faces, direct.Faces);
  EXPECT_EQ(loaded.Crown, direct.Crown);
  EXPECT_EQ(loaded.Chin, direct.Chin);
  // And through the entry of the module this build makes, to the bit.
  const RunTimeEntry module(std::string(ZUBRELT_MODULES) + "/zubrelt_photo_finder.so",
                            kMeasureHeadEntryName, kModuleStamp);
  const HeadMeasure built = MeasureHeadThrough(module, print.image);
  EXPECT_EQ(direct.Faces, 1);
  EXPECT_EQ(built.Faces, direct.Faces);
  EXPECT_EQ(built.FaceLeft, direct.FaceLeft);
  EXPECT_EQ(built.FaceRight, direct.FaceRight);
  EXPECT_EQ(built.Crown, direct.Crown);
  EXPECT_EQ(built.Chin, direct.Chin);
  EXPECT_EQ(built.EyeLine, direct.EyeLine);
}

// A cascade file missing is an error naming it, never "no face"; whichever
// of the four is missing.
TEST(HeadFinderCascadesTest, MissingCascadeIsAnErrorNamingTheFile) {
  const char* files[] = {"haarcascades/haarcascade_frontalface_default.xml",
                         "haarcascades/haarcascade_frontalface_alt2.xml",
                         "lbpcascades/lbpcascade_frontalface_improved.xml",
                         "haarcascades/haarcascade_eye.xml"};
  for (const char* missing : files) {
    SCOPED_TRACE(missing);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QDir(folder.path()).mkpath(QStringLiteral("haarcascades"));
    QDir(folder.path()).mkpath(QStringLiteral("lbpcascades"));
    for (const char* file : files) {
      if (file == missing) continue;
      ASSERT_TRUE(QFile::copy(
          QString::fromLatin1(kCascadeFolder) + QLatin1Char('/') + QString::fromLatin1(file),
          folder.filePath(QString::fromLatin1(file))));
    }
    const std::string path = folder.filePath(QString::fromLatin1(missing)).toStdString();
    try {
      HeadFinder finder(folder.path().toStdString());
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
}

// The loader turns the module's error into the one the clerk reads.
TEST(HeadFinderCascadesTest, LoaderReportsTheModulesError) {
  UseLinkedHeadMeasurer([](const QImage&) -> HeadMeasure {
    throw std::runtime_error("不能读人脸检测文件 /nowhere/haarcascade_eye.xml");
  });
  try {
    MeasureHeadWithModule(QImage(40, 40, QImage::Format_RGB32));
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), QStringLiteral("不能读人脸检测文件 /nowhere/haarcascade_eye.xml"));
  }
  UseLinkedHeadMeasurer(&MeasureHead);
}

}  // namespace
}  // namespace zubrelt
