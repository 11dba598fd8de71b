#include "ui/board_progress.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "session/board/board_reading.h"
#include "ui/window_style.h"

namespace zubrelt {
namespace {

// Often enough for the bar to move smoothly, seldom enough to cost nothing.
constexpr int kTickMs = 100;

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

}  // namespace

BoardProgress::BoardProgress(QWidget& owner, Progress progress, std::function<void()> cancel,
                             const QString& text)
    : QDialog(&owner), owner_(owner), progress_(std::move(progress)), cancel_(std::move(cancel)) {
  setWindowTitle(QStringLiteral("Zubrelt"));
  setWindowModality(Qt::WindowModal);
  auto* layout = new QVBoxLayout(this);
  auto* what = new QLabel(text, this);
  bar = new QProgressBar(this);
  bar->setRange(0, 1);
  bar->setValue(0);
  cancelButton = new QPushButton(QStringLiteral("取消"), this);
  // Enter meant for the board must not cancel it: only Esc and a click do.
  cancelButton->setAutoDefault(false);
  connect(cancelButton, &QPushButton::clicked, this, &BoardProgress::reject);
  for (QWidget* control : {static_cast<QWidget*>(what), static_cast<QWidget*>(bar)}) {
    control->setFont(ControlFont(14));
    layout->addWidget(control);
  }
  cancelButton->setFont(ControlFont(kControlPixelSize));
  layout->addWidget(cancelButton, 0, Qt::AlignHCenter);
  resize(320, sizeHint().height());
  qApp->installEventFilter(this);
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
  timer_->start(kTickMs);
  since_.start();
}

void BoardProgress::Tick() {
  const BoardReadProgress now = progress_();
  bar->setRange(0, std::max(now.total, 1));
  bar->setValue(std::clamp(now.done, 0, std::max(now.total, 1)));
  // A read that is over only waits for the event loop (or a box) to take it.
  if (isVisible() || since_.elapsed() < kShowAfterMs || now.done >= now.total) return;
  // The board it works for is modal itself; any other is a box.
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != &owner_) {
    return;
  }
  // Without a window manager X puts a new window at (0, 0).
  const QRect over = owner_.geometry();
  move(over.center() - QPoint(width() / 2, height() / 2));
  show();
  raise();
  activateWindow();
}

void BoardProgress::reject() {
  if (!cancelled_) {
    cancelled_ = true;
    timer_->stop();
    qApp->removeEventFilter(this);
    cancel_();
  }
  QDialog::reject();
}

bool BoardProgress::ForOwner(QObject* watched) const {
  // A shortcut's event goes to the shortcut, a child of the window.
  while (watched != nullptr && !watched->isWidgetType()) watched = watched->parent();
  return watched != nullptr && static_cast<QWidget*>(watched)->window() == &owner_;
}

bool BoardProgress::eventFilter(QObject* watched, QEvent* event) {
  if (cancelled_ || !IsInput(event->type()) || !ForOwner(watched)) {
    return QDialog::eventFilter(watched, event);
  }
  // Taken here, a key reaches no shortcut and comes back as a key press.
  if (event->type() == QEvent::ShortcutOverride) event->accept();
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    reject();
  }
  return true;
}

}  // namespace zubrelt
