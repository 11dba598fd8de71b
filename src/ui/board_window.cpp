#include "ui/board_window.h"

#include <QApplication>
#include <QCompleter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QScreen>
#include <QVBoxLayout>

#include "imaging/jpeg_codec.h"
#include "session/board/sheet_board.h"
#include "ui/crop_window.h"
#include "ui/window_style.h"

namespace zubrelt {
namespace {

constexpr QSize kThumbnail(150, 200);
constexpr QSize kTile(190, 300);

const QColor kFlagged(0xC0, 0x00, 0x00);
const QColor kSaved(0x00, 0x70, 0x20);

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The keys that move between the photos rather than within the field.
bool MovesBetweenPhotos(int key) {
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return true;
    default:
      return false;
  }
}

QIcon Thumbnail(const QByteArray& jpeg) {
  if (jpeg.isEmpty()) return {};
  const QImage decoded = DecodeJpeg(jpeg);
  return QIcon(QPixmap::fromImage(
      decoded.scaled(kThumbnail, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

}  // namespace

BoardWindow::BoardWindow(SheetBoard& board, CropWindow& owner)
    : QDialog(&owner), board_(board), owner_(owner) {
  setWindowTitle(QStringLiteral("整张纸的相片"));
  setModal(true);
  BuildControls();
  FillList();
}

void BoardWindow::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  heading = new QLabel(
      QStringLiteral("纸上找到 %1 张相片。←/→/↑/↓：选择相片；输入学号后按 Enter：与这个学生配对；"
                     "Delete：这张不存；学号空着按 Enter：全部存盘；Esc：关闭，什么都不存。")
          .arg(board_.Count()),
      this);
  heading->setWordWrap(true);
  photoList = new QListWidget(this);
  photoList->setViewMode(QListView::IconMode);
  photoList->setMovement(QListView::Static);
  photoList->setResizeMode(QListView::Adjust);
  photoList->setWrapping(true);
  photoList->setWordWrap(true);
  photoList->setIconSize(kThumbnail);
  photoList->setGridSize(kTile);
  photoList->setFocusPolicy(Qt::NoFocus);
  numberField = new QLineEdit(this);
  numberField->setPlaceholderText(QStringLiteral("学号"));
  auto* completer = new QCompleter(board_.StudentChoices(), numberField);
  completer->setCompletionMode(QCompleter::InlineCompletion);
  numberField->setCompleter(completer);
  numberField->installEventFilter(this);
  statusLabel = new QLabel(this);
  statusLabel->setWordWrap(true);
  for (QWidget* control :
       {static_cast<QWidget*>(heading), static_cast<QWidget*>(photoList),
        static_cast<QWidget*>(numberField), static_cast<QWidget*>(statusLabel)}) {
    control->setFont(ControlFont(14));
    layout->addWidget(control);
  }
  resize(1000, 720);
}

void BoardWindow::FillList() {
  for (std::size_t i = 0; i < board_.Count(); ++i) {
    auto* item = new QListWidgetItem(Thumbnail(board_.Photo(i).jpeg), QString(), photoList);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ShowPhoto(i);
  }
  photoList->setCurrentRow(0);
}

void BoardWindow::ShowPhoto(std::size_t i) {
  QListWidgetItem* item = photoList->item(static_cast<int>(i));
  QStringList lines = {QStringLiteral("第 %1 张").arg(i + 1), board_.StudentText(i)};
  const QString reason = board_.Reason(i);
  if (!reason.isEmpty()) lines << reason;
  const QStringList flags = board_.Flags(i);
  lines << flags;
  item->setText(lines.join(QLatin1Char('\n')));
  const bool saved = board_.Photo(i).saved;
  const bool flagged = flags.size() > (saved ? 1 : 0);
  item->setForeground(flagged ? kFlagged : (saved ? kSaved : QColor(Qt::black)));
}

std::size_t BoardWindow::Current() const {
  return static_cast<std::size_t>(std::max(photoList->currentRow(), 0));
}

void BoardWindow::OnNumberEntered() {
  const QString typed = numberField->text();
  owner_.Guard([&] {
    if (board_.PairWith(Current(), typed)) {
      numberField->clear();
      statusLabel->clear();
    } else {
      statusLabel->setText(QStringLiteral("名单中没有学号 %1。").arg(typed.trimmed()));
    }
  });
  ShowPhoto(Current());
}

void BoardWindow::OnLeaveOutPressed() {
  board_.LeaveOut(Current());
  ShowPhoto(Current());
}

void BoardWindow::OnSavePressed() {
  QProgressDialog progress(QStringLiteral("正在存盘……"), QString(), 0, 1, this);
  progress.setWindowModality(Qt::WindowModal);
  // Shown only when the writing takes longer than this.
  progress.setMinimumDuration(500);
  BoardSaveOutcome outcome;
  owner_.Guard([&] {
    board_.Save(
        owner_.Dialogs(),
        [&](int done, int total) {
          progress.setMaximum(std::max(total, 1));
          progress.setValue(done);
        },
        outcome);
  });
  progress.reset();
  wrote_ = wrote_ || !outcome.savedNumbers.isEmpty();
  for (std::size_t i = 0; i < board_.Count(); ++i) ShowPhoto(i);
  statusLabel->setText(board_.Summary(outcome));
}

bool BoardWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != numberField || event->type() != QEvent::KeyPress) {
    return QDialog::eventFilter(watched, event);
  }
  auto* key = static_cast<QKeyEvent*>(event);
  if (MovesBetweenPhotos(key->key())) {
    QApplication::sendEvent(photoList, key);
    return true;
  }
  if (key->key() == Qt::Key_Delete) {
    OnLeaveOutPressed();
    return true;
  }
  if (IsEnter(key->key()) && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (numberField->text().trimmed().isEmpty()) {
      OnSavePressed();
    } else {
      OnNumberEntered();
    }
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void BoardWindow::Run() {
  QScreen* screen = owner_.screen() ? owner_.screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    resize(size().boundedTo(area.size()));
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  numberField->setFocus(Qt::OtherFocusReason);
  exec();
  // Without a window manager nobody gives the main window the focus back.
  if (owner_.isVisible()) owner_.activateWindow();
}

}  // namespace zubrelt
