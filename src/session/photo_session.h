#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QDate>
#include <QImage>
#include <QPoint>
#include <QString>

#include "imaging/bmp_reader.h"
#include "platform/background_job.h"
#include "platform/pixel_rect.h"
#include "session/cut/current_cut.h"
#include "session/cut/cut_steps.h"
#include "session/cut/drag_gesture.h"
#include "session/cut/sheet_mapping.h"
#include "session/found/head_check.h"
#include "session/found/sheet_photos.h"
#include "session/preview/preview_maker.h"
#include "session/rules/backdrop_check.h"
#include "session/rules/photo_rules.h"
#include "session/students/student_photos.h"
#include "settings/settings_file.h"
#include "settings/startup_settings.h"

namespace zubrelt {

class BoardReading;
class Prompts;
class SheetBoard;
struct BoardReadProgress;
class SheetPrefetch;

// Conversion mode holds when the settings ask for it and the source file
// exists; otherwise the tool works on the scanned sheet in student mode.
enum class SessionMode { Student, Conversion };

// One run of the tool on one sheet, without a window. It owns the settings
// file, the sheet and how it is viewed, and one part for each job: the drag
// (DragGesture), the cut and its turns (CurrentCut), the preview and its
// quality (PreviewMaker), the students and saving (StudentPhotos) and the
// photos found on the sheet (SheetPhotos). Each call below is one thing the
// clerk did; it moves the parts and stores in the settings what the next
// start-up must find. The window forwards its events here and shows the
// parts through the const accessors.
//
// Calls that fail throw Error with the text the clerk reads; what a call did
// before the failure stays done, as the error box then shows.
class PhotoSession {
 public:
  // The program folder, with its separator, in the file system's encoding.
  PhotoSession(Prompts& prompts, QByteArray programDir);
  ~PhotoSession();
  PhotoSession(const PhotoSession&) = delete;
  PhotoSession& operator=(const PhotoSession&) = delete;

  // Start-up: reads the settings, chooses the mode, loads the sheet, cuts the
  // saved rectangle, gives it the saved quarter turns and makes the first
  // preview, so a sheet scanned like the last one comes up already cut.
  // Ends quietly (Refused) when there is nothing to work on.
  void Start();
  bool Refused() const { return refused_; }
  // A sheet already being loaded, for Start() to take if it is the one.
  void UsePrefetch(std::unique_ptr<SheetPrefetch> prefetch);

  // Waits until every settings write is in place on the disk. Throws
  // Error("写 %s 失败") when one still does not go in, or the folder-busy
  // error when another copy of the tool held the settings folder too long
  // (see SettingsFile::FinishWrites).
  void FinishSettingsWrites();
  // Called on another thread with the error's text when a settings write
  // failed after the call that made it returned; the edit is kept and goes
  // out with the next write.
  void SetLateWriteFailureListener(std::function<void(const QString& text)> listener);

  SessionMode Mode() const { return mode_; }
  // What start-up read; the students sorted.
  const StartupSettings& Settings() const { return startup_; }
  // The photo office's rules that hold: those of the [photo] section, in
  // student mode only.
  const PhotoRules& Rules() const { return rules_; }

  // The parts, for showing.
  const DragGesture& Drag() const { return drag_; }
  // The cut, once its pixels are written: waits for the sheet's decoding
  // (see CompleteSheet).
  const CurrentCut& CutAfterDecode() const {
    CompleteSheet();
    return cut_;
  }
  // Where the cut lies on the sheet, without waiting for its pixels.
  const TurnedCut& CutOnSheet() const { return cut_.Turned(); }
  const PreviewMaker& Preview() const { return preview_; }
  const StudentPhotos& Students() const { return students_; }
  const SheetPhotos& Found() const { return found_; }

  // --- The sheet and how it is viewed -----------------------------------
  // The sheet, once every pixel of it is written: waits for its decoding
  // (see CompleteSheet).
  const QImage& SheetAfterDecode() const {
    CompleteSheet();
    return sheet_;
  }
  bool HasSheet() const { return !sheet_.isNull(); }
  // What the window's view is given at start-up: the sheet and, when
  // start-up shows it fitted, its fit view made while the toolkit started
  // (handed over once). When the fit view is given, the sheet's pixels may
  // still be on their way: the view shows the fit view and reads the sheet
  // only at actual size or under a drag's frame, which the calls below that
  // lead there (ToggleViewMode, PressSheet) complete first.
  struct SheetToShow {
    QImage sheet;
    QImage fitted;
  };
  SheetToShow TakeSheetToShow();
  // A start-up that showed its first frame from a few rows of the sheet's
  // file leaves the rest of its pixels to be written after it. This writes
  // them off the event loop; `finished` runs on that thread once they are.
  // False, and nothing started, when there is nothing left to write, or no
  // thread to write them on: the next call that needs them writes them then.
  bool CompleteSheetLater(std::function<void()> finished) noexcept;
  // Writes the rest of the sheet's pixels, or waits for CompleteSheetLater
  // to; nothing when they are all there. Every call below that needs them
  // does this first. A file that can no longer be read (cut short since
  // start-up read its headers) leaves the sheet white; the next call below
  // throws its error, once.
  void CompleteSheet() const noexcept;
  // CompleteSheet, then the error it met, if not told yet.
  void RequireSheet();
  // False from a start-up that showed its first frame from rows until
  // CompleteSheet; then, and for every other start, true.
  bool SheetComplete() const { return !undecodedSheet_; }
  const SheetViewport& Viewport() const { return viewport_; }
  bool ActualSizeView() const { return viewport_.actualSize; }
  void ToggleViewMode();
  bool AspectLocked() const { return aspectLocked_; }
  void ToggleAspectLock();

  // --- What the clerk does ------------------------------------------------
  // The drag over the sheet; see DragGesture.
  void PressSheet(QPoint view);
  void DragSheet(QPoint view);
  void ReleaseSheet(QPoint view);
  void LoseSheetCapture();
  // One clockwise quarter turn of the cut.
  void TurnByUser();
  // Every report of the slider, also one that leaves the position as it was.
  void StepQuality(int sliderPosition);
  // An entry of Settings().students, or empty for no choice.
  void ChooseStudent(const QByteArray& entry);
  void SetBeforeAskingListener(std::function<void()> listener);
  // Writes the preview as the chosen student's photo or beside the source;
  // see StudentPhotos::Save.
  AfterSave Save();

  // --- The clerk's fast path ----------------------------------------------
  // Whether the window shows the size readout, the roster's marks and count
  // and the notices: once rules hold or a shortcut has been used. Until then
  // it looks as it always has.
  bool FastPathShown() const { return rules_.Any() || fastPathUsed_; }
  // The last notice for the clerk, empty for none; every shortcut replaces it.
  const QString& Notice() const { return notice_; }
  // A shortcut that changes nothing of the session (the help box): the fast
  // path shows from now on; the notice stays.
  void NoteShortcutUsed();
  // A keyboard step of the cut (sheet pixels; see cut_steps.h). Each step
  // cuts again, keeps the quarter turns, remakes the preview at the current
  // quality and stores the new rectangle, as a release does; a step that
  // cannot be taken does nothing. Ignored while a drag is on.
  void NudgeCut(int dx, int dy);
  void ResizeCut(CutResize how);
  // Saves as Save() does and then, in student mode and when a photo was
  // written, chooses the next student in list order without a photo, or
  // says that none is left.
  AfterSave SaveAndMoveOn();
  // Moves the quality to the highest one whose file fits the size range, or
  // says why it cannot.
  void FitQualityToRange();
  // The head's readout beside the size, shown with it. `finished` runs on
  // the measuring thread once the current cut's head is measured; the window
  // then asks for the text again on its event loop. Rich text: the figures
  // outside a rule in red; empty while the measure is under way. Both serve
  // the window's refresh, so neither throws nor waits: until the sheet's
  // pixels are all written (SheetComplete) nothing is measured and the text
  // is empty, and the window asks again once they are; a measure that cannot
  // be started, or a text that cannot be made, leaves the readout empty.
  void MeasureHeadLater(std::function<void()> finished) noexcept;
  QString HeadReadoutText() noexcept;
  void FinishHeadMeasure() { heads_.Finish(); }
  // The backdrop's readout beside the size, "背景 淡蓝", as rich text, red
  // unless the preview's backdrop meets the office's rule: measured round
  // the head HeadReadoutText shows, so empty while that is under way, and
  // empty with no backdrop rule at all. Neither throws nor waits.
  QString BackdropReadoutText() noexcept;

  // --- Photos found on the sheet ------------------------------------------
  // Starts the search once the window's first frame is out; `finished` is
  // called on the search's thread, and the window then collects the photos
  // on its event loop. Nothing without a sheet.
  void FindPhotosLater(std::function<void()> finished);
  void CollectFoundPhotos();
  void FinishPhotoSearch();
  void SetFoundPhotos(std::vector<FoundPhoto> photos);
  // Takes the next found photo in reading order (step 1), or the previous
  // one (step -1): the cut becomes the largest rectangle inside it, held to
  // the lock's ratio when the lock is on, turned with the photo when it lies
  // turned (see CutOfFoundPhoto), and then all happens as after a release. Says so when the sheet
  // holds no photo. Ignored while a drag is on.
  void TakeFoundPhoto(int step);
  // The board (Ctrl+Enter): every photo found on the sheet as the photo
  // Ctrl+N and a save would write, paired with its student by the label
  // printed by it, or by list order, for the clerk to check and save at
  // once. ReadBoardLater waits for the search as Ctrl+N does, then starts
  // reading the labels and measuring the heads off the event loop (see
  // BoardReading) and says whether it did: nothing, with a notice, in
  // conversion mode or when the sheet holds no photo; nothing during a drag
  // or while a read is under way. `finished` runs on the reading's thread
  // once the read is over, cancelled or not; the window then takes the
  // board on its event loop.
  bool ReadBoardLater(std::function<void()> finished);
  bool BoardReadUnderway() const noexcept;
  bool BoardReadCancelled() const noexcept;
  BoardReadProgress BoardProgress() const noexcept;
  // The read stops at its next photo, and gives no board.
  void CancelBoardRead() noexcept;
  // Waits for the read to end: the board, or nothing when the read was
  // cancelled or none was started; throws the read's error (the label
  // reader not loaded). The board must not outlive the session.
  std::unique_ptr<SheetBoard> TakeBoard();
  // Cancels a read under way and waits for it to stop.
  void FinishBoardRead();
  // ReadBoardLater and TakeBoard in one, waiting for the read.
  std::unique_ptr<SheetBoard> OpenBoard();

  // --- The class form -----------------------------------------------------
  // Ctrl+P: the form of the list (session/form/class_form.h), dated `date`,
  // in student mode only (else a notice). Asks where to save it, the photo
  // folder's "相片表格-<date>.pdf" offered, writes it whole and asks whether
  // to open it. The path to open in the desktop's viewer; empty when the
  // clerk cancelled or said no. Throws the form's Error and the write's.
  QString WriteClassForm(const QDate& date);

 private:
  void Refuse();
  void RemoveStaleFilesLater();
  void LoadSheet();
  void RestoreCut();
  // Counts a shortcut and clears the last notice.
  void BeginShortcut();
  // The same, and false when the cut cannot change now (a drag is on, or
  // there is no sheet).
  bool BeginCutShortcut();
  std::optional<LockRatio> HeldRatio() const;
  // Each turn gets its own preview; a failed one ends the turns there, with
  // the cut already turned.
  void TurnPixels(std::int32_t turns);
  void RequestPreview();
  // Cuts from the sheet, gives it that many clockwise turns, previews it
  // and stores the rectangle and its angle.
  void TakeCut(const TurnedCut& cut, int turns);
  // A new cut as a release takes it: no quarter turns, the turns stored as 0.
  void TakeNewCut(const TurnedCut& cut);
  void StoreCutAngle(double degrees);
  // The preview's backdrop judged by the office's rule, nothing without one.
  // With `wait`, a head measure of the cut not in yet is waited for (a
  // save's question must not come from a guess); without, the judgement
  // waits for it and is nothing until then.
  std::optional<BackdropJudgement> PreviewBackdrop(bool wait);

  Prompts& prompts_;
  const QByteArray programDir_;
  std::optional<SettingsFile> settings_;
  std::function<void(const QString&)> lateWriteFailure_;
  std::unique_ptr<SheetPrefetch> prefetch_;
  std::unique_ptr<BackgroundJob<int>> cleanup_;
  StartupSettings startup_;
  bool refused_ = false;
  SessionMode mode_ = SessionMode::Student;
  PhotoRules rules_;

  QImage sheet_;
  QImage fittedSheet_;
  // The sheet's file while its pixels are not all written (declared before
  // the job that writes them, which must end first).
  mutable std::unique_ptr<BmpFile> undecodedSheet_;
  mutable std::unique_ptr<BackgroundJob<bool>> sheetDecoding_;
  // Why the sheet's file could not be read to its end, until told.
  mutable QString sheetFailure_;
  // Once the decode has failed, for good: sheetFailure_ is emptied once told.
  mutable bool sheetDecodeFailed_ = false;
  SheetViewport viewport_;
  bool aspectLocked_ = false;

  DragGesture drag_;
  CurrentCut cut_;
  // The angle the settings file holds for the selection, as read or as
  // last written.
  double storedAngle_ = 0;
  PreviewMaker preview_;
  StudentPhotos students_;
  SheetPhotos found_;
  HeadCheck heads_;
  BackdropCheck backdrops_;
  std::unique_ptr<BoardReading> board_;

  bool fastPathUsed_ = false;
  QString notice_;
};

}  // namespace zubrelt
