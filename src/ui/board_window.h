#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QSize>

#include "session/board/sheet_grid.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace zubrelt {

class BoardTileDelegate;
class BoardTileList;
class BoardProgress;
class CropWindow;
class SheetBoard;
struct BoardSaveOutcome;

// The board: a window of its own, modal over the main one, that shows every
// photo found on the sheet as the photo it would save, a tile each (see
// board_tile.h) laid out as the sheet has them, with its label's strip, its
// student, why, its flags and its state. It opens on the first photo that
// waits for the clerk. The keyboard stays in the number field: the arrow
// keys move between the photos, F3 (Shift+F3) to the next (previous) photo
// that waits for the clerk, a number and Enter pairs the current photo with
// that student (completed as SheetBoard::CompleteNumber says, the line under
// the field naming whom), Delete leaves a photo out, Enter on an empty field
// saves every pair that is in, and Esc closes the board.
class BoardWindow : public QDialog {
  Q_OBJECT

 public:
  // `owner` runs each action as its handlers do, errors becoming its box.
  BoardWindow(SheetBoard& board, CropWindow& owner);
  // Waits for a save's writing still under way.
  ~BoardWindow() override;

  // Shows the board centred on the owner's screen and runs it until closed.
  void Run();
  // Sizes the board and its tiles to show the whole sheet within `area` (a
  // screen's available geometry), as small as that allows.
  void FitTo(const QRect& area);
  // Whether a save of this board wrote anything.
  bool Wrote() const { return wrote_; }
  const SheetBoard& Board() const { return board_; }

  QLabel* heading = nullptr;
  QListWidget* photoList = nullptr;
  QLineEdit* numberField = nullptr;
  QLabel* statusLabel = nullptr;

  void OnNumberEntered();
  void OnLeaveOutPressed();
  void OnSavePressed();
  // Closing the board while a save writes stops it after its file first.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void FillList();
  void LayTiles(QSize tile);
  void ShowPhoto(std::size_t i);
  void ShowPhotos();
  void GoToNeedingClerk(int step);
  std::size_t Current() const;
  void ShowTyping();
  // A save's writing has ended (on the event loop).
  void OnSaveWritten();
  void FinishSave();
  void ShowSaved(const BoardSaveOutcome& outcome);

  SheetBoard& board_;
  CropWindow& owner_;
  bool wrote_ = false;
  BoardTileList* tiles_ = nullptr;  // photoList
  BoardTileDelegate* tileDelegate_ = nullptr;
  // Each photo's file decoded, and where it lies on the sheet.
  std::vector<QImage> pictures_;
  SheetGrid grid_;
  QSize tile_;
  // The line under the field shows what the typing names.
  bool typingShown_ = false;
  // While a save's files are written.
  std::unique_ptr<BoardProgress> saveProgress_;
};

}  // namespace zubrelt
