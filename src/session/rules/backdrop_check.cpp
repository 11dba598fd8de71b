/*
 * Judges a saved photo's backdrop by carrying the head measured in the cut over to the photo's
 * pixels, then sampling round it. The JPEG overload decodes and hands on to the image overload;
 * the class keeps one judgement with the inputs it was made from.
 */
#include "session/rules/backdrop_check.h"

#include <algorithm>

#include "imaging/backdrop_measure.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_picture.h"
#include "platform/error.h"

namespace zubrelt {

namespace {

bool SameHead(const std::optional<HeadMeasure>& one, const std::optional<HeadMeasure>& other) {
  // Two absent heads match; an absent one never matches a present one.
  if (!one || !other) return !one && !other;
  return one->Faces == other->Faces && one->FaceLeft == other->FaceLeft &&
         one->FaceRight == other->FaceRight && one->Crown == other->Crown &&
         one->Chin == other->Chin && one->EyeLine == other->EyeLine;
}

}  // namespace

HeadMeasure HeadInCoveringPhoto(const HeadMeasure& head, QSizeF cut, QSizeF saved) {
  HeadMeasure in = head;
  if (cut.isEmpty() || saved.isEmpty()) return in;
  // The larger ratio covers both sides: a 200x300 cut saved at 100x120 gives max(0.5, 0.4) = 0.5,
  // so 100x150 with trimY 15, and a chin at 200 lands at 85.
  const double scale = std::max(saved.width() / cut.width(), saved.height() / cut.height());
  const double trimX = (cut.width() * scale - saved.width()) / 2;
  const double trimY = (cut.height() * scale - saved.height()) / 2;
  in.FaceLeft = head.FaceLeft * scale - trimX;
  in.FaceRight = head.FaceRight * scale - trimX;
  // A crown on the cut's top edge stays there: the hair runs off the photo.
  in.Crown = head.Crown > 0 ? head.Crown * scale - trimY : 0;
  in.Chin = head.Chin * scale - trimY;
  // A negative eye line is left unscaled, so it stays negative.
  if (head.EyeLine >= 0) in.EyeLine = head.EyeLine * scale - trimY;
  return in;
}

BackdropJudgement JudgeSavedBackdrop(const QImage& saved, const std::optional<HeadMeasure>& head,
                                     QSizeF cut, const BackdropRule& rule) {
  if (!head || saved.isNull()) return JudgeBackdrop(BackdropSample{}, rule);
  return JudgeBackdrop(
      MeasureBackdrop(saved, HeadInCoveringPhoto(*head, cut, QSizeF(saved.size()))), rule);
}

BackdropJudgement JudgeSavedBackdrop(const QByteArray& jpeg, const std::optional<HeadMeasure>& head,
                                     QSizeF cut, const BackdropRule& rule) {
  if (!head || jpeg.isEmpty()) return JudgeBackdrop(BackdropSample{}, rule);
  // Stays null when decoding throws Error, and the image overload then judges an empty sample.
  QImage saved;
  try {
    saved = DecodeJpeg(jpeg);
  } catch (const Error&) {
    // What cannot be decoded was not checked.
  }
  return JudgeSavedBackdrop(saved, head, cut, rule);
}

const BackdropJudgement& BackdropCheck::Of(const std::shared_ptr<JpegPicture>& saved,
                                           const std::optional<HeadMeasure>& head, QSizeF cut,
                                           const BackdropRule& rule) {
  const QByteArray jpeg = saved ? saved->Data() : QByteArray();
  if (judged_ && jpeg_ == jpeg && SameHead(head_, head) && cut_ == cut) return *judged_;
  // The keys below change only after judging succeeds, so a throwing decode leaves the earlier
  // judgement with its own keys.
  judged_ = saved ? JudgeSavedBackdrop(saved->Picture(), head, cut, rule)
                  : JudgeBackdrop(BackdropSample{}, rule);
  jpeg_ = jpeg;
  head_ = head;
  cut_ = cut;
  return *judged_;
}

}  // namespace zubrelt
