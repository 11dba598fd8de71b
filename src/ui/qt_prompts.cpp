#include "ui/qt_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "ui/qt_chinese.h"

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
  // Without a window manager nobody gives the focus back once the box is
  // gone, and the keyboard (Esc, the slider's keys) would reach nothing: it
  // goes to the window still open over the owner (the board), or the owner.
  QWidget* back = QApplication::activeModalWidget();
  if (back == nullptr) back = owner;
  if (back && back->isVisible()) back->activateWindow();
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

namespace {

// A question box with "是[&Y]" (the default) and "否[&N]", which a plain Y or
// N presses too.
struct QuestionBox {
  explicit QuestionBox(QWidget* owner, const QString& text) : box(owner) {
    box.setWindowTitle(QStringLiteral("确认"));
    box.setIcon(QMessageBox::Question);
    box.setText(text);
    yes = box.addButton(QStringLiteral("是[&Y]"), QMessageBox::YesRole);
    no = box.addButton(QStringLiteral("否[&N]"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    auto* filter = new AccessKeyFilter(&box, yes, no);
    box.installEventFilter(filter);
    yes->installEventFilter(filter);
    no->installEventFilter(filter);
    yes->setFocus();
  }
  QMessageBox box;
  QPushButton* yes = nullptr;
  QPushButton* no = nullptr;
};

}  // namespace

Answer QtPrompts::AskConfirmation(const QString& text) {
  QuestionBox question(owner_, text);
  question.box.setEscapeButton(question.no);
  RunCentred(question.box, owner_);
  if (question.box.clickedButton() == question.yes) return Answer::Yes;
  if (question.box.clickedButton() == question.no) return Answer::No;
  return Answer::Dismissed;
}

Answer QtPrompts::AskYesNoCancel(const QString& text) {
  QuestionBox question(owner_, text);
  QPushButton* cancel = question.box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
  question.box.setEscapeButton(cancel);
  RunCentred(question.box, owner_);
  if (question.box.clickedButton() == question.yes) return Answer::Yes;
  if (question.box.clickedButton() == question.no) return Answer::No;
  return Answer::Cancel;
}

void QtPrompts::ShowError(const QString& text) {
  // Before the box: its standard button takes its text when made.
  UseQtChinese();
  QMessageBox box(owner_);
  box.setWindowTitle(QApplication::applicationName());
  box.setIcon(QMessageBox::Critical);
  box.setText(text);
  box.setStandardButtons(QMessageBox::Ok);
  RunCentred(box, owner_);
}

QString QtPrompts::AskSavePath(const QString& title, const QString& suggested,
                               const QString& filter) {
  // The dialog's own buttons and its replace question in Chinese.
  UseQtChinese();
  const QString path = QFileDialog::getSaveFileName(owner_, title, suggested, filter);
  // As after a box: nobody else gives the focus back without a window manager.
  if (owner_ && owner_->isVisible()) owner_->activateWindow();
  return path;
}

}  // namespace zubrelt
