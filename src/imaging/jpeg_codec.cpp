#include "imaging/jpeg_codec.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <QList>
#include <QRect>
#include <QString>

#include <jerror.h>
#include <jpeglib.h>

#include "imaging/fit.h"
#include "imaging/picture_memory.h"
#include "platform/error.h"

// Every libjpeg call sits in one C-style function per job, in the shape the
// library's authors describe: the error manager long-jumps back to the
// function's setjmp, which destroys the codec object and returns the message
// code. No object with a destructor is alive between setjmp and the last
// libjpeg call (buffers come from malloc), and the error type is thrown only
// after the function has returned, so no C++ frame is ever jumped over.

namespace zubrelt {

namespace {

// Rows handed to libjpeg per call: one iMCU row of a 2x2-sampled picture.
constexpr int kRowsPerCall = 16;

// A header may claim any size up to 65535 on a side in a few bytes; refuse
// what no photo needs before libjpeg allocates for it.
constexpr std::int64_t kMaxSide = JPEG_MAX_DIMENSION;

// A progressive file may repeat scans without end, each one costing a pass
// over the whole coefficient buffer (libjpeg only warns about a bogus
// progression). Real files have about ten scans; past this count the file is
// refused with JERR_BAD_PROGRESSION, the nearest of libjpeg's own messages.
constexpr int kMaxScans = 1000;

// A progressive file keeps every coefficient of the image in memory, about
// 2 bytes per sample, zeroed up front: a header of a few bytes within the
// pixel limit can still ask for gigabytes. libjpeg's own working memory is
// held to this; past it the library refuses (it has no backing store) with
// JERR_NO_BACKING_STORE. Sequential files need only a few rows, and a 60
// megapixel progressive photo still fits.
constexpr long kMaxLibraryMemory = 512L * 1024 * 1024;

std::atomic<int> decodeCount{0};

struct ErrorManager {
  jpeg_error_mgr pub;  // first, so the library's pointer is ours too
  std::jmp_buf jump;
};

void ReturnToCaller(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

// Warnings (damaged or cut-off data) and trace messages are not shown.
void DropMessage(j_common_ptr, int) {}

void InstallErrorManager(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ReturnToCaller;
  err.pub.emit_message = DropMessage;
}

void Fail(j_common_ptr cinfo, int code) {
  cinfo->err->msg_code = code;
  (*cinfo->err->error_exit)(cinfo);
}

// A growable malloc'd output buffer. jpeg_mem_dest cannot be used: once it
// has grown its buffer, only its private state knows the live allocation,
// so a failure after that point could not free it.
struct MemoryDestination {
  jpeg_destination_mgr pub;  // first, as above
  JOCTET* buffer;
  std::size_t capacity;
  std::size_t length;
};

constexpr std::size_t kInitialOutput = 64 * 1024;

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  if (dest->buffer == nullptr) {
    dest->buffer = static_cast<JOCTET*>(std::malloc(kInitialOutput));
    if (dest->buffer == nullptr) Fail(reinterpret_cast<j_common_ptr>(cinfo), JERR_OUT_OF_MEMORY);
    dest->capacity = kInitialOutput;
  }
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = dest->capacity;
}

// Called when the whole buffer is full, whatever next_output_byte says.
boolean GrowDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  const std::size_t grown = dest->capacity * 2;
  auto* bigger = static_cast<JOCTET*>(std::realloc(dest->buffer, grown));
  if (bigger == nullptr) Fail(reinterpret_cast<j_common_ptr>(cinfo), JERR_OUT_OF_MEMORY);
  dest->buffer = bigger;
  dest->pub.next_output_byte = bigger + dest->capacity;
  dest->pub.free_in_buffer = grown - dest->capacity;
  dest->capacity = grown;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  dest->length = dest->capacity - dest->pub.free_in_buffer;
}

// What a compression hands back; filled in by the caller's frame so that
// nothing the jump branch reads is a local of the function holding setjmp.
struct EncodeResult {
  MemoryDestination dest;
  int code;
  // The rows could not be had (their feed says why); nothing was written.
  bool starved;
};

// Where a compression takes its RGB rows: `fill` points rows[0..count) at
// the input rows from `first` on, or says false when they cannot be had.
// A plain struct, so that no object with a destructor need live in the
// compressing function.
struct RowFeed {
  JDIMENSION width;
  JDIMENSION height;
  bool (*fill)(void* context, JDIMENSION first, JDIMENSION count, JSAMPROW* rows);
  void* context;
};

// One grey row as red, green and blue, each the grey.
void WidenGreyRow(const uchar* grey, JSAMPROW rgb, int width) {
  for (int x = 0; x < width; ++x, rgb += 3) {
    rgb[0] = grey[x];
    rgb[1] = grey[x];
    rgb[2] = grey[x];
  }
}

// A picture's rows where they lie: RGB888 in place, or Grayscale8 widened
// into `widened` (kRowsPerCall rows of the picture's width in RGB).
struct PictureRows {
  const QImage* picture;
  JSAMPLE* widened;

  static bool Fill(void* context, JDIMENSION first, JDIMENSION count, JSAMPROW* rows) {
    const auto& self = *static_cast<const PictureRows*>(context);
    const int width = self.picture->width();
    for (JDIMENSION i = 0; i < count; ++i) {
      const uchar* row = self.picture->constScanLine(static_cast<int>(first + i));
      if (self.widened != nullptr) {
        rows[i] = self.widened + i * 3 * static_cast<std::size_t>(width);
        WidenGreyRow(row, rows[i], width);
      } else {
        // libjpeg only reads input rows; its prototype just lacks the const.
        rows[i] = const_cast<JSAMPROW>(row);
      }
    }
    return true;
  }
};

// Rows made by a caller's function as the encoder takes them, into
// `scratch`; what the function throws is kept for after the compression.
struct MadeRows {
  const std::function<void(int, uchar*)>* rowAt;
  JSAMPLE* scratch;
  std::exception_ptr error;
  std::size_t width;

  static bool Fill(void* context, JDIMENSION first, JDIMENSION count, JSAMPROW* rows) {
    auto& self = *static_cast<MadeRows*>(context);
    try {
      for (JDIMENSION i = 0; i < count; ++i) {
        rows[i] = self.scratch + i * 3 * static_cast<std::size_t>(self.width);
        (*self.rowAt)(static_cast<int>(first + i), rows[i]);
      }
    } catch (...) {
      self.error = std::current_exception();
      return false;
    }
    return true;
  }
};

bool CompressRgb(const RowFeed& feed, int quality, std::uint16_t dotsPerInch,
                 EncodeResult* result) {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  InstallErrorManager(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    result->code = err.pub.msg_code;
    jpeg_destroy_compress(&cinfo);
    std::free(result->dest.buffer);
    result->dest.buffer = nullptr;
    return false;
  }
  jpeg_create_compress(&cinfo);

  result->dest.pub.init_destination = InitDestination;
  result->dest.pub.empty_output_buffer = GrowDestination;
  result->dest.pub.term_destination = TermDestination;
  cinfo.dest = &result->dest.pub;

  cinfo.image_width = feed.width;
  cinfo.image_height = feed.height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  if (dotsPerInch != 0) {
    cinfo.density_unit = 1;  // dots per inch
    cinfo.X_density = dotsPerInch;
    cinfo.Y_density = dotsPerInch;
  }
  cinfo.dct_method = JDCT_FLOAT;
  jpeg_set_quality(&cinfo, quality, TRUE);

  jpeg_start_compress(&cinfo, TRUE);
  JSAMPROW rows[kRowsPerCall];
  while (cinfo.next_scanline < cinfo.image_height) {
    const JDIMENSION count =
        std::min<JDIMENSION>(kRowsPerCall, cinfo.image_height - cinfo.next_scanline);
    if (!feed.fill(feed.context, cinfo.next_scanline, count, rows)) {
      result->starved = true;
      jpeg_destroy_compress(&cinfo);
      std::free(result->dest.buffer);
      result->dest.buffer = nullptr;
      return false;
    }
    jpeg_write_scanlines(&cinfo, rows, count);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

bool ReadHeaderOnly(const QByteArray& data, JpegHeader* header, int* code) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  InstallErrorManager(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    *code = err.pub.msg_code;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  // An empty buffer is refused here with JERR_INPUT_EMPTY.
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
               static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  header->width = static_cast<int>(cinfo.image_width);
  header->height = static_cast<int>(cinfo.image_height);
  header->components = cinfo.num_components;
  header->progressive = cinfo.progressive_mode != FALSE;
  jpeg_destroy_decompress(&cinfo);
  return true;
}

void RefuseEndlessScans(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
    Fail(cinfo, JERR_BAD_PROGRESSION);
  }
}

// Decoded pixels in a malloc'd buffer (rows 4-byte aligned, as QImage wants),
// filled in by the caller's frame for the same reason as EncodeResult.
struct DecodeResult {
  unsigned char* pixels;
  std::int64_t stride;
  int width;
  int height;
  bool indexed;
  int paletteSize;
  unsigned char palette[256];
  int code;
};

// Four-channel files: libjpeg hands CMYK (from CMYK or YCCK files) as stored.
// Files of that kind come from Adobe software, which stores the inks
// inverted (255 = no ink), so red is C * K / 255 without further inversion.
void CmykToRgb(const JSAMPLE* cmyk, unsigned char* rgb, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; ++x) {
    const unsigned k = cmyk[4 * x + 3];
    rgb[3 * x + 0] = static_cast<unsigned char>((cmyk[4 * x + 0] * k + 127) / 255);
    rgb[3 * x + 1] = static_cast<unsigned char>((cmyk[4 * x + 1] * k + 127) / 255);
    rgb[3 * x + 2] = static_cast<unsigned char>((cmyk[4 * x + 2] * k + 127) / 255);
  }
}

// The decoder's output: full size, float DCT, smoothed; grey quantised to
// 236 colours, CMYK kept for CmykToRgb, everything else RGB. True for CMYK.
// Plain C only: it runs inside DecompressAll's setjmp scope.
bool SetOutputFormat(j_decompress_ptr cinfo) {
  cinfo->scale_num = 1;
  cinfo->scale_denom = 1;
  cinfo->dct_method = JDCT_FLOAT;
  cinfo->do_block_smoothing = TRUE;
  cinfo->buffered_image = FALSE;
  const bool cmyk = cinfo->num_components == 4;
  if (cinfo->num_components == 1) {
    cinfo->out_color_space = JCS_GRAYSCALE;
    cinfo->quantize_colors = TRUE;
    cinfo->desired_number_of_colors = 236;
  } else if (cmyk) {
    cinfo->out_color_space = JCS_CMYK;
  } else {
    // Any other channel count has no conversion to RGB; libjpeg refuses it.
    cinfo->out_color_space = JCS_RGB;
  }
  return cmyk;
}

// Every scanline into result->pixels, a few rows a call; CMYK through a row
// buffer of the library's pool. Plain C only, as above.
void ReadAllRows(j_decompress_ptr cinfo, DecodeResult* result, bool cmyk) {
  JSAMPARRAY cmykRows = nullptr;
  if (cmyk) {
    cmykRows = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                           cinfo->output_width * 4, kRowsPerCall);
  }
  JSAMPROW rows[kRowsPerCall];
  while (cinfo->output_scanline < cinfo->output_height) {
    const JDIMENSION first = cinfo->output_scanline;
    const JDIMENSION wanted =
        std::min<JDIMENSION>(kRowsPerCall, cinfo->output_height - cinfo->output_scanline);
    for (JDIMENSION i = 0; i < wanted; ++i) {
      rows[i] = cmyk ? cmykRows[i] : result->pixels + (first + i) * result->stride;
    }
    const JDIMENSION got = jpeg_read_scanlines(cinfo, rows, wanted);
    if (cmyk) {
      for (JDIMENSION i = 0; i < got; ++i) {
        CmykToRgb(cmykRows[i], result->pixels + (first + i) * result->stride, cinfo->output_width);
      }
    }
  }
}

// The library set up to read `data` and its header read and checked. Called
// after the caller's setjmp: the library's errors jump to the caller's frame.
void ReadCheckedHeader(jpeg_decompress_struct* cinfo, jpeg_progress_mgr* progress,
                       const QByteArray& data) {
  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use = kMaxLibraryMemory;
  jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
               static_cast<unsigned long>(data.size()));
  progress->progress_monitor = RefuseEndlessScans;
  cinfo->progress = progress;
  jpeg_read_header(cinfo, TRUE);
  const std::int64_t width = cinfo->image_width;
  const std::int64_t height = cinfo->image_height;
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPicturePixels) {
    Fail(reinterpret_cast<j_common_ptr>(cinfo), JERR_IMAGE_TOO_BIG);
  }
}

bool DecompressAll(const QByteArray& data, DecodeResult* result) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_progress_mgr progress{};
  InstallErrorManager(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    result->code = err.pub.msg_code;
    jpeg_destroy_decompress(&cinfo);
    std::free(result->pixels);
    result->pixels = nullptr;
    return false;
  }
  ReadCheckedHeader(&cinfo, &progress, data);

  const bool cmyk = SetOutputFormat(&cinfo);

  jpeg_start_decompress(&cinfo);

  const std::int64_t outWidth = cinfo.output_width;
  const std::int64_t outHeight = cinfo.output_height;
  result->indexed = cinfo.quantize_colors != FALSE;
  result->stride = ((outWidth * (result->indexed ? 1 : 3)) + 3) & ~std::int64_t{3};
  result->width = static_cast<int>(outWidth);
  result->height = static_cast<int>(outHeight);
  result->pixels = static_cast<unsigned char*>(
      std::malloc(static_cast<std::size_t>(std::max<std::int64_t>(result->stride * outHeight, 1))));
  if (result->pixels == nullptr) Fail(reinterpret_cast<j_common_ptr>(&cinfo), JERR_OUT_OF_MEMORY);
  if (result->indexed) {
    result->paletteSize = std::min(cinfo.actual_number_of_colors, 256);
    for (int i = 0; i < result->paletteSize; ++i) result->palette[i] = cinfo.colormap[0][i];
  }

  ReadAllRows(&cinfo, result, cmyk);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// A photo box's ARGB32 pixels, drawn into from each decoded row as it comes.
struct BoxTarget {
  uchar* bits;
  std::int64_t stride;
  int width;
  int height;
};

struct BoxResult {
  int code;
  // False for a file of other than three channels, which was not decoded.
  bool colour;
};

// DrawPreview's nearest pixels of every decoded row that the box shows,
// written as the rows come, a few at a time in the library's pool. Plain C
// only, as DecompressAll.
bool DecompressIntoBox(const QByteArray& data, const BoxTarget* box, BoxResult* result) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_progress_mgr progress{};
  InstallErrorManager(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    result->code = err.pub.msg_code;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  ReadCheckedHeader(&cinfo, &progress, data);
  result->colour = cinfo.num_components == 3;
  if (!result->colour) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  SetOutputFormat(&cinfo);
  jpeg_start_decompress(&cinfo);

  const std::int64_t w = cinfo.output_width;
  const std::int64_t h = cinfo.output_height;
  const QRect shown =
      PreviewRect(static_cast<int>(w), static_cast<int>(h), box->width, box->height);
  const std::int64_t dw = std::max(shown.width(), 0);
  const std::int64_t dh = std::max(shown.height(), 0);
  auto* sourceByte = static_cast<std::int64_t*>((*cinfo.mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
      sizeof(std::int64_t) * static_cast<std::size_t>(std::max<std::int64_t>(dw, 1))));
  for (std::int64_t dx = 0; dx < dw; ++dx) sourceByte[dx] = 3 * NearestSource(dx, w, dw);
  JSAMPARRAY rows = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                               cinfo.output_width * 3, kRowsPerCall);
  std::int64_t dy = 0;
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION first = cinfo.output_scanline;
    // A whole batch before any row of it is read: a row read back at once
    // after the library wrote it costs several times as much.
    JDIMENSION got = 0;
    while (got < kRowsPerCall && cinfo.output_scanline < cinfo.output_height) {
      const JDIMENSION more = jpeg_read_scanlines(&cinfo, rows + got, kRowsPerCall - got);
      if (more == 0) break;
      got += more;
    }
    if (got == 0) break;
    for (JDIMENSION i = 0; i < got; ++i) {
      const std::int64_t y = first + i;
      // Held apart from the box's pixels, so the loop need not reload them.
      const JSAMPLE* const row = rows[i];
      const std::int64_t* __restrict at = sourceByte;
      for (; dy < dh && NearestSource(dy, h, dh) == y; ++dy) {
        QRgb* __restrict out =
            reinterpret_cast<QRgb*>(box->bits + (shown.top() + dy) * box->stride) + shown.left();
        for (std::int64_t dx = 0; dx < dw; ++dx) {
          const JSAMPLE* p = row + at[dx];
          out[dx] = qRgb(p[0], p[1], p[2]);
        }
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

void FreePixels(void* pixels) { std::free(pixels); }

Error JpegError(int code) { return Error::Format(QStringLiteral("JPEG error #%d"), code); }

QByteArray TakeEncoded(EncodeResult& result) {
  const std::unique_ptr<JOCTET, void (*)(void*)> owned(result.dest.buffer, FreePixels);
  return QByteArray(reinterpret_cast<const char*>(owned.get()),
                    static_cast<qsizetype>(result.dest.length));
}

}  // namespace

QByteArray EncodeJpeg(const QImage& picture, std::uint8_t quality, std::uint16_t dotsPerInch) {
  // A grey picture is widened a few rows at a time as the encoder takes
  // them, never as a whole. convertToFormat shares the pixels when the
  // picture is RGB888 already; the caller's picture is never written either way.
  const bool grey = picture.format() == QImage::Format_Grayscale8;
  const QImage input = grey ? picture : picture.convertToFormat(QImage::Format_RGB888);
  std::vector<JSAMPLE> widened(
      grey ? std::size_t{3} * static_cast<std::size_t>(picture.width()) * kRowsPerCall : 0);
  PictureRows rows{&input, grey ? widened.data() : nullptr};
  const RowFeed feed{static_cast<JDIMENSION>(input.width()),
                     static_cast<JDIMENSION>(input.height()), PictureRows::Fill, &rows};
  EncodeResult result{};
  if (!CompressRgb(feed, quality, dotsPerInch, &result)) throw JpegError(result.code);
  return TakeEncoded(result);
}

QByteArray EncodeJpegRows(int width, int height, const std::function<void(int, uchar*)>& rowAt,
                          std::uint8_t quality, std::uint16_t dotsPerInch) {
  std::vector<JSAMPLE> scratch(std::size_t{3} * static_cast<std::size_t>(std::max(width, 0)) *
                               kRowsPerCall);
  MadeRows rows{&rowAt, scratch.data(), nullptr, static_cast<std::size_t>(std::max(width, 0))};
  const RowFeed feed{static_cast<JDIMENSION>(std::max(width, 0)),
                     static_cast<JDIMENSION>(std::max(height, 0)), MadeRows::Fill, &rows};
  EncodeResult result{};
  if (!CompressRgb(feed, quality, dotsPerInch, &result)) {
    if (rows.error) std::rethrow_exception(rows.error);
    throw JpegError(result.code);
  }
  return TakeEncoded(result);
}

JpegHeader ReadJpegHeader(const QByteArray& data) {
  JpegHeader header;
  int code = 0;
  if (!ReadHeaderOnly(data, &header, &code)) throw JpegError(code);
  return header;
}

QImage DecodeJpeg(const QByteArray& data) {
  ++decodeCount;
  DecodeResult result{};
  if (!DecompressAll(data, &result)) throw JpegError(result.code);
  QImage picture(result.pixels, result.width, result.height, result.stride,
                 result.indexed ? QImage::Format_Indexed8 : QImage::Format_RGB888, FreePixels,
                 result.pixels);
  if (picture.isNull()) {
    std::free(result.pixels);
    throw JpegError(JERR_OUT_OF_MEMORY);
  }
  if (result.indexed) {
    QList<QRgb> colours;
    colours.reserve(result.paletteSize);
    for (int i = 0; i < result.paletteSize; ++i) {
      colours.append(qRgb(result.palette[i], result.palette[i], result.palette[i]));
    }
    picture.setColorTable(colours);
  }
  return picture;
}

QImage DecodeJpegIntoBox(const QByteArray& data, QSize box) {
  QImage target(box, QImage::Format_ARGB32);
  if (target.isNull()) throw JpegError(JERR_OUT_OF_MEMORY);
  target.fill(Qt::transparent);
  const BoxTarget into{target.bits(), target.bytesPerLine(), target.width(), target.height()};
  BoxResult result{};
  if (!DecompressIntoBox(data, &into, &result)) throw JpegError(result.code);
  if (!result.colour) DrawPreview(DecodeJpeg(data), target);
  return target;
}

int JpegDecodeCount() { return decodeCount.load(); }

}  // namespace zubrelt
