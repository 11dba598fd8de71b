#include "session/found/sheet_photos.h"

#include <cstdint>
#include <utility>

#include "session/found/placed_cut.h"
#include "session/found/upright_print.h"
#include "session/loaders/photo_finder_module.h"

namespace zubrelt {

namespace {

std::optional<HeadMeasure> MeasureHead(const FoundPhoto& photo, const QImage& sheet) {
  return MeasureHeadOfPrint(photo, sheet, MeasureHeadWithModule);
}

}  // namespace

std::function<SheetPhotos::Found()> SheetPhotos::SearchOf(const QImage& sheet) {
  // The sheet is shared, not copied, and never written while the search reads it.
  return [sheet] {
    // A page of the form says where its prints are; any other sheet, or
    // every sheet when the form module is missing, is searched as ever.
    Found found;
    found.form = ReadFormPageIfAny(sheet);
    found.photos = found.form ? PrintsOnPage(*found.form) : FindPhotosWithModule(sheet);
    found.heads.resize(found.photos.size());
    try {
      for (std::size_t i = 0; i < found.photos.size(); ++i) {
        if (found.form) {
          // A print in a box may be glued any way up: its face tells.
          UprightPrint upright = UprightByFace(found.photos[i], [&sheet](const FoundPhoto& print) {
            return MeasureHead(print, sheet);
          });
          found.photos[i] = upright.print;
          found.heads[i] = Head{true, std::move(upright.head)};
          continue;
        }
        found.heads[i] = Head{true, MeasureHead(found.photos[i], sheet)};
      }
    } catch (const std::exception&) {
      // The photos stand without their heads; each is cut as one without
      // a face, and the readout tells why when the clerk looks.
    }
    return found;
  };
}

void SheetPhotos::Keep(Found found) {
  Set(std::move(found.photos));
  heads_ = std::move(found.heads);
  form_ = std::move(found.form);
}

void SheetPhotos::Forget() {
  search_.reset();
  searched_ = {};
  found_.reset();
  heads_.clear();
  form_.reset();
  taken_.reset();
}

void SheetPhotos::SearchLater(const QImage& sheet, std::function<void()> finished) {
  if (search_ || found_ || sheet.isNull()) return;
  // What the search finds is also told to whoever waits for it elsewhere,
  // before its `finished` runs.
  auto told = std::make_shared<std::promise<Found>>();
  searched_ = told->get_future().share();
  search_ = std::make_unique<Search>(
      [search = SearchOf(sheet), told] {
        try {
          Found found = search();
          told->set_value(found);
          return found;
        } catch (...) {
          told->set_exception(std::current_exception());
          throw;
        }
      },
      std::move(finished));
}

void SheetPhotos::DropFailedSearch() {
  if (search_ && search_->Failed()) search_.reset();
}

void SheetPhotos::Collect() {
  if (found_ || !search_ || !search_->Finished() || search_->Failed()) return;
  Keep(search_->Take());
  search_.reset();
}

void SheetPhotos::FinishSearch() {
  if (search_) search_->Wait();
}

void SheetPhotos::Set(std::vector<FoundPhoto> photos) {
  found_ = std::move(photos);
  heads_.assign(found_->size(), Head{});
  form_.reset();
  taken_.reset();
}

std::optional<HeadMeasure> MeasureHeadOfFound(const FoundPhoto& photo, const QImage& sheet) {
  try {
    return MeasureHead(photo, sheet);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

const std::optional<HeadMeasure>& SheetPhotos::HeadOf(std::size_t index, const QImage& sheet) {
  Head& head = heads_.at(index);
  if (!head.measured) {
    head.measured = true;
    head.head = MeasureHeadOfFound(found_->at(index), sheet);
  }
  return head.head;
}

const std::vector<FoundPhoto>& SheetPhotos::All(const QImage& sheet) {
  if (!found_) {
    std::unique_ptr<Search> search = std::move(search_);
    if (!search) search = std::make_unique<Search>(SearchOf(sheet));
    Keep(search->Take());
  }
  return *found_;
}

std::optional<std::size_t> SheetPhotos::Step(const QImage& sheet, int step) {
  All(sheet);
  const auto count = static_cast<std::int64_t>(found_->size());
  if (count == 0) return std::nullopt;
  const std::int64_t from = taken_ ? static_cast<std::int64_t>(*taken_) : (step > 0 ? -1 : count);
  taken_ = static_cast<std::size_t>(((from + step) % count + count) % count);
  return taken_;
}

}  // namespace zubrelt
