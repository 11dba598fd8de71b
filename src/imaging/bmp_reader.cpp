#include "imaging/bmp_reader.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/bmp_format.h"
#include "imaging/bmp_headers.h"
#include "imaging/bmp_rows.h"
#include "imaging/bmp_source.h"
#include "imaging/picture_memory.h"
#include "platform/files.h"

namespace zubrelt {
namespace {

using bmp::CannotOpen;
using bmp::FileSource;
using bmp::MemorySource;
using bmp::PixelPlan;
using bmp::Source;

// The picture the plan's pixels go into, not yet written.
QImage NewPictureFor(const PixelPlan& plan) {
  if (plan.Empty()) return QImage();
  QImage image = NewPicture(plan.width, plan.rows,
                            plan.grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  if (image.isNull()) throw std::bad_alloc();
  // Kept on the picture for whoever needs the scan's size on paper (the
  // photo finder); Qt keeps its own default when a value is 0.
  image.setDotsPerMeterX(plan.header.perMetreX);
  image.setDotsPerMeterY(plan.header.perMetreY);
  return image;
}

}  // namespace

struct BmpFile::State {
  std::unique_ptr<Source> source;
  // A file that is not a regular one (a pipe), read whole, as it comes.
  QByteArray whole;
  PixelPlan plan;
  QImage picture;
  uchar* bits = nullptr;
  bool decoded = false;
  // A packed row converted whole, for ReadRow's span of it.
  std::vector<uchar> row;
};

BmpFile::BmpFile(std::unique_ptr<State> state) : state_(std::move(state)) {
  State& st = *state_;
  st.plan = bmp::ReadPlan(*st.source);
  st.picture = NewPictureFor(st.plan);
  // Taken while the picture is nobody else's, so no copy is ever written.
  if (!st.picture.isNull()) st.bits = st.picture.bits();
}

BmpFile::~BmpFile() = default;
BmpFile::BmpFile(BmpFile&&) noexcept = default;

BmpFile BmpFile::Open(const std::string& fsPath, const QString& displayName) {
  auto state = std::make_unique<State>();
  auto file = std::make_unique<FileSource>(fsPath, displayName);
  if (!file->Opened()) throw CannotOpen(displayName);
  if (file->Regular()) {
    state->source = std::move(file);
  } else {
    if (!ReadWholeFile(fsPath, state->whole)) throw CannotOpen(displayName);
    state->source = std::make_unique<MemorySource>(state->whole);
  }
  return BmpFile(std::move(state));
}

BmpFile BmpFile::FromBytes(const QByteArray& bytes) {
  auto state = std::make_unique<State>();
  state->whole = bytes;
  state->source = std::make_unique<MemorySource>(state->whole);
  return BmpFile(std::move(state));
}

const QImage& BmpFile::Picture() const { return state_->picture; }

bool BmpFile::ReadsRows() const { return !state_->picture.isNull() && !state_->plan.header.Rle(); }

void BmpFile::ReadRow(int y, uchar* out) { ReadRow(y, 0, state_->plan.width, out); }

void BmpFile::ReadRow(int y, int first, int count, uchar* out) {
  State& st = *state_;
  const PixelPlan& plan = st.plan;
  const std::int64_t fileRow = plan.bottomUp ? plan.rows - 1 - y : y;
  const std::int64_t rowStart = plan.pixelStart + fileRow * plan.stride;
  const unsigned bpp = plan.header.bpp;
  const int outBytes = plan.grey ? 1 : 3;
  if (bpp >= 8) {
    // Whole bytes a pixel: the span alone, converted as a row that narrow.
    PixelPlan span = plan;
    span.width = count;
    const std::int64_t pixelBytes = bpp / 8;
    const uchar* src = st.source->Read(rowStart + first * pixelBytes, count * pixelBytes);
    bmp::ConvertRow(span, src, out);
    return;
  }
  // Pixels packed into bytes: the whole row, then the span of it.
  st.row.resize(static_cast<std::size_t>(plan.width) * outBytes);
  const uchar* src = st.source->Read(rowStart, plan.rowBytes);
  bmp::ConvertRow(plan, src, st.row.data());
  std::memcpy(out, st.row.data() + static_cast<std::size_t>(first) * outBytes,
              static_cast<std::size_t>(count) * outBytes);
}

void BmpFile::DecodeAll() {
  State& st = *state_;
  if (st.decoded) return;
  st.decoded = true;
  try {
    bmp::DecodePixels(st.plan, *st.source, st.bits, st.picture.bytesPerLine());
  } catch (...) {
    // Whatever the memory held before must never be shown as the sheet.
    if (st.bits != nullptr) {
      std::memset(st.bits, 0xff, static_cast<std::size_t>(st.picture.sizeInBytes()));
    }
    throw;
  }
}

QImage DecodeBmp(const QByteArray& bytes) {
  BmpFile file = BmpFile::FromBytes(bytes);
  file.DecodeAll();
  return file.Picture();
}

QImage LoadBmpFile(const std::string& fsPath, const QString& displayName) {
  BmpFile file = BmpFile::Open(fsPath, displayName);
  file.DecodeAll();
  return file.Picture();
}

}  // namespace zubrelt
