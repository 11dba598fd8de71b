#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QImage>

#include "imaging/contracts/head_measure.h"
#include "imaging/found_photo.h"
#include "platform/background_job.h"
#include "session/form/form_reading.h"

namespace zubrelt {

// The head in a found photo, measured in its PrintFrame, on any thread; nothing
// when the head finder cannot be loaded or fails.
std::optional<HeadMeasure> MeasureHeadOfFound(const FoundPhoto& photo, const QImage& sheet);

// The photos printed on the sheet: the search for them, which runs off the
// event loop once the window is up; the list it gives, in reading order; and
// the one the clerk took last. Only ever reads the sheet. A page of the
// class form gives the prints in its boxes instead, in the boxes' order, and
// is kept as read, for the board to pair by its boxes.
class SheetPhotos {
 public:
  struct Head {
    bool measured = false;
    std::optional<HeadMeasure> head;
  };
  // What a search finds: the photos, a head for each, and the page of the
  // form when the sheet is one.
  struct Found {
    std::vector<FoundPhoto> photos;
    std::vector<Head> heads;
    std::optional<FormScanRead> form;
  };

  // Another sheet: photos found on the last one are not on it.
  void Forget();

  // Starts the search, once a sheet; nothing when one ran or is running.
  // `finished` is called on the search's thread when the photos are there.
  void SearchLater(const QImage& sheet, std::function<void()> finished);
  // Takes what the search found, once it has finished; never waits, and a
  // search that failed is left for Step to tell.
  void Collect();
  // Waits for a search under way, so that its `finished` has run.
  void FinishSearch();
  // Whether a search is under way, or has ended and is not collected yet,
  // without having failed.
  bool Searching() const { return search_ && !search_->Failed(); }
  // What the search under way (Searching) will find, for another thread to
  // wait for without holding up the event loop; the search's error, when it
  // fails. The list here still takes it as ever.
  std::shared_future<Found> Searched() const { return searched_; }
  // A search that failed, told by whoever waited for it through Searched,
  // is dropped: the next step searches again.
  void DropFailedSearch();
  // The photos as known from elsewhere; no page of the form.
  void Set(std::vector<FoundPhoto> photos);

  // The next photo in reading order (step 1) or the previous one (step -1),
  // round from the last to the first and back; the first step of either
  // direction starts at its end. Waits for the search, or searches now when
  // none ran; a failed search throws its error and is dropped, so the next
  // step tries again. Nothing when the sheet holds no photo.
  std::optional<std::size_t> Step(const QImage& sheet, int step);
  // Every photo, once the search is done: waits for it, or searches now,
  // as Step does.
  const std::vector<FoundPhoto>& All(const QImage& sheet);

  const std::optional<std::vector<FoundPhoto>>& List() const { return found_; }
  // The sheet read as a page of the class form, once the search is done and
  // found it one (ReadFormPageIfAny); List() then holds its prints
  // (PrintsOnPage). Nothing for any other sheet.
  const std::optional<FormScanRead>& Form() const { return form_; }
  // A page of the form whose page code could not be read: its boxes cannot
  // be laid out, so it holds no photo the tool can take.
  bool FormWithoutBoxes() const { return form_ && !form_->pageCode; }
  // The head in photo `index` of List(), measured in its PrintFrame: by the
  // search, after it found the photos, or now for photos set from elsewhere.
  // Nothing when the head finder cannot be loaded: the cut is then the one
  // a photo without a face gets.
  const std::optional<HeadMeasure>& HeadOf(std::size_t index, const QImage& sheet);
  // Whether HeadOf(index) has its head already, and would not measure now.
  bool HeadMeasured(std::size_t index) const { return heads_.at(index).measured; }
  // A head measured elsewhere as HeadOf measures it (MeasureHeadOfFound),
  // kept for HeadOf.
  void KeepHead(std::size_t index, std::optional<HeadMeasure> head) {
    heads_.at(index) = Head{true, std::move(head)};
  }
  // The photo last taken, an index into List().
  const std::optional<std::size_t>& Taken() const { return taken_; }
  // Whether the window outlines the photos: once the clerk has taken one (or
  // tried to). Until then the sheet looks as it always has.
  bool Shown() const { return shown_; }
  void Reveal() { shown_ = true; }

 private:
  using Search = BackgroundJob<Found>;
  static std::function<Found()> SearchOf(const QImage& sheet);
  void Keep(Found found);

  std::unique_ptr<Search> search_;
  std::shared_future<Found> searched_;
  std::optional<std::vector<FoundPhoto>> found_;
  std::vector<Head> heads_;
  std::optional<FormScanRead> form_;
  std::optional<std::size_t> taken_;
  bool shown_ = false;
};

}  // namespace zubrelt
