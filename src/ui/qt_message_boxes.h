#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/message_boxes.h"

namespace zubrelt {

// The boxes on real Qt dialogs: modal, centred on the screen, text wrapped
// within half the screen's width, buttons in one centred row.
class QtMessageBoxes : public MessageBoxes {
 public:
  explicit QtMessageBoxes(QWidget* owner = nullptr) : owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }

  void Plain(const QString& text) override;
  int Information(const QString& text) override;
  int Confirm(const QString& text) override;
  void ErrorBox(const QString& text) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace zubrelt
