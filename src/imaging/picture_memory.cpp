#include "imaging/picture_memory.h"

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>

namespace zubrelt {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
// Below a few large pages the heap serves as well.
constexpr std::size_t kLargeEnough = 4 * kLargePage;

struct Mapping {
  void* start;
  std::size_t length;
};

void Unmap(void* info) {
  auto* mapping = static_cast<Mapping*>(info);
  munmap(mapping->start, mapping->length);
  delete mapping;
}

}  // namespace

QImage NewRgbPicture(int width, int height) {
  if (width < 1 || height < 1) return QImage();
  // QImage wants every row on a 4-byte boundary.
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  const std::size_t bytes = stride * static_cast<std::size_t>(height);
  if (bytes < kLargeEnough) return QImage(width, height, QImage::Format_RGB888);

  // Mapped a large page more than needed, so a boundary to start at is there.
  const std::size_t length = bytes + kLargePage;
  void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) return QImage(width, height, QImage::Format_RGB888);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t aligned = (address + kLargePage - 1) & ~(kLargePage - 1);
  auto* pixels = reinterpret_cast<uchar*>(aligned);
  madvise(pixels, bytes, MADV_HUGEPAGE);
  return QImage(pixels, width, height, static_cast<qsizetype>(stride), QImage::Format_RGB888, Unmap,
                new Mapping{start, length});
}

}  // namespace zubrelt
