#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include <QImage>

#include "imaging/found_photo.h"

namespace zubrelt {

// The photo finder run on a thread of its own, so that neither the first
// frame nor the clerk's work waits for it.
class PhotoSearch {
 public:
  // Starts finding the photos on the sheet (shared, only read). `finished`,
  // when given, is called on the search's thread once the photos are there.
  PhotoSearch(QImage sheet, std::function<void()> finished);
  // Waits for the search: it cannot be stopped half way.
  ~PhotoSearch();
  PhotoSearch(const PhotoSearch&) = delete;
  PhotoSearch& operator=(const PhotoSearch&) = delete;

  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  bool Failed() const { return Finished() && error_ != nullptr; }
  // Waits until the search and its `finished` are over.
  void Wait();
  // Waits for the search and gives what it found, once; rethrows the error
  // it met.
  std::vector<FoundPhoto> Take();

 private:
  std::vector<FoundPhoto> found_;
  std::exception_ptr error_;
  std::atomic<bool> finished_ = false;
  std::thread thread_;
};

}  // namespace zubrelt
