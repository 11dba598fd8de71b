#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <malloc.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>

#include "session/prompts.h"
#include "settings/profile_writer.h"
#include "ui/photo_view.h"
#include "ui/quality_slider.h"
#include "ui/window_fixture.h"

// A long working session on one window: a thousand rounds of select, turn,
// slider step and save. Whatever an operation opens or allocates must be
// given back by the end of that operation.

namespace zubrelt::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer keeps freed memory in quarantine, so the resident
// size says nothing about leaks there; its own leak check covers that.
constexpr bool kMeasureMemory = false;
#else
constexpr bool kMeasureMemory = true;
#endif

constexpr int kRounds = 1000;
constexpr int kFirstMeasure = 100;

// Resident memory in kB. Memory that the allocator holds free is handed back
// first, so that only what is still in use counts.
long ResidentKb() {
  malloc_trim(0);
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return std::atol(line.mid(6).trimmed().constData());
  }
  return -1;
}

class SoakTest : public WindowFixture {};

TEST_F(SoakTest, ThousandRoundsKeepDescriptorsAndMemoryFlat) {
  const QString photos = WorkDir() + QStringLiteral("photos/");
  ASSERT_TRUE(QDir().mkpath(photos));
  WriteSheet(MakeTestPicture(600, 800, 11));
  WriteSettingsText(QStringLiteral("[xppath]\npathx=%1\n[position]\nxhrightlenx=4\n"
                                   "[student]\n1001 Wang=\n[rotat]\niscut=1\nis3to4=0\n"
                                   "[compres]\ncomprerate=30\n")
                        .arg(photos));
  auto form = Start();
  ASSERT_FALSE(form->Session().Refused());
  ShowAndActivate(*form);
  const int index = form->studentList->findText(QStringLiteral("1001 Wang"));
  ASSERT_GE(index, 0);
  form->studentList->setCurrentIndex(index);
  emit form->studentList->activated(index);
  ASSERT_TRUE(prompts_.shown.empty());

  int fdsAt100 = 0, fdsAtEnd = 0;
  long rssAt100 = 0, rssAtEnd = 0;
  const auto started = std::chrono::steady_clock::now();
  for (int round = 1; round <= kRounds; ++round) {
    // A different rectangle every round, dragged in all four directions.
    const int left = 10 + (round * 37) % 300, top = 10 + (round * 53) % 400;
    const int right = left + 30 + (round * 29) % 250, bottom = top + 40 + (round * 31) % 350;
    const bool backwards = round % 2 == 0, upwards = round % 4 >= 2;
    const int x1 = backwards ? right : left, x2 = backwards ? left : right;
    const int y1 = upwards ? bottom : top, y2 = upwards ? top : bottom;
    form->Guard([&] { form->OnSheetPressed(QPoint(x1, y1)); });
    form->Guard([&] { form->OnSheetDragged(QPoint((x1 + x2) / 2, (y1 + y2) / 2)); });
    form->Guard([&] { form->OnSheetDragged(QPoint(x2, y2)); });
    form->Guard([&] { form->OnSheetReleased(QPoint(x2, y2)); });

    form->turnButton->click();
    form->qualitySlider->triggerAction(round % 2 == 1 ? QAbstractSlider::SliderSingleStepAdd
                                                      : QAbstractSlider::SliderSingleStepSub);
    prompts_.confirmAnswers = {Answer::Yes};
    form->saveButton->click();
    // Let the window repaint, which decodes the new preview and photo.
    QApplication::processEvents();

    for (const auto& box : prompts_.shown) {
      ASSERT_NE(box.kind, QStringLiteral("error"))
          << "round " << round << ": " << box.text.toStdString();
    }
    prompts_.shown.clear();
    if (round == kFirstMeasure) {
      // The settings writer holds descriptors only while a write is on its way.
      ProfileWriter::WaitForAll();
      fdsAt100 = OpenDescriptors();
      rssAt100 = ResidentKb();
    }
  }
  ProfileWriter::WaitForAll();
  fdsAtEnd = OpenDescriptors();
  rssAtEnd = ResidentKb();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("[ figures  ] %d rounds in %.1f s; descriptors %d -> %d; VmRSS %ld kB -> %ld kB\n",
              kRounds, seconds, fdsAt100, fdsAtEnd, rssAt100, rssAtEnd);

  // Every round did its work: the last save holds the last preview.
  ASSERT_TRUE(form->previewView->HasPicture());
  EXPECT_EQ(form->previewView->Picture()->Data(), PreviewBytes());
  EXPECT_EQ(ReadFileBytes(photos + QStringLiteral("1001.jpg")), PreviewBytes());
  EXPECT_EQ(form->Session().Preview().EncodeCount(), 2 + 3 * kRounds);
  EXPECT_EQ(QDir(photos).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({QStringLiteral("1001.jpg")}));

  ASSERT_GT(fdsAt100, 0);
  EXPECT_LE(fdsAtEnd, fdsAt100);
  if (kMeasureMemory) {
    ASSERT_GT(rssAt100, 0);
    EXPECT_LT(rssAtEnd - rssAt100, 1024);
  }
}

}  // namespace
}  // namespace zubrelt::test
