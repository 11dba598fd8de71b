// Each thread keeps one Tesseract engine for everything it reads: a worker
// of the pass reads many sheets, and starting an engine costs a good part of
// a sheet's reading; threads never share one.

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "label_sheets.h"
#include "modules/label_reader/label_reader.h"
#include "modules/label_reader/tesseract_line.h"

namespace zubrelt {
namespace {

using test::kDigits;
using test::PhotosOf;

std::vector<LabelRead> ReadTwice(const sheets::LabelledSheet& sheet) {
  const std::vector<LabelRead> first =
      ReadLabels(sheet.sheet.image, PhotosOf(sheet.sheet), kDigits);
  const std::vector<LabelRead> second =
      ReadLabels(sheet.sheet.image, PhotosOf(sheet.sheet), kDigits);
  EXPECT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size() && i < second.size(); ++i) {
    EXPECT_EQ(first[i].state, second[i].state) << i;
    EXPECT_EQ(first[i].text, second[i].text) << i;
    EXPECT_EQ(first[i].confidence, second[i].confidence) << i;
  }
  return first;
}

TEST(LabelReaderEngineTest, AThreadKeepsOneEngineForAllItReadsAndAnotherStartsItsOwn) {
  const sheets::LabelledSheet sheet =
      sheets::RenderLabelledSheet(sheets::PlanLabelledSheet(7, 0), 300);
  std::vector<LabelRead> onThisThread;
  std::thread([&] {
    const int before = labels::EnginesStarted();
    onThisThread = ReadTwice(sheet);
    EXPECT_EQ(labels::EnginesStarted(), before + 1) << "two sheets, one engine";
  }).join();
  std::vector<LabelRead> onAnother;
  std::thread([&] {
    const int before = labels::EnginesStarted();
    onAnother = ReadTwice(sheet);
    EXPECT_EQ(labels::EnginesStarted(), before + 1) << "a thread of its own, an engine of its own";
  }).join();
  ASSERT_EQ(onThisThread.size(), onAnother.size());
  for (std::size_t i = 0; i < onThisThread.size(); ++i) {
    EXPECT_EQ(onThisThread[i].text, onAnother[i].text) << i;
  }
}

}  // namespace
}  // namespace zubrelt
