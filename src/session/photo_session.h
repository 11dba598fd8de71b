#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>

#include "imaging/found_photo.h"
#include "imaging/frame.h"
#include "platform/pixel_rect.h"
#include "session/cut_steps.h"
#include "session/photo_rules.h"
#include "session/prepared_preview.h"
#include "session/sheet_mapping.h"
#include "settings/settings_file.h"
#include "settings/startup_settings.h"

namespace zubrelt {

class JpegPicture;
class PhotoSearch;
class Prompts;
class SheetPrefetch;

// Conversion mode holds when the settings ask for it and the source file
// exists; otherwise the tool works on the scanned sheet in student mode.
enum class SessionMode { Student, Conversion };

enum class AfterSave { KeepWindowOpen, CloseWindow };

// The student last chosen, as the file label shows them.
struct ShownStudent {
  QByteArray name;    // at most 8 bytes, possibly cut inside a character
  QByteArray number;  // the photo's file name without ".jpg"
};

// One run of the tool on one sheet, without a window: the settings, the mode,
// the sheet, the current cut and its quarter turns, the drag, the quality,
// the preview, the students and saving. The window forwards its events here
// and shows what the accessors give.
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
  // Error("写 %s 失败") when one still does not go in.
  void FinishSettingsWrites();
  // Called on another thread with the error's text when a settings write
  // failed after the call that made it returned; the edit is kept and goes
  // out with the next write.
  void SetLateWriteFailureListener(std::function<void(const QString& text)> listener);

  SessionMode Mode() const { return mode_; }
  // What start-up read; the students sorted.
  const StartupSettings& Settings() const { return startup_; }

  // --- The sheet and the drag -------------------------------------------
  const QImage& Sheet() const { return sheet_; }
  bool ActualSizeView() const { return actualSizeView_; }
  // The frame is drawn 1 sheet pixel wide at actual size and 3 in fit view.
  int FramePenWidth() const { return actualSizeView_ ? 1 : 3; }
  void ToggleViewMode();

  // Positions are view pixels relative to the sheet's top-left; during a
  // drag they may lie outside it. Every button counts.
  void PressSheet(QPoint view);
  void DragSheet(QPoint view);
  void ReleaseSheet(QPoint view);
  // The pointer was taken away mid-drag: the drag ends and nothing is cut.
  void LoseSheetCapture();
  bool Dragging() const { return drag_.has_value(); }
  // The frame to draw over the sheet while a drag is on.
  const std::optional<SelectionFrame>& DragFrame() const { return frame_; }

  bool AspectLocked() const { return aspectLocked_; }
  void ToggleAspectLock();

  // --- The cut ------------------------------------------------------------
  // The current cut, turned; every preview and photo is made from it.
  const QImage& CutOut() const { return cutOut_; }
  // The sheet rectangle the current cut was taken from.
  const PixelRect& Selection() const { return selection_; }
  // The start-up mapping of view positions to sheet pixels in fit view.
  const SheetMapping& Mapping() const { return mapping_; }
  // Quarter turns given by the clerk since the last selection.
  std::int32_t QuarterTurns() const { return quarterTurns_; }
  void TurnByUser();

  // --- Quality and preview -------------------------------------------------
  int SliderPosition() const { return sliderPosition_; }
  // JPEG quality: 100 at the slider's top, 0 at its bottom.
  int Quality() const { return 100 - sliderPosition_; }
  // Every report of the slider, also one that leaves the position as it was.
  void StepQuality(int sliderPosition);
  // The preview as last read back from its file; its bytes are the photo.
  const std::shared_ptr<JpegPicture>& Preview() const { return preview_; }
  int PreviewEncodeCount() const { return previewEncodeCount_; }

  // --- Students and saving -------------------------------------------------
  // An entry of Settings().students, or empty for no choice.
  void ChooseStudent(const QByteArray& entry);
  const QByteArray& ChosenEntry() const { return chosenEntry_; }
  const std::optional<ShownStudent>& Shown() const { return shown_; }
  // The chosen student's photo on the disk, or the one just saved.
  const std::shared_ptr<JpegPicture>& ExistingPhoto() const { return existingPhoto_; }
  // Called when a save is about to ask about the photo it would replace, so
  // the clerk sees that photo while the question is open.
  void SetBeforeAskingListener(std::function<void()> listener) {
    beforeAsking_ = std::move(listener);
  }
  // Writes the preview as the chosen student's photo (asking before one is
  // replaced) or, in conversion mode, beside the source, and then asks for
  // the window to close. With a size range set, a photo outside it is saved
  // only after the clerk confirms.
  AfterSave Save();
  // Photos (or converted pictures) the saves have written so far.
  int PhotosWritten() const { return photosWritten_; }

  // --- The clerk's fast path (photo_session_fast_path.cpp) ----------------
  // The photo office's rules that hold: those of the [photo] section, in
  // student mode only.
  const PhotoRules& Rules() const { return rules_; }
  // Whether the window shows the size readout, the roster's marks and count
  // and the notices: once rules hold or a shortcut has been used. Until then
  // it looks as it always has.
  bool FastPathShown() const { return rules_.Any() || fastPathUsed_; }
  // The last notice for the clerk, empty for none; every shortcut replaces it.
  const QString& Notice() const { return notice_; }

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
  // Moves the quality to the highest one whose file fits the size range
  // (bisection, at most 8 encodes, the last kept as the preview), or says
  // why it cannot.
  void FitQualityToRange();
  // The box listing the shortcuts and the [photo] keys.
  void ShowShortcutHelp();

  // The roster: whether an entry's photo file exists, and how many do.
  bool HasPhoto(const QByteArray& entry) const;
  int PhotoCount() const;

  // --- Photos found on the sheet (photo_session_fast_path.cpp) ------------
  // Starts finding the printed photos on the sheet, on a thread of its own,
  // once a session: the window asks for it after its first frame. `finished`
  // is called on that thread when they are there; the window then collects
  // them on its event loop. Nothing without a sheet.
  void FindPhotosLater(std::function<void()> finished);
  // Takes what the search found, once it has finished; never waits, and a
  // search that failed is left for TakeFoundPhoto to tell.
  void CollectFoundPhotos();
  // Waits for a search under way, so that its `finished` has run.
  void FinishPhotoSearch();
  // The photos on the sheet in reading order, once known: collected from the
  // search, or given here.
  void SetFoundPhotos(std::vector<FoundPhoto> photos);
  const std::optional<std::vector<FoundPhoto>>& FoundPhotos() const { return found_; }
  // The found photo last taken, an index into FoundPhotos().
  const std::optional<std::size_t>& TakenPhoto() const { return taken_; }
  // Whether the window outlines the found photos: once the clerk has taken
  // one (or tried to). Until then the sheet looks as it always has.
  bool FoundPhotosShown() const { return foundPhotosShown_; }
  // Takes the next found photo in reading order (step 1), or the previous
  // one (step -1), round from the last to the first and back: the cut
  // becomes the largest rectangle inside it, held to the lock's ratio when
  // the lock is on, and then all happens as after a release. Waits for the
  // search when it has not finished; says so when the sheet holds no photo.
  // Ignored while a drag is on.
  void TakeFoundPhoto(int step);

 private:
  void Refuse();
  void RemoveStaleFilesLater();
  void TurnCutOut(std::int32_t turns);
  void RequestPreview();
  // Returns the bytes written to the preview file.
  QByteArray RemakePreview(std::uint8_t quality);
  void WritePreviewTo(const QByteArray& gbkPath);
  // The pixels a preview is encoded from: the cut, scaled to the photo size
  // when the rules set one (kept until the cut changes).
  const QImage& PhotoPixels();
  void ShowPreviewBytes(const QByteArray& jpeg);
  // Cuts rect from the sheet, gives it that many clockwise turns, previews
  // it and stores the rectangle.
  void TakeCut(const PixelRect& rect, int turns);
  // A new rectangle as a release takes it: cut unturned, the turns stored as 0.
  void TakeNewCut(const PixelRect& rect);
  bool ConfirmSizeOutsideRange();

  Prompts& prompts_;
  const QByteArray programDir_;
  std::optional<SettingsFile> settings_;
  std::function<void(const QString&)> lateWriteFailure_;
  std::unique_ptr<SheetPrefetch> prefetch_;
  StartupSettings startup_;
  bool refused_ = false;
  SessionMode mode_ = SessionMode::Student;

  QImage sheet_;
  SheetMapping mapping_;
  bool actualSizeView_ = false;
  bool aspectLocked_ = false;
  std::optional<QPoint> drag_;  // where the drag began, in view pixels
  std::optional<SelectionFrame> frame_;

  QImage cutOut_;
  PixelRect selection_;
  std::int32_t quarterTurns_ = 0;
  // Clockwise turns the cut has had since it was cut (0 to 3), which a
  // keyboard step gives the new cut again; the stored count can be negative.
  int cutTurns_ = 0;
  QImage photoPixels_;
  qint64 photoPixelsOf_ = 0;  // the cacheKey of the cut they were made from

  int sliderPosition_ = 0;
  // Start-up swallows its first preview request: the slider's report of the
  // position it was set to, or else the first remake start-up asks for. Set
  // once, cleared by that request, never set again.
  bool swallowNextPreviewRequest_ = false;
  std::shared_ptr<JpegPicture> preview_;
  // The last preview's cut, quality and bytes, so the same again is written
  // without encoding; from start-up's prefetch at first, decoded as well.
  std::optional<PreparedPreview> preparedPreview_;
  int previewEncodeCount_ = 0;

  QByteArray chosenEntry_;
  std::optional<ShownStudent> shown_;
  std::shared_ptr<JpegPicture> existingPhoto_;
  std::function<void()> beforeAsking_;
  std::thread cleanup_;
  int photosWritten_ = 0;

  PhotoRules rules_;
  bool fastPathUsed_ = false;
  QString notice_;

  std::unique_ptr<PhotoSearch> search_;
  std::optional<std::vector<FoundPhoto>> found_;
  std::optional<std::size_t> taken_;
  bool foundPhotosShown_ = false;
};

}  // namespace zubrelt
