#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QString>

#include "imaging/contracts/head_measure.h"
#include "imaging/contracts/label_read.h"
#include "imaging/found_photo.h"
#include "platform/background_job.h"
#include "session/board/form_sheet.h"
#include "session/board/sheet_board.h"
#include "session/cut/cut_steps.h"
#include "session/form/form_reading.h"
#include "session/found/sheet_photos.h"
#include "session/rules/photo_rules.h"

namespace zubrelt {

// What the board is read from, copied on the event loop when the clerk asks
// for it, so that the reading shares nothing the session may change meanwhile.
struct BoardSource {
  // A head the search (or an earlier look) measured already; the others are
  // measured by the reading.
  struct KnownHead {
    bool measured = false;
    std::optional<HeadMeasure> head;
  };
  QImage sheet;
  std::vector<FoundPhoto> photos;  // in reading order
  std::vector<KnownHead> heads;    // one a photo
  QString alphabet;                // of the list's numbers (NumberAlphabet)
  std::optional<LockRatio> ratio;
  int quality = 0;
  PhotoRules rules;
  // The sheet read as a page of the class form (SheetPhotos::Form), whose
  // prints `photos` are: its boxes pair them, so no label is read.
  std::optional<FormScanRead> form;
  // Today's list as the form numbers it (FormStudentsOf), for pairing the
  // page's boxes.
  QList<QByteArray> formNumbers;
};

// What the board is built from: a label read for each photo, or on a page
// of the form its prints paired by their boxes (FormSheetOf); and each
// photo as the board shows it, its head measured and its label's strip cut.
struct BoardRead {
  std::vector<LabelRead> labels;
  std::vector<BoardPhoto> photos;
  std::optional<FormSheet> form;
};

struct BoardReadProgress {
  int done = 0;
  int total = 0;
};

// Reading the board off the event loop: the labels by the label reader, the
// heads the search left unmeasured, each photo's file. One read at a time;
// the clerk may cancel it, and it stops at the next photo.
class BoardReading {
 public:
  BoardReading() = default;
  // Cancels a read under way and waits for it to stop.
  ~BoardReading();
  BoardReading(const BoardReading&) = delete;
  BoardReading& operator=(const BoardReading&) = delete;

  // Starts reading; `finished`, when given, runs on the reading's thread once
  // it is over, cancelled or not. Nothing while a read is under way.
  void Start(BoardSource source, std::function<void()> finished);
  // The same for the photos a search under way will find: the reading waits
  // for them on its own thread, takes them, their heads and the page of the
  // form into `source`, and reads on. A sheet with no photo reads to a board
  // of none; the search's error is the read's.
  void StartWhenFound(std::shared_future<SheetPhotos::Found> searched, BoardSource source,
                      std::function<void()> finished);
  // From Start until Take.
  bool Underway() const noexcept { return job_ != nullptr; }
  // Asks the read under way to stop: it checks before the labels are read,
  // after, and before each photo's head and file.
  void Cancel() noexcept;
  bool Cancelled() const noexcept { return shared_ && shared_->cancelled.load(); }
  // Steps done of all: the labels count one a photo (none on a page of the
  // form), then each head measured and each file made; none of none while
  // the photos are still being looked for.
  BoardReadProgress Progress() const noexcept;
  // Waits for the read to end and gives what it read, nothing when it was
  // cancelled; rethrows the error it met (the reader not loaded).
  std::optional<BoardRead> Take();

  // The reading itself, on the calling thread; nothing once `cancelled` is
  // set. `done` counts the steps.
  static std::optional<BoardRead> Read(const BoardSource& source,
                                       const std::atomic<bool>& cancelled, std::atomic<int>& done);
  // The steps Read takes for `source`.
  static int StepsOf(const BoardSource& source);

 private:
  // Between the read's thread and the event loop.
  struct Shared {
    std::atomic<bool> cancelled = false;
    std::atomic<int> done = 0;
    std::atomic<int> total = 0;
  };
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<BackgroundJob<std::optional<BoardRead>>> job_;
};

}  // namespace zubrelt
