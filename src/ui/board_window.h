#pragma once

#include <cstddef>
#include <memory>

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;

namespace zubrelt {

class BoardProgress;
class CropWindow;
class SheetBoard;
struct BoardSaveOutcome;

// The board: a window of its own, modal over the main one, that shows every
// photo found on the sheet as the photo it would save, with its student, why
// and its flags. The keyboard stays in the number field: the arrow keys move
// between the photos, a number and Enter pairs the current photo with that
// student (completed as SheetBoard::CompleteNumber says, the line under the
// field naming whom), Delete leaves a photo out, Enter on an empty field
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
  void ShowPhoto(std::size_t i);
  std::size_t Current() const;
  void ShowTyping();
  // A save's writing has ended (on the event loop).
  void OnSaveWritten();
  void FinishSave();
  void ShowSaved(const BoardSaveOutcome& outcome);

  SheetBoard& board_;
  CropWindow& owner_;
  bool wrote_ = false;
  // The line under the field shows what the typing names.
  bool typingShown_ = false;
  // While a save's files are written.
  std::unique_ptr<BoardProgress> saveProgress_;
};

}  // namespace zubrelt
