#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <utility>

#include <QString>
#include <QWidget>

#include "platform/error.h"
#include "session/cut/cut_steps.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QUrl;

namespace zubrelt {

class BoardProgress;
class PhotoSession;
class PhotoView;
class Prompts;
class QualitySlider;
class SheetView;

// The one window: the sheet on the left, the preview, the turn and save
// buttons, the quality slider, the student list and the student's existing
// photo. It forwards every event to the session and shows what the session
// then holds; each handler is one guarded call and a refresh, so no
// exception ever crosses Qt's event loop.
class CropWindow : public QWidget {
  Q_OBJECT

 public:
  CropWindow(PhotoSession& session, Prompts& prompts, QWidget* parent = nullptr);
  ~CropWindow() override;

  // Runs the session's start-up and shows what it reached, an error box
  // first when it failed part way.
  void Start();
  // Shows the window centred on its screen, with the focus on the slider.
  void ShowCentred();
  // Builds what the first frame does not show: the fast path's readouts,
  // count and notice (hidden until the session shows them) and the program's
  // icon. Runs once, posted after the first frame, or earlier when the
  // session shows the fast path first; until then those controls are null.
  void BuildRest();
  bool RestBuilt() const { return restBuilt_; }
  // True once the window was asked to close (the quit button, Esc, a
  // conversion save).
  bool Closed() const { return closed_; }

  PhotoSession& Session() { return session_; }
  // Where the window's boxes are shown, for a window it opens.
  zubrelt::Prompts& Dialogs() { return prompts_; }
  // What opens a file the clerk asked to see (the class form) in the
  // desktop's viewer: QDesktopServices::openUrl unless a test sets another.
  void SetUrlOpener(std::function<bool(const QUrl&)> open) { openUrl_ = std::move(open); }

  // The controls, in the window's control order.
  QLabel* studentInstructions = nullptr;
  QLabel* bestQualityMark = nullptr;   // "100" at the slider's top
  QLabel* worstQualityMark = nullptr;  // "0" at its bottom
  QLabel* qualityCaption = nullptr;
  QLabel* previewCaption = nullptr;  // blinks
  QLabel* studentQuestion = nullptr;
  QLabel* existingPhotoCaption = nullptr;
  QLabel* folderLabel = nullptr;
  QLabel* conversionInstructions = nullptr;
  QLabel* fileNameLabel = nullptr;  // blinks
  QFrame* previewBox = nullptr;
  PhotoView* previewView = nullptr;
  QualitySlider* qualitySlider = nullptr;
  QPushButton* quitButton = nullptr;
  QScrollArea* sheetBox = nullptr;
  SheetView* sheetView = nullptr;
  QPushButton* turnButton = nullptr;
  QPushButton* viewModeButton = nullptr;
  QPushButton* aspectLockButton = nullptr;
  QPushButton* saveButton = nullptr;
  QComboBox* studentList = nullptr;
  QFrame* existingPhotoBox = nullptr;
  PhotoView* existingPhotoView = nullptr;
  QTimer* blinkTimer = nullptr;
  // The clerk's fast path, hidden until the session shows it: the preview's
  // size readout beside it, the roster's count and the last notice. Null
  // until BuildRest().
  QLabel* sizeReadout = nullptr;
  QLabel* backdropReadout = nullptr;  // right of the size, with a backdrop rule only
  QLabel* headReadout = nullptr;
  QLabel* photoCountLabel = nullptr;
  QLabel* noticeLabel = nullptr;

  // Event handlers, named for what happened.
  void OnSheetPressed(QPoint at);
  void OnSheetDragged(QPoint at);
  void OnSheetReleased(QPoint at);
  void OnSheetCaptureLost();
  void OnQualityStepped();
  void OnQuitClicked();
  void OnTurnClicked();
  void OnViewModeClicked();
  void OnAspectLockClicked();
  void OnSaveClicked();
  void OnStudentChosen();
  void OnBlinkTick();
  // The fast path's shortcuts (crop_window_shortcuts.cpp).
  void OnCutNudged(int dx, int dy);
  void OnCutResized(CutResize how);
  void OnSaveAndMoveOnPressed();
  void OnFitQualityPressed();
  void OnHelpPressed();
  void OnFoundPhotoTaken(int step);
  void OnBoardPressed();
  void OnFormPressed();
  // The board's labels are read (on the event loop): the board opens.
  void OnBoardRead();
  // The search for photos on the sheet has finished (on the event loop).
  void OnPhotosFound();
  // The head in the cut is measured (on the event loop).
  void OnHeadMeasured();
  // The sheet's pixels the first frame did not need are written (on the
  // event loop): the search for photos starts.
  void OnSheetComplete();

  // Runs one call of a handler; an error becomes the error box. Every way in
  // from Qt passes here: the handlers above, and what background work queues
  // to the window, which comes in through them. What a handler does after it
  // (the refresh) calls only what throws no error and waits for nothing.
  template <class Call>
  void Guard(Call&& call) {
    try {
      call();
    } catch (const std::bad_alloc&) {
      ShowError(OutOfMemoryError().text());
    } catch (const std::exception& error) {
      ShowError(ErrorText(error));
    }
  }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void ConnectControls();
  void BuildFastPathControls();
  void ConnectShortcuts();
  void ApplyConversionLayout();
  void ApplyStudentLayout();
  void ShowViewMode();
  void ShowAspectLock();
  void ShowPreview();
  void ShowExistingPhoto();
  void ShowChosenStudent();
  void ShowOutline();
  // The readout and the notice, once the session shows the fast path; the
  // roster's marks and count as well when `roster` is set or they were not
  // shown yet.
  void ShowFastPath(bool roster = false);
  void ShowHeadReadout();
  void ShowBackdropReadout();
  // Searches the sheet for photos off the event loop, once the window is up.
  void StartPhotoSearch();
  // The found photos' outlines over the sheet, once the session shows them.
  void ShowFoundPhotos();
  void ShowError(const QString& text);
  static QString ErrorText(const std::exception& error);
  void SetLabelText(QLabel* label, const QString& text);

  PhotoSession& session_;
  Prompts& prompts_;
  // While the board's labels are read.
  std::unique_ptr<BoardProgress> boardProgress_;
  std::function<bool(const QUrl&)> openUrl_;
  int blinkPhase_ = 0;
  bool closed_ = false;
  bool rosterShown_ = false;
  bool restBuilt_ = false;
  // Where the size readout stands: right of the slider in conversion mode.
  int sizeReadoutLeft_ = 524;
};

}  // namespace zubrelt
