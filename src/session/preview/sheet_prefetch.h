#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>

#include "imaging/bmp_reader.h"
#include "platform/background_job.h"
#include "session/preview/prepared_preview.h"
#include "session/preview/source_picture.h"

namespace zubrelt {

// What a start-up can do before the window exists.
struct Prefetched {
  // Its pixels all written, unless `undecoded` is there.
  QImage sheet;
  // The sheet's file, when the first frame needs only what was read of it
  // row by row (the fit view and the start-up preview): its DecodeAll
  // writes the sheet's pixels, which nothing may read before.
  std::unique_ptr<BmpFile> undecoded;
  std::optional<PreparedPreview> preview;
  // The sheet's fit view, when start-up will show it fitted; else null.
  QImage fitted;
};

// Reading and decoding the sheet, and making the first preview from it, are
// most of a start-up's own work and need nothing of the window; so the
// program starts them first, off the main thread, while the toolkit
// connects to the display. A start in fit view on a bitmap whose saved cut
// lies upright on it needs only a few of its rows for the first frame: those
// are read from the file, and the sheet's memory, most of what a start-up
// touches, is written after the first frame (Prefetched::undecoded).
class SheetPrefetch {
 public:
  // Works out, as start-up will, which picture is the source, and begins
  // loading it; nothing when there is nothing to load.
  explicit SheetPrefetch(const QByteArray& programDir);

  // The picture, when the prefetch loaded what `choice` names; rethrows the
  // error its loading met. nullopt when it loaded something else or nothing.
  std::optional<Prefetched> Take(const SourceChoice& choice);

 private:
  bool ShownFitted(QSize sheet) const;
  bool FirstFrameNeedsOnlyRows(const BmpFile& bitmap) const;
  // The fit view and the start-up preview from the bitmap's rows, its
  // picture left to decode; nullopt when a row could not be had.
  std::optional<Prefetched> ReadForFirstFrame(BmpFile& bitmap) const;

  StartupSettings settings_;
  SourceChoice choice_;
  bool taken_ = false;
  // Last: the job reads the two above.
  std::unique_ptr<BackgroundJob<Prefetched>> job_;
};

}  // namespace zubrelt
