#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

#include "imaging/contracts/head_measure.h"

// ID prints drawn for the backdrop's tests: dark hair round a face, a neck
// and shoulders, on a plain backdrop under light that falls off across it,
// with the head's shadow thrown on the backdrop beside it.

namespace zubrelt::test {

struct PrintLook {
  QColor backdrop = QColor(150, 200, 240);
  QSize size = QSize(300, 400);
  // How much darker the backdrop is at its right edge than at its left, 0
  // to 1: light falling off across it.
  double falloff = 0;
  // How much darker the head's shadow is, 0 to 1; it lies right of the head
  // and a little below it.
  double shadow = 0;
  // How far the hair stands out beyond each cheek, as a share of the
  // photo's width: 0.05 for short hair, more for hair that spills into the
  // margins beside the head.
  double hair = 0.05;
  // The head from the crown to the chin, as a share of the photo's height.
  double headShare = 0.6;
  QColor hairColour = QColor(40, 30, 25);
};

// The print, RGB888.
QImage DrawIdPrint(const PrintLook& look = {});

// Where such a print's head is as the head finder reports it, one face: in
// the same shares of any picture drawn so, so it serves as the head finder
// for a session whose cut takes such a print whole.
HeadMeasure DrawnHeadIn(QSize picture, double headShare = 0.6);

}  // namespace zubrelt::test
