#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>

#include "imaging/contracts/head_measure.h"
#include "session/rules/backdrop_rule.h"

namespace zubrelt {

class JpegPicture;

// The head measured in a cut, in the pixels of the photo saved from it: the
// cut scaled to cover the saved size and the excess trimmed evenly from both
// ends (ScaleToCover).
HeadMeasure HeadInCoveringPhoto(const HeadMeasure& head, QSizeF cut, QSizeF saved);

// The backdrop of a photo as it is saved, `saved` its pixels, judged by the
// rule from the margins round the head measured in its cut of `cut` pixels;
// unsure without one face measured.
BackdropJudgement JudgeSavedBackdrop(const QImage& saved, const std::optional<HeadMeasure>& head,
                                     QSizeF cut, const BackdropRule& rule);
// The same from the photo's file; unsure when it cannot be decoded.
BackdropJudgement JudgeSavedBackdrop(const QByteArray& jpeg, const std::optional<HeadMeasure>& head,
                                     QSizeF cut, const BackdropRule& rule);

// The backdrop of the preview, which the window asks for at every refresh:
// the last judgement is kept for the same file and the same head.
class BackdropCheck {
 public:
  // Decodes the preview once (JpegPicture keeps it). Throws what the decode
  // throws.
  const BackdropJudgement& Of(const std::shared_ptr<JpegPicture>& saved,
                              const std::optional<HeadMeasure>& head, QSizeF cut,
                              const BackdropRule& rule);

 private:
  QByteArray jpeg_;  // shares the preview's bytes, so a comparison is mostly a pointer's
  std::optional<HeadMeasure> head_;
  QSizeF cut_;
  std::optional<BackdropJudgement> judged_;
};

}  // namespace zubrelt
