#pragma once

#include <functional>

#include <QDialog>
#include <QElapsedTimer>

class QProgressBar;
class QPushButton;
class QTimer;

namespace zubrelt {

struct BoardReadProgress;

// How far the board's reading is, in a window modal over the crop window,
// shown only once the reading has taken half a second and never over a box
// the clerk is reading (it waits for the answer). Until it shows, the crop
// window takes no input, as it would not behind the window: nothing the clerk
// does meanwhile opens a box or changes what the board is read from, and Esc
// cancels as on the window. Esc, the button and closing the window cancel:
// it closes at once, and the reading stops at its next photo.
class BoardProgress : public QDialog {
  Q_OBJECT

 public:
  using Progress = std::function<BoardReadProgress()>;
  // `progress` is asked for the steps done as the window shows them;
  // `cancel` runs once, on the event loop.
  BoardProgress(QWidget& owner, Progress progress, std::function<void()> cancel);

  bool Cancelled() const { return cancelled_; }
  // Once the reading has taken this long.
  static constexpr int kShowAfterMs = 500;

  QProgressBar* bar = nullptr;
  QPushButton* cancelButton = nullptr;

  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Tick();
  bool ForOwner(QObject* watched) const;

  QWidget& owner_;
  Progress progress_;
  std::function<void()> cancel_;
  QTimer* timer_ = nullptr;
  QElapsedTimer since_;
  bool cancelled_ = false;
};

}  // namespace zubrelt
