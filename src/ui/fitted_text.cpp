#include "ui/fitted_text.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace zubrelt {
namespace {

// A tooltip only where the control shows less than the whole text, so a
// control whose text fits behaves as it always did.
void SetWholeTextTip(QWidget* control, const QString& shown, const QString& whole) {
  control->setToolTip(shown == whole ? QString() : whole);
}

// The width the style leaves a button's caption: its contents rectangle, as
// the style lays the caption out when it paints the button.
int CaptionWidth(const QPushButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
}

}  // namespace

QString FittedText(const QString& text, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  return metrics.elidedText(text, Qt::ElideMiddle, width);
}

void SetFittedCaption(QPushButton* button, const QString& text) {
  const QString shown = FittedText(text, button->fontMetrics(), CaptionWidth(button));
  button->setText(shown);
  SetWholeTextTip(button, shown, text);
}

void SetFittedLabel(QLabel* label, const QString& text, int maxWidth) {
  // The label's own margins and frame stay outside the text's share.
  const int chrome = label->contentsMargins().left() + label->contentsMargins().right() +
                     2 * label->margin() + 2 * label->frameWidth();
  const QString shown = FittedText(text, label->fontMetrics(), maxWidth - chrome);
  label->setText(shown);
  label->adjustSize();
  SetWholeTextTip(label, shown, text);
}

}  // namespace zubrelt
