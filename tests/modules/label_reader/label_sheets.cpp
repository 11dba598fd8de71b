/*
 * Supplies the reader's tests with sheet plans, the photos found on a rendered sheet, and the
 * judgement of what was read. Labels made by Label go into Grid, whose plan the test renders;
 * PhotosOf then walks the sheet's truth in order, so plan, photo and read can be compared by one
 * index.
 */
#include "label_sheets.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "session/board/sheet_pairing.h"
#include "support/photo_sheet.h"

namespace zubrelt::test {

FoundPhoto PhotoOf(const sheets::TruePhoto& truth) {
  FoundPhoto photo = FromTruth(truth);
  for (std::size_t i = 0; i < 4; ++i) photo.Corners[i] = {truth.corners[i].x, truth.corners[i].y};
  photo.Box = {truth.left, truth.top, truth.right, truth.bottom};
  return photo;
}

std::vector<FoundPhoto> PhotosOf(const sheets::Sheet& sheet) {
  std::vector<FoundPhoto> photos;
  for (const sheets::TruePhoto& t : sheet.truth) photos.push_back(PhotoOf(t));
  return photos;
}

sheets::LabelPlan Label(const QString& number, const QString& font, double points, bool above) {
  sheets::LabelPlan label;
  label.number = number;
  // Dereferenced unchecked, so callers must first rule out a null result for a face that is not
  // installed.
  label.family = sheets::LabelFontNamed(font)->family;
  label.points = points;
  label.above = above;
  label.gapMm = 2.2;
  return label;
}

sheets::LabelledSheetPlan Grid(int rows, double rowGapMm, std::vector<sheets::LabelPlan> labels,
                               double pitchX, std::optional<double> turn) {
  std::vector<sheets::PhotoPlan> photos;
  // Centre to centre: a 14 mm gap gives 49 mm, about 579 px at 300 dpi.
  const double pitchY = (35 + rowGapMm) * 300 / 25.4;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 3; ++c) {
      const int at = r * 3 + c;
      // Without a turn the columns lean -0.8, 0 and 0.8 degrees.
      const double angle = turn ? (at % 2 ? -*turn : *turn) : (at % 3 - 1) * 0.8;
      photos.push_back(PrintedPhoto(360 + c * pitchX, 330 + r * pitchY, angle,
                                    c == 1 ? sheets::Backdrop::LightBlue : sheets::Backdrop::White,
                                    295, 413));
    }
  }
  const int height = static_cast<int>(330 + rows * pitchY);
  const int width = static_cast<int>(720 + 2 * pitchX);
  sheets::LabelledSheetPlan plan{SheetPlanOf(width, height, photos), std::move(labels)};
  // Labels go to photos row by row; photos past the last label get a default plan, and surplus
  // labels are dropped.
  plan.labels.resize(plan.sheet.photos.size());
  return plan;
}

void ExpectReadExactly(const LabelRead& read, const QString& number) {
  EXPECT_EQ(read.state, LabelRead::State::Read) << "reason " << static_cast<int>(read.reason);
  // Only the read text is normalised, so the expected number must already be in matching form.
  EXPECT_EQ(LabelTextToMatch(read.text).toStdString(), number.toStdString());
  EXPECT_GE(read.confidence, kConfidentLabel) << read.text.toStdString();
}

void ExpectNeverConfidentlyWrong(const LabelRead& read, const QString& truth) {
  // Wrong text passes below kConfidentLabel; a confidence equal to it is judged.
  if (read.state != LabelRead::State::Read || read.confidence < kConfidentLabel) return;
  EXPECT_EQ(LabelTextToMatch(read.text), truth)
      << "confident " << read.confidence << ": " << read.text.toStdString();
}

}  // namespace zubrelt::test
