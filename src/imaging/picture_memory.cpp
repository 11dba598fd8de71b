#include "imaging/picture_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

namespace zubrelt {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
// Below a few large pages the heap serves as well.
constexpr std::size_t kLargeEnough = 4 * kLargePage;

void Free(void* block) { std::free(block); }

}  // namespace

QImage NewPicture(int width, int height, QImage::Format format) {
  if (width < 1 || height < 1) return QImage();
  const std::size_t pixelBytes = format == QImage::Format_Grayscale8 ? 1 : 3;
  // QImage wants every row on a 4-byte boundary.
  const std::size_t stride = (static_cast<std::size_t>(width) * pixelBytes + 3) & ~std::size_t{3};
  const std::size_t bytes = stride * static_cast<std::size_t>(height);
  if (bytes < kLargeEnough) return QImage(width, height, format);

  // A large page more than needed, so a boundary to start at is there. From
  // malloc, not a mapping of our own: a block this large is mapped afresh the
  // first time, and glibc keeps the next one of its size in the heap, so a
  // process that decodes sheet after sheet reuses memory already faulted in.
  void* start = std::malloc(bytes + kLargePage);
  if (start == nullptr) return QImage(width, height, format);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t aligned = (address + kLargePage - 1) & ~(kLargePage - 1);
  auto* pixels = reinterpret_cast<uchar*>(aligned);
  madvise(pixels, bytes & ~(kLargePage - 1), MADV_HUGEPAGE);
  return QImage(pixels, width, height, static_cast<qsizetype>(stride), format, Free, start);
}

}  // namespace zubrelt
