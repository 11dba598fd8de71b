#pragma once

#include <exception>
#include <optional>
#include <thread>

#include <QByteArray>
#include <QImage>

#include "session/source_picture.h"

namespace zubrelt {

// Reading and decoding the sheet is most of a start-up's own work and needs
// nothing of the window, so the program starts it first, on a thread of its
// own, while the toolkit connects to the display and loads its fonts.
class SheetPrefetch {
 public:
  // Works out, as start-up will, which picture is the source, and begins
  // loading it; nothing when there is nothing to load.
  explicit SheetPrefetch(const QByteArray& programDir);
  ~SheetPrefetch();
  SheetPrefetch(const SheetPrefetch&) = delete;
  SheetPrefetch& operator=(const SheetPrefetch&) = delete;

  // The picture, when the prefetch loaded what `choice` names; rethrows the
  // error its loading met. nullopt when it loaded something else or nothing.
  std::optional<QImage> Take(const SourceChoice& choice);

 private:
  SourceChoice choice_;
  std::thread thread_;
  QImage picture_;
  std::exception_ptr error_;
  bool started_ = false;
  bool taken_ = false;
};

}  // namespace zubrelt
