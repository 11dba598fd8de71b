#include "ui/board_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "imaging/jpeg_codec.h"
#include "session/board/board_reading.h"
#include "session/board/sheet_board.h"
#include "ui/board_progress.h"
#include "ui/crop_window.h"
#include "ui/window_style.h"

namespace zubrelt {
namespace {

constexpr QSize kThumbnail(150, 200);
constexpr QSize kTile(190, 300);

const QColor kFlagged(0xC0, 0x00, 0x00);
const QColor kSaved(0x00, 0x70, 0x20);

// How often a finished save looks whether the box it waits for is gone.
constexpr int kBoxPollMs = 100;
// The choices the typing line names at most; typing more digits narrows them.
constexpr qsizetype kChoicesShown = 6;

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
  connect(numberField, &QLineEdit::textEdited, this, [this] { ShowTyping(); });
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

// What the typing names, in the line under the field: the student Enter
// pairs with, or the choices it leaves.
void BoardWindow::ShowTyping() {
  const QString typed = numberField->text();
  BoardTyping typing;
  if (!typed.trimmed().isEmpty()) typing = board_.CompleteNumber(Current(), typed);
  if (!typing.chosen.isEmpty()) {
    statusLabel->setText(QStringLiteral("按 Enter 与这个学生配对：") + typing.chosen);
  } else if (!typing.offered.isEmpty()) {
    QStringList shown = typing.offered.mid(0, kChoicesShown);
    if (typing.offered.size() > kChoicesShown) shown << QStringLiteral("……");
    statusLabel->setText(QStringLiteral("可指 %1 个学生，请再输入几位：%2")
                             .arg(typing.offered.size())
                             .arg(shown.join(QStringLiteral("、"))));
  } else if (typingShown_) {
    statusLabel->clear();
  }
  typingShown_ = !typing.chosen.isEmpty() || !typing.offered.isEmpty();
}

void BoardWindow::OnNumberEntered() {
  const QString typed = numberField->text();
  owner_.Guard([&] {
    const BoardTyping typing = board_.CompleteNumber(Current(), typed);
    if (!typing.number.isEmpty() && board_.PairWith(Current(), typing.number)) {
      numberField->clear();
      statusLabel->clear();
      typingShown_ = false;
    } else if (!typing.offered.isEmpty()) {
      ShowTyping();
    } else {
      statusLabel->setText(QStringLiteral("名单中没有学号 %1。").arg(typed.trimmed()));
      typingShown_ = false;
    }
  });
  // The student may have come from another photo, which now says so.
  for (std::size_t i = 0; i < board_.Count(); ++i) ShowPhoto(i);
}

void BoardWindow::OnLeaveOutPressed() {
  board_.LeaveOut(Current());
  ShowPhoto(Current());
}

// Every question of the save is asked and answered first, with nothing over
// the board but the box; only then are the files written, off the event
// loop, behind a progress window that shows once the writing has taken half
// a second. Its Esc stops the writing after the file being written.
void BoardWindow::OnSavePressed() {
  // One save at a time: Enter while one writes changes nothing.
  if (board_.Writing()) return;
  BoardSavePlan plan;
  owner_.Guard([&] { plan = board_.PlanSave(owner_.Dialogs()); });
  if (plan.files.empty()) {
    ShowSaved({});
    return;
  }
  owner_.Guard([&] {
    board_.WriteLater(std::move(plan), [this] {
      QMetaObject::invokeMethod(
          this, [this] { OnSaveWritten(); }, Qt::QueuedConnection);
    });
  });
  if (!board_.Writing()) return;
  saveProgress_ = std::make_unique<BoardProgress>(
      *this,
      [this] {
        const BoardWriteProgress written = board_.WriteProgress();
        return BoardReadProgress{written.done, written.total};
      },
      [this] { board_.StopWriting(); }, QStringLiteral("正在存盘……"));
}

void BoardWindow::OnSaveWritten() {
  // Taken in already, when the board was closed meanwhile.
  if (!board_.Writing()) return;
  // A box open meanwhile (a settings write that failed late) is answered
  // first: a failed write's error box may not cover it.
  QWidget* box = QApplication::activeModalWidget();
  if (box != nullptr && box != this && box != saveProgress_.get()) {
    QTimer::singleShot(kBoxPollMs, this, [this] { OnSaveWritten(); });
    return;
  }
  FinishSave();
}

void BoardWindow::FinishSave() {
  saveProgress_.reset();
  // Without a window manager nobody gives the board the focus back.
  if (isVisible()) activateWindow();
  BoardSaveOutcome outcome;
  owner_.Guard([&] { board_.FinishWriting(outcome); });
  ShowSaved(outcome);
}

void BoardWindow::ShowSaved(const BoardSaveOutcome& outcome) {
  wrote_ = wrote_ || !outcome.savedNumbers.isEmpty();
  for (std::size_t i = 0; i < board_.Count(); ++i) ShowPhoto(i);
  statusLabel->setText(board_.Summary(outcome));
  typingShown_ = false;
}

void BoardWindow::reject() {
  // Closed from the title bar while it writes: the writing stops after its
  // file, and what it wrote is taken in before the board goes.
  if (board_.Writing()) {
    board_.StopWriting();
    FinishSave();
  }
  QDialog::reject();
}

BoardWindow::~BoardWindow() {
  // A writing still under way would tell a board that is gone.
  board_.StopWriting();
  BoardSaveOutcome outcome;
  try {
    board_.FinishWriting(outcome);
  } catch (const std::exception&) {
    // A board torn down unclosed has nobody left to tell.
  }
}

bool BoardWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != numberField || event->type() != QEvent::KeyPress) {
    return QDialog::eventFilter(watched, event);
  }
  // The keys wait for a save's writing to end: a photo paired anew while its
  // file is written would be marked saved under its new student.
  if (board_.Writing()) return true;
  auto* key = static_cast<QKeyEvent*>(event);
  if (MovesBetweenPhotos(key->key())) {
    QApplication::sendEvent(photoList, key);
    // Which photo's own student the typing names has changed.
    if (!numberField->text().isEmpty()) ShowTyping();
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
