#include "session/board/board_reading.h"

#include <utility>

#include <QRect>
#include <QTransform>

#include "session/form/form_number.h"
#include "session/found/sheet_photos.h"
#include "session/loaders/label_reader_module.h"

namespace zubrelt {
namespace {

// The pixels of `strip` the sheet holds; null when it holds none of them.
QImage SheetPart(const QImage& sheet, const PixelRect& strip) {
  const QRect part = QRect(strip.Left, strip.Top, static_cast<int>(strip.Width()),
                           static_cast<int>(strip.Height()))
                         .intersected(sheet.rect());
  return part.isEmpty() ? QImage() : sheet.copy(part);
}

// What is printed under each print's box of a page of the form, the number
// and the name, upright as the page reads: the clerk checks the pairing
// against it as against a label. One a print, in PrintsOnPage's order.
std::vector<QImage> BoxTextsOf(const QImage& sheet, const FormScanRead& form) {
  std::vector<QImage> texts;
  if (!form.pageCode) return texts;
  const FormPage page = PageLayout(form.pageCode->shape, form.pageCode->boxes);
  for (std::size_t b = 0; b < form.boxes.size() && b < page.boxes.size(); ++b) {
    if (!form.boxes[b].print) continue;
    const FormBox& box = page.boxes[b];
    const QRectF text(box.numberLine.left - 1, box.numberLine.top - 0.5,
                      box.codeCell.left - box.numberLine.left + 1,
                      box.nameLine.Bottom() - box.numberLine.top + 1);
    const QRect part = form.toScan.mapRect(text).toAlignedRect().intersected(sheet.rect());
    texts.push_back(part.isEmpty() ? QImage()
                                   : sheet.copy(part).transformed(
                                         QTransform().rotate(-90.0 * form.quarterTurns)));
  }
  return texts;
}

}  // namespace

BoardReading::~BoardReading() { Cancel(); }

int BoardReading::StepsOf(const BoardSource& source) {
  const int labels = source.form ? 0 : static_cast<int>(source.photos.size());
  int steps = labels + static_cast<int>(source.photos.size());
  for (const BoardSource::KnownHead& head : source.heads) steps += head.measured ? 0 : 1;
  return steps;
}

// The labels in one call: the reader judges each label against every photo
// around it, so the photos cannot be handed to it one by one.
std::optional<BoardRead> BoardReading::Read(const BoardSource& source,
                                            const std::atomic<bool>& cancelled,
                                            std::atomic<int>& done) {
  const std::size_t count = source.photos.size();
  if (cancelled.load()) return std::nullopt;
  BoardRead read;
  if (source.form) {
    // A box whose code is lost on a page of another list is read by the
    // number printed under it; on a page as printed nothing is read.
    FormScanRead page = *source.form;
    ReadPrintedNumbers(source.sheet, page, source.formNumbers, &ReadLabelsWithModule);
    read.form = FormSheetOf(page, source.formNumbers);
  } else {
    read.labels = ReadLabelsWithModule(source.sheet, source.photos, source.alphabet);
    done += static_cast<int>(count);
  }
  std::vector<std::optional<HeadMeasure>> heads(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (cancelled.load()) return std::nullopt;
    const BoardSource::KnownHead known =
        i < source.heads.size() ? source.heads[i] : BoardSource::KnownHead{};
    if (known.measured) {
      heads[i] = known.head;
    } else {
      heads[i] = MeasureHeadOfFound(source.photos[i], source.sheet);
      ++done;
    }
  }
  const std::vector<QImage> boxTexts =
      source.form ? BoxTextsOf(source.sheet, *source.form) : std::vector<QImage>();
  read.photos.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (cancelled.load()) return std::nullopt;
    read.photos.push_back(BoardPhotoOf(source.sheet, source.photos[i], heads[i], source.ratio,
                                       source.quality, source.rules));
    if (i < read.labels.size()) {
      read.photos.back().labelStrip = SheetPart(source.sheet, read.labels[i].strip);
    } else if (i < boxTexts.size()) {
      read.photos.back().labelStrip = boxTexts[i];
    }
    ++done;
  }
  return read;
}

void BoardReading::Start(BoardSource source, std::function<void()> finished) {
  if (job_) return;
  shared_ = std::make_shared<Shared>();
  shared_->total = StepsOf(source);
  job_ = std::make_unique<BackgroundJob<std::optional<BoardRead>>>(
      [source = std::move(source), shared = shared_] {
        return Read(source, shared->cancelled, shared->done);
      },
      std::move(finished));
}

void BoardReading::StartWhenFound(std::shared_future<SheetPhotos::Found> searched,
                                  BoardSource source, std::function<void()> finished) {
  if (job_) return;
  shared_ = std::make_shared<Shared>();
  job_ = std::make_unique<BackgroundJob<std::optional<BoardRead>>>(
      [searched = std::move(searched), source = std::move(source),
       shared = shared_]() mutable -> std::optional<BoardRead> {
        const SheetPhotos::Found& found = searched.get();
        source.photos = found.photos;
        source.form = found.form;
        source.heads.clear();
        for (const SheetPhotos::Head& head : found.heads) {
          source.heads.push_back({head.measured, head.head});
        }
        shared->total = StepsOf(source);
        if (source.photos.empty()) return BoardRead{};
        return Read(source, shared->cancelled, shared->done);
      },
      std::move(finished));
}

void BoardReading::Cancel() noexcept {
  if (shared_) shared_->cancelled.store(true);
}

BoardReadProgress BoardReading::Progress() const noexcept {
  if (!shared_) return {};
  return {shared_->done.load(), shared_->total.load()};
}

std::optional<BoardRead> BoardReading::Take() {
  if (!job_) return std::nullopt;
  // The job goes whatever it gives: a failed read is told once, and the
  // next press reads again.
  const std::unique_ptr<BackgroundJob<std::optional<BoardRead>>> job = std::move(job_);
  const std::shared_ptr<Shared> shared = std::move(shared_);
  std::optional<BoardRead> read;
  try {
    read = job->Take();
  } catch (...) {
    // A read the clerk cancelled has nobody left to tell.
    if (!shared->cancelled.load()) throw;
  }
  // Also a read cancelled after its last photo: the clerk asked for nothing.
  if (shared->cancelled.load()) return std::nullopt;
  return read;
}

}  // namespace zubrelt
