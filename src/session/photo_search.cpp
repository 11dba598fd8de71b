/*
 * Runs the photo finder on a thread that starts in the constructor; its photos or its exception
 * are kept until Take() joins and hands them over.
 */
#include "session/photo_search.h"

#include <utility>

#include "session/photo_finder_module.h"

namespace zubrelt {

PhotoSearch::PhotoSearch(QImage sheet, std::function<void()> finished) {
  thread_ = std::thread([this, sheet = std::move(sheet), finished = std::move(finished)] {
    try {
      found_ = FindPhotosWithModule(sheet);
    } catch (...) {
      error_ = std::current_exception();
    }
    // Set after the result or error is stored, so Failed() can read the error without joining.
    finished_.store(true, std::memory_order_release);
    if (finished) finished();
  });
}

PhotoSearch::~PhotoSearch() { Wait(); }

void PhotoSearch::Wait() {
  if (thread_.joinable()) thread_.join();
}

std::vector<FoundPhoto> PhotoSearch::Take() {
  Wait();
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  return std::move(found_);
}

}  // namespace zubrelt
