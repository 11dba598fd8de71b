#include "ui/board_window.h"

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "imaging/jpeg_codec.h"
#include "session/board/board_reading.h"
#include "session/board/photo_state.h"
#include "session/board/sheet_board.h"
#include "ui/board_progress.h"
#include "ui/board_tile.h"
#include "ui/crop_window.h"
#include "ui/window_style.h"

namespace zubrelt {
namespace {

// The board's size where no screen tells better, and the least it takes
// however few photos it shows.
constexpr QRect kNoScreen(0, 0, 1000, 720);
constexpr QSize kLeast(640, 360);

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

std::vector<PhotoState> StatesOf(const SheetBoard& board) {
  std::vector<PhotoState> states;
  for (std::size_t i = 0; i < board.Count(); ++i) states.push_back(board.State(i));
  return states;
}

// A window manager frames the board as it frames the owner.
QMargins FrameOf(const QWidget& owner) {
  const QRect inner = owner.geometry(), outer = owner.frameGeometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

// The room the board's own area has on the owner's screen.
QRect ScreenArea(const QWidget& owner) {
  QScreen* screen = owner.screen() ? owner.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry().marginsRemoved(FrameOf(owner)) : kNoScreen;
}

}  // namespace

BoardWindow::BoardWindow(SheetBoard& board, CropWindow& owner)
    : QDialog(&owner), board_(board), owner_(owner) {
  setWindowTitle(QStringLiteral("整张纸的相片"));
  setModal(true);
  BuildControls();
  FillList();
  FitTo(ScreenArea(owner_));
}

void BoardWindow::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  heading = new QLabel(
      QStringLiteral(
          "纸上找到 %1 张相片。←/→/↑/↓：选择相片；F3：下一张待配对的相片，Shift+F3：上一张；"
          "输入学号后按 Enter：与这个学生配对；"
          "Delete：这张不存；学号空着按 Enter：全部存盘；Esc：关闭，什么都不存。")
          .arg(board_.Count()),
      this);
  heading->setWordWrap(true);
  tiles_ = new BoardTileList(this);
  photoList = tiles_;
  photoList->setViewMode(QListView::IconMode);
  // Free, for the tiles to take the places the sheet gives them; never
  // moved by the mouse.
  photoList->setMovement(QListView::Free);
  photoList->setDragEnabled(false);
  photoList->setDragDropMode(QAbstractItemView::NoDragDrop);
  photoList->setResizeMode(QListView::Fixed);
  photoList->setUniformItemSizes(true);
  photoList->setSpacing(0);
  tileDelegate_ = new BoardTileDelegate(photoList);
  photoList->setItemDelegate(tileDelegate_);
  photoList->setFocusPolicy(Qt::NoFocus);
  numberField = new QLineEdit(this);
  numberField->setPlaceholderText(QStringLiteral("学号"));
  connect(numberField, &QLineEdit::textEdited, this, [this] { ShowTyping(); });
  numberField->installEventFilter(this);
  statusLabel = new QLabel(this);
  statusLabel->setWordWrap(true);
  statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  for (QWidget* control :
       {static_cast<QWidget*>(heading), static_cast<QWidget*>(photoList),
        static_cast<QWidget*>(numberField), static_cast<QWidget*>(statusLabel)}) {
    control->setFont(ControlFont(14));
    layout->addWidget(control);
  }
  // Room for what a save of a class's sheet says, so that saving takes none
  // from the tiles.
  statusLabel->setMinimumHeight(3 * statusLabel->fontMetrics().lineSpacing());
  layout->setStretchFactor(photoList, 1);
}

void BoardWindow::FillList() {
  for (std::size_t i = 0; i < board_.Count(); ++i) {
    const QByteArray& jpeg = board_.Photo(i).jpeg;
    pictures_.push_back(jpeg.isEmpty() ? QImage() : DecodeJpeg(jpeg));
    new QListWidgetItem(photoList);
    ShowPhoto(i);
  }
  grid_ = board_.Grid();
  photoList->setCurrentRow(
      static_cast<int>(NextNeedingClerk(StatesOf(board_), std::nullopt).value_or(0)));
}

// The pictures made at the size the tiles draw them, and the tiles put in
// their places.
void BoardWindow::LayTiles(QSize tile) {
  if (tile == tile_) return;
  tile_ = tile;
  const TileLayout layout = TileLayoutOf(tile);
  tileDelegate_->SetTileSize(tile);
  photoList->setGridSize(tile);
  std::vector<QPoint> places;
  for (std::size_t i = 0; i < board_.Count(); ++i) {
    QListWidgetItem* item = photoList->item(static_cast<int>(i));
    const QPixmap photo = FittedPixmap(pictures_[i], layout.photo.size());
    item->setIcon(QIcon(photo));
    item->setData(kTilePhotoRole, photo);
    item->setData(kTileStripRole, FittedPixmap(board_.Photo(i).labelStrip, layout.strip.size()));
    item->setSizeHint(tile);
    const GridPlace place = i < grid_.places.size() ? grid_.places[i] : GridPlace{};
    places.emplace_back(place.column * tile.width(), place.row * tile.height());
  }
  tiles_->SetPlaces(std::move(places));
}

void BoardWindow::FitTo(const QRect& area) {
  const QSize most = area.size();
  resize(most);
  // The tiles fill the room the list has, or less when fewer photos need
  // less; the window then takes only what the tiles need, which may wrap
  // the heading into another line: a second look settles it.
  for (int look = 0; look < 3; ++look) {
    // A window not shown yet lays itself out on its next resize event only.
    layout()->invalidate();
    layout()->activate();
    const QSize room = photoList->maximumViewportSize();
    LayTiles(TileSizeFor(room, grid_.rows, grid_.columns));
    const QSize tiles(grid_.columns * tile_.width(), grid_.rows * tile_.height());
    const QSize wanted = (size() + tiles - room).expandedTo(kLeast).boundedTo(most);
    if (wanted == size()) break;
    resize(wanted);
  }
  photoList->scrollToItem(photoList->currentItem());
}

void BoardWindow::ShowPhoto(std::size_t i) {
  QListWidgetItem* item = photoList->item(static_cast<int>(i));
  QStringList lines = {QStringLiteral("第 %1 张").arg(i + 1), board_.StudentText(i)};
  const QString reason = board_.Reason(i);
  if (!reason.isEmpty()) lines << reason;
  const qsizetype flagsFrom = lines.size();
  lines << board_.Flags(i);
  const QString text = lines.join(QLatin1Char('\n'));
  item->setText(text);
  item->setToolTip(text);
  const PhotoState state = board_.State(i);
  item->setData(kTileStateRole, static_cast<int>(state));
  item->setData(kTileFlagsFromRole, static_cast<int>(flagsFrom));
  item->setForeground(StateColour(state));
}

// A pairing may take the student from another photo: every tile again.
void BoardWindow::ShowPhotos() {
  for (std::size_t i = 0; i < board_.Count(); ++i) ShowPhoto(i);
}

void BoardWindow::GoToNeedingClerk(int step) {
  const std::vector<PhotoState> states = StatesOf(board_);
  const std::optional<std::size_t> at =
      step > 0 ? NextNeedingClerk(states, Current()) : PreviousNeedingClerk(states, Current());
  if (!at) {
    statusLabel->setText(QStringLiteral("没有待配对的相片。"));
    return;
  }
  photoList->setCurrentRow(static_cast<int>(*at));
  photoList->scrollToItem(photoList->currentItem());
}

std::size_t BoardWindow::Current() const {
  // The list reports -1 when no row is current, which would become a huge index once unsigned; it
  // is read as photo 0.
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
  ShowPhotos();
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
  if (key->key() == Qt::Key_F3) {
    GoToNeedingClerk(key->modifiers() & Qt::ShiftModifier ? -1 : 1);
    return true;
  }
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
  const QRect area = ScreenArea(owner_);
  FitTo(area);
  // A window is moved by its frame's corner.
  const QMargins frame = FrameOf(owner_);
  move(area.center() - QPoint(width() / 2, height() / 2) - QPoint(frame.left(), frame.top()));
  numberField->setFocus(Qt::OtherFocusReason);
  exec();
  // Without a window manager nobody gives the main window the focus back.
  if (owner_.isVisible()) owner_.activateWindow();
}

}  // namespace zubrelt
