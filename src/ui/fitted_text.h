// Texts the window does not choose itself (a photo folder the records
// application wrote, a photo size the office set) in controls of a fixed
// place: one that fits is shown exactly as it always was; one that does not is
// cut in the middle, where a long path is least telling, with the whole text
// in the control's tooltip.

#pragma once

#include <QString>

class QFontMetrics;
class QLabel;
class QPushButton;

namespace zubrelt {

// `text` itself when it is at most `width` pixels wide in `metrics`, else
// cut in the middle with "…" to fit.
QString FittedText(const QString& text, const QFontMetrics& metrics, int width);

// The button's caption, cut in the middle when it is wider than the space
// the style leaves for it; the tooltip then holds the whole caption.
void SetFittedCaption(QPushButton* button, const QString& text);

// A one-line label sized to its text, which keeps its left edge and grows no
// wider than `maxWidth`; cut in the middle beyond, the tooltip holding the
// whole text.
void SetFittedLabel(QLabel* label, const QString& text, int maxWidth);

}  // namespace zubrelt
