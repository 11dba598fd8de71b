#include "ui/qt_prompts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace zubrelt {
namespace {

// Lets a plain Y or N press the button whose access key it is, as the
// platform's own boxes do (Qt only honours Alt+letter).
class AccessKeyFilter : public QObject {
 public:
  AccessKeyFilter(QMessageBox* box, QAbstractButton* yes, QAbstractButton* no)
      : QObject(box), yes_(yes), no_(no) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      const auto mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::AltModifier);
      if (mods == Qt::NoModifier) {
        if (key->key() == Qt::Key_Y) {
          yes_->click();
          return true;
        }
        if (key->key() == Qt::Key_N) {
          no_->click();
          return true;
        }
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QAbstractButton* yes_;
  QAbstractButton* no_;
};

QScreen* ScreenFor(QWidget* owner) {
  if (owner && owner->screen()) return owner->screen();
  return QGuiApplication::primaryScreen();
}

// Without a window manager X puts every window at (0, 0); place it ourselves.
int RunCentred(QMessageBox& box, QWidget* owner) {
  QScreen* screen = ScreenFor(owner);
  if (screen) {
    const QRect area = screen->geometry();
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      label->setMaximumWidth(area.width() / 2);
    }
    box.ensurePolished();
    box.adjustSize();
    box.move(area.center() - QPoint(box.width() / 2, box.height() / 2));
  }
  const int result = box.exec();
  // Without a window manager nobody gives the owner the focus back once the
  // box is gone, and the keyboard (Esc, the slider's keys) would reach nothing.
  if (owner && owner->isVisible()) owner->activateWindow();
  return result;
}

// A box with one "确定" button that Enter and Esc both press.
void RunOkBox(QWidget* owner, const QString& caption, QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(owner);
  box.setWindowTitle(caption);
  box.setIcon(icon);
  box.setText(text);
  QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  RunCentred(box, owner);
}

}  // namespace

void QtPrompts::ShowPlain(const QString& text) {
  RunOkBox(owner_, QApplication::applicationName(), QMessageBox::NoIcon, text);
}

void QtPrompts::ShowInformation(const QString& text) {
  RunOkBox(owner_, QStringLiteral("信息"), QMessageBox::Information, text);
}

Answer QtPrompts::AskConfirmation(const QString& text) {
  QMessageBox box(owner_);
  box.setWindowTitle(QStringLiteral("确认"));
  box.setIcon(QMessageBox::Question);
  box.setText(text);
  QPushButton* yes = box.addButton(QStringLiteral("是[&Y]"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("否[&N]"), QMessageBox::NoRole);
  box.setDefaultButton(yes);
  box.setEscapeButton(no);
  box.installEventFilter(new AccessKeyFilter(&box, yes, no));
  yes->installEventFilter(box.findChild<AccessKeyFilter*>());
  no->installEventFilter(box.findChild<AccessKeyFilter*>());
  yes->setFocus();
  RunCentred(box, owner_);
  if (box.clickedButton() == yes) return Answer::Yes;
  if (box.clickedButton() == no) return Answer::No;
  return Answer::Dismissed;
}

void QtPrompts::ShowError(const QString& text) {
  QMessageBox box(owner_);
  box.setWindowTitle(QApplication::applicationName());
  box.setIcon(QMessageBox::Critical);
  box.setText(text);
  box.setStandardButtons(QMessageBox::Ok);
  RunCentred(box, owner_);
}

}  // namespace zubrelt
