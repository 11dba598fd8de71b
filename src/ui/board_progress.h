#pragma once

#include <functional>

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

class QProgressBar;
class QPushButton;
class QTimer;

namespace zubrelt {

struct BoardReadProgress;

// How far the board's reading (or its save) is, in a window modal over the
// window it works for (the crop window; the board), shown only once the work
// has taken half a second and never over a box the clerk is reading (it
// waits for the answer). Until it shows, that window takes no input, as it
// would not behind the progress: nothing the clerk does meanwhile opens a box
// or changes what the work reads, and Esc cancels as on the progress. Esc,
// the button and closing the window cancel: it closes at once, and the work
// stops at its next step (photo read, file written).
class BoardProgress : public QDialog {
  Q_OBJECT

 public:
  using Progress = std::function<BoardReadProgress()>;
  // `progress` is asked for the steps done as the window shows them;
  // `cancel` runs once, on the event loop. `text` says what is under way.
  BoardProgress(QWidget& owner, Progress progress, std::function<void()> cancel,
                const QString& text = QStringLiteral("正在读标签……"));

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
