/*
 * Holds the photos found on a sheet and the index of the one last taken. A search may be started
 * ahead; the first need for the list takes its result or, without one, searches then. Once found,
 * the list answers for whatever sheet is passed, so a new sheet needs Forget first.
 */
#include "session/sheet_photos.h"

#include <cstdint>
#include <utility>

#include "session/photo_finder_module.h"

namespace zubrelt {

namespace {

std::function<std::vector<FoundPhoto>()> SearchOf(const QImage& sheet) {
  // The sheet is shared, not copied, and never written while the search reads it.
  return [sheet] { return FindPhotosWithModule(sheet); };
}

}  // namespace

void SheetPhotos::Forget() {
  search_.reset();
  found_.reset();
  taken_.reset();
}

void SheetPhotos::SearchLater(const QImage& sheet, std::function<void()> finished) {
  if (search_ || found_ || sheet.isNull()) return;
  search_ = std::make_unique<Search>(SearchOf(sheet), std::move(finished));
}

void SheetPhotos::Collect() {
  if (found_ || !search_ || !search_->Finished() || search_->Failed()) return;
  Set(search_->Take());
  search_.reset();
}

void SheetPhotos::FinishSearch() {
  if (search_) search_->Wait();
}

void SheetPhotos::Set(std::vector<FoundPhoto> photos) {
  found_ = std::move(photos);
  taken_.reset();
}

const std::vector<FoundPhoto>& SheetPhotos::All(const QImage& sheet) {
  if (!found_) {
    // Moved out before Take, so a search that throws is gone and the next call starts afresh.
    std::unique_ptr<Search> search = std::move(search_);
    if (!search) search = std::make_unique<Search>(SearchOf(sheet));
    Set(search->Take());
  }
  return *found_;
}

std::optional<std::size_t> SheetPhotos::Step(const QImage& sheet, int step) {
  All(sheet);
  const auto count = static_cast<std::int64_t>(found_->size());
  if (count == 0) return std::nullopt;
  const std::int64_t from = taken_ ? static_cast<std::int64_t>(*taken_) : (step > 0 ? -1 : count);
  // The second % lifts a negative remainder: of 3 photos, from 0 by -1 gives 2.
  taken_ = static_cast<std::size_t>(((from + step) % count + count) % count);
  return taken_;
}

}  // namespace zubrelt
