/*
 * Holds the JPEG encoder and decoder to libjpeg's own behaviour, byte for byte when writing and
 * pixel for pixel when reading. Expected results come mostly from the cjpeg and djpeg helpers in
 * the test support code, and Segments splits a file into its markers so that tables and headers
 * can be checked or rewritten. ErrorCodeOf turns a thrown Error back into the libjpeg code in its
 * text, which lets tests name the failure they expect. The later tests feed damaged files and
 * files with false claims about their size or scans, then check the drawing into a box and the
 * decode counter.
 */
#include "imaging/jpeg_codec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include <jerror.h>
#include <jpeglib.h>

#include "imaging/fit.h"
#include "platform/error.h"
#include "support/test_support.h"

namespace zubrelt {
namespace {

using test::Cjpeg;
using test::CjpegOracle;
using test::Djpeg;
using test::MakeTestPicture;
using test::Pnm;
using test::RgbOf;

// ---- helpers -------------------------------------------------------------

// One marker segment; for a scan, `bytes` runs to the next marker after the
// entropy-coded data.
struct Segment {
  int marker = 0;
  // Where the segment's 0xFF byte stands in the file; tests that patch header bytes count from
  // here.
  int offset = 0;
  QByteArray bytes;  // the whole segment, marker included
  // The length is stored high byte first and counts its own two bytes but not the marker. It must
  // not be asked of a start or end marker, whose segment is only two bytes long. For a scan it
  // covers the header alone, without the coded data.
  int Length() const { return (static_cast<uchar>(bytes[2]) << 8) | static_cast<uchar>(bytes[3]); }
};

// Walks the file from marker to marker and throws if one does not begin where the last segment
// ended. It stops after the end marker, so bytes behind that are not reported.
std::vector<Segment> Segments(const QByteArray& jpeg) {
  std::vector<Segment> out;
  int at = 0;
  auto byte = [&](int i) { return static_cast<uchar>(jpeg[i]); };
  while (at + 1 < jpeg.size()) {
    if (byte(at) != 0xFF) throw std::runtime_error("marker expected");
    const int marker = byte(at + 1);
    // The start and end of image are bare markers with no length behind them; reading one would
    // take the next marker for a number.
    if (marker == 0xD8 || marker == 0xD9) {
      out.push_back({marker, at, jpeg.mid(at, 2)});
      at += 2;
      if (marker == 0xD9) break;
      continue;
    }
    const int length = (byte(at + 2) << 8) | byte(at + 3);
    // The stored length leaves out the two marker bytes, hence the 2: a segment at offset 2 with
    // length 16 ends at 20.
    int end = at + 2 + length;
    if (marker == 0xDA) {
      // Entropy-coded data: stuffed zeros and restart markers belong to it.
      while (end + 1 < jpeg.size() && !(byte(end) == 0xFF && byte(end + 1) != 0 &&
                                        (byte(end + 1) < 0xD0 || byte(end + 1) > 0xD7))) {
        // FF 00 and FF D0 to FF D7 are stepped over as part of the scan, while FF C4 or FF D9 ends
        // it. Without a further marker the scan runs on to the last byte.
        ++end;
      }
    }
    out.push_back({marker, at, jpeg.mid(at, end - at)});
    at = end;
  }
  return out;
}

// Skips the marker and the length, four bytes, and takes off the two that the length counts for
// itself. For a scan this gives the header only: length 12 leaves 10 bytes.
QByteArray SegmentBody(const Segment& s) { return s.bytes.mid(4, s.Length() - 2); }

std::vector<int> Markers(const std::vector<Segment>& segments) {
  std::vector<int> markers;
  for (const auto& s : segments) markers.push_back(s.marker);
  return markers;
}

// Runs the action and reads the number behind the fixed prefix of the error's text. An exception
// of another type passes through to the test. If nothing is thrown the test is marked as failed,
// so two calls that both return -1 cannot pass as equal codes.
int ErrorCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    const QString prefix = QStringLiteral("JPEG error #");
    EXPECT_TRUE(error.text().startsWith(prefix)) << error.text().toStdString();
    bool ok = false;
    const int code = error.text().mid(prefix.size()).toInt(&ok);
    EXPECT_TRUE(ok) << error.text().toStdString();
    return code;
  }
  ADD_FAILURE() << "no error";
  return -1;
}

// libjpeg's own encoder for four-channel input, with the library's default
// error handler: only well-formed test input goes through it.
QByteArray EncodeFourChannel(const std::vector<std::uint8_t>& cmyk, int w, int h,
                             J_COLOR_SPACE fileSpace) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the memory itself and enlarges it as needed; it then
  // belongs to the caller.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  // The defaults are chosen from in_color_space, so that must be set first. The file's colour
  // space and the quality come after, or the defaults would overwrite them.
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, fileSpace);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // The library takes rows through a non-const pointer. It moves next_scanline on with each row
    // written, which is what ends the loop.
    JSAMPROW row = const_cast<JSAMPROW>(cmyk.data() + cinfo.next_scanline * w * 4);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  QByteArray out(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
  // Destroying the compressor does not release the output buffer, so it is freed here, after its
  // bytes have been copied into the array.
  std::free(buffer);
  return out;
}

// A failed ASSERT returns only from this helper; the calling test goes on.
void ExpectSamePixels(const QImage& actual, const QImage& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  ASSERT_EQ(actual.format(), QImage::Format_RGB888);
  ASSERT_EQ(expected.format(), QImage::Format_RGB888);
  int differing = 0;
  for (int y = 0; y < actual.height(); ++y) {
    // Compares only the bytes that hold pixels. QImage pads its rows to a multiple of four, so at
    // width 145 a row has 435 bytes of colour and one more whose value means nothing.
    if (std::memcmp(actual.constScanLine(y), expected.constScanLine(y),
                    static_cast<std::size_t>(actual.width()) * 3) != 0) {
      ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << "rows differ";
}

// ---- encoding ------------------------------------------------------------

struct EncodeCase {
  int width;
  int height;
  int quality;
};

class EncodeMatchesCjpeg : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeMatchesCjpeg, BytesEqualLibjpegsOwnEncoder) {
  const EncodeCase c = GetParam();
  // The seed depends on the quality, so the qualities are not all tried on one and the same
  // picture.
  const QImage picture = MakeTestPicture(c.width, c.height, static_cast<unsigned>(c.quality + 7));
  EXPECT_EQ(EncodeJpeg(picture, static_cast<std::uint8_t>(c.quality)),
            CjpegOracle(picture, c.quality));
}

// Five sizes by five qualities make 25 cases. 144 x 192 divides evenly into blocks of 16, while
// 145 x 193 is one over in both directions and leaves partly filled blocks at the right and bottom
// edges.
std::vector<EncodeCase> AllEncodeCases() {
  std::vector<EncodeCase> cases;
  for (const auto& [w, h] :
       std::vector<std::pair<int, int>>{{1, 1}, {3, 5}, {17, 9}, {144, 192}, {145, 193}}) {
    for (const int q : {0, 1, 50, 99, 100}) {
      cases.push_back({.width = w, .height = h, .quality = q});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(SizesAndQualities, EncodeMatchesCjpeg,
                         ::testing::ValuesIn(AllEncodeCases()), [](const auto& tested) {
                           // Test names must be unique and may hold only letters, digits and
                           // underscores, such as 145x193_q50.
                           return std::to_string(tested.param.width) + "x" +
                                  std::to_string(tested.param.height) + "_q" +
                                  std::to_string(tested.param.quality);
                         });

TEST(EncodeJpeg, PicturesOfOtherFormatsAreEncodedFromTheirRgbPixels) {
  const QImage rgb = MakeTestPicture(33, 21, 3);
  for (const QImage::Format format :
       {QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_Grayscale8}) {
    const QImage picture = rgb.convertToFormat(format);
    // copy() duplicates the pixels at once. A plain assignment would share them, and a write that
    // went past the sharing would change both and go unnoticed.
    const QImage before = picture.copy();
    EXPECT_EQ(EncodeJpeg(picture, 80), CjpegOracle(picture, 80)) << format;
    EXPECT_EQ(picture, before) << "the given picture must not change";
  }
}

TEST(EncodeJpeg, AResolutionChangesOnlyTheJfifDensity) {
  const QImage picture = MakeTestPicture(45, 61, 9);
  const QByteArray plain = CjpegOracle(picture, 85);
  EXPECT_EQ(test::ReadJfifDensity(plain), (test::JfifDensity{0, 1, 1}));
  EXPECT_EQ(EncodeJpeg(picture, 85, 0), plain);
  // The density field has 16 bits, so 65535 is the largest value that fits.
  for (int dpi : {1, 300, 350, 65535}) {
    SCOPED_TRACE(dpi);
    const QByteArray withDensity = EncodeJpeg(picture, 85, static_cast<std::uint16_t>(dpi));
    EXPECT_EQ(test::ReadJfifDensity(withDensity), (test::JfifDensity{1, dpi, dpi}));
    // Patching the density into cjpeg's plain file must give the same bytes, so nothing else in
    // the file may depend on the resolution.
    EXPECT_EQ(withDensity, test::WithJfifDensity(plain, dpi));
  }
}

TEST(EncodeJpeg, QualityZeroGivesTheSameFileAsQualityOne) {
  const QImage picture = MakeTestPicture(40, 30);
  EXPECT_EQ(EncodeJpeg(picture, 0), EncodeJpeg(picture, 1));
}

// Gives the row-by-row index for each place in the zigzag order in which a file stores a table:
// place 2 is index 8, the first entry of the second row.
constexpr int kNaturalOrder[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// ITU-T T.81 Annex K, tables K.1 and K.2, in natural (row by row) order.
constexpr int kAnnexKLuminance[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                                      58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                                      22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                                      77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                                      103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
constexpr int kAnnexKChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The two quantisation tables, each in natural order, read from the file.
std::vector<std::vector<int>> QuantisationTables(const QByteArray& jpeg) {
  // Tables are collected in file order; the checks on the way require table 0 to come first and
  // table 1 next.
  std::vector<std::vector<int>> tables;
  for (const Segment& s : Segments(jpeg)) {
    if (s.marker != 0xDB) continue;
    const QByteArray body = SegmentBody(s);
    // One byte for precision and table id, then 64 steps of one byte each.
    EXPECT_EQ(body.size(), 65) << "one table with 8-bit entries per segment";
    EXPECT_EQ(static_cast<int>(body[0]), static_cast<int>(tables.size())) << "table id";
    std::vector<int> natural(64);
    // Undoes the zigzag: the third step in the file, k = 2, goes to natural[8].
    for (int k = 0; k < 64; ++k) natural[kNaturalOrder[k]] = static_cast<uchar>(body[1 + k]);
    tables.push_back(natural);
  }
  return tables;
}

// libjpeg scales the Annex K tables by a percentage taken from the quality. At 50 it is 100, so
// the tables appear unchanged; at 100 it is 0, and each step is raised to the least allowed, 1. At
// 1 it is 5000, so even the smallest entry, 10, becomes 500 and is capped at 255, the most a
// baseline table can hold.
TEST(EncodeJpeg, QuantisationStepsFollowTheQuality) {
  const QImage picture = MakeTestPicture(16, 16);
  const std::vector<int> ones(64, 1);
  const std::vector<int> coarsest(64, 255);
  const std::vector<int> lum(std::begin(kAnnexKLuminance), std::end(kAnnexKLuminance));
  const std::vector<int> chrom(std::begin(kAnnexKChrominance), std::end(kAnnexKChrominance));
  const struct {
    int quality;
    std::vector<std::vector<int>> tables;
  } cases[] = {{.quality = 100, .tables = {ones, ones}},
               {.quality = 0, .tables = {coarsest, coarsest}},
               {.quality = 1, .tables = {coarsest, coarsest}},
               {.quality = 50, .tables = {lum, chrom}}};
  for (const auto& c : cases) {
    EXPECT_EQ(QuantisationTables(EncodeJpeg(picture, static_cast<std::uint8_t>(c.quality))),
              c.tables)
        << "quality " << c.quality;
  }
}

TEST(EncodeJpeg, WritesABaselineJfifSegmentBySegment) {
  const QByteArray jpeg = EncodeJpeg(MakeTestPicture(145, 193), 75);
  const std::vector<Segment> segments = Segments(jpeg);
  EXPECT_EQ(Markers(segments),
            (std::vector<int>{0xD8, 0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA, 0xD9}));
  // The checks below index into the list, so a wrong count has to end the test here.
  ASSERT_EQ(segments.size(), 11u);
  // Segments stops at the end marker, so trailing bytes would not appear in the list; only
  // comparing with the file's size reveals them.
  EXPECT_EQ(segments.back().offset + 2, jpeg.size()) << "nothing after EOI";

  // JFIF 1.01, no density unit, density 1 x 1, no thumbnail.
  EXPECT_EQ(SegmentBody(segments[1]), QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));

  // SOF0: 8-bit, 193 high, 145 wide, Y 2x2 table 0, Cb and Cr 1x1 table 1.
  EXPECT_EQ(SegmentBody(segments[4]),
            QByteArray("\x08\x00\xC1\x00\x91\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 15));

  // DHT class/id: DC 0, AC 0, DC 1, AC 1.
  const int expectedTables[] = {0x00, 0x10, 0x01, 0x11};
  for (int i = 0; i < 4; ++i) {
    // Segments 5 to 8 are the Huffman tables. The high half of the first byte is the class, 0 for
    // DC and 1 for AC, and the low half is the table number, so 0x11 is AC table 1.
    EXPECT_EQ(static_cast<uchar>(SegmentBody(segments[5 + i])[0]), expectedTables[i]) << i;
  }

  // SOS: all three components, tables 0/0, 1/1, 1/1, Ss 0, Se 63, Ah/Al 0.
  EXPECT_EQ(SegmentBody(segments[9]), QByteArray("\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 10));
}

TEST(EncodeJpeg, ImpossiblePicturesGiveTheLibrarysError) {
  EXPECT_EQ(ErrorCodeOf([] { EncodeJpeg(QImage(), 75); }), JERR_EMPTY_IMAGE);
  // libjpeg takes at most 65500 pixels a side; this is one more.
  const QImage tooWide(65501, 1, QImage::Format_RGB888);
  EXPECT_EQ(ErrorCodeOf([&] { EncodeJpeg(tooWide, 75); }), JERR_IMAGE_TOO_BIG);
}

// Rows made as the encoder takes them make cjpeg's file of the picture they
// form: an odd height (a last call of fewer rows), with and without a
// resolution; rows asked for in order, each once.
TEST(EncodeJpegRows, GiveTheFileOfThePictureTheirRowsMake) {
  for (const QSize size : {QSize(33, 21), QSize(200, 97), QSize(1, 1)}) {
    for (const int dpi : {0, 300}) {
      SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " dpi " << dpi);
      const QImage picture = MakeTestPicture(size.width(), size.height(), 5);
      std::vector<int> asked;
      const QByteArray made = EncodeJpegRows(
          size.width(), size.height(),
          [&](int y, uchar* out) {
            asked.push_back(y);
            // The encoder's row holds exactly width * 3 bytes, without the padding that a QImage
            // row may have.
            std::memcpy(out, picture.constScanLine(y), static_cast<std::size_t>(size.width()) * 3);
          },
          70, static_cast<std::uint16_t>(dpi));
      // Compared with EncodeJpeg, which the tests above tie to cjpeg's bytes.
      EXPECT_EQ(made, EncodeJpeg(picture, 70, static_cast<std::uint16_t>(dpi)));
      std::vector<int> inOrder(static_cast<std::size_t>(size.height()));
      for (int y = 0; y < size.height(); ++y) inOrder[static_cast<std::size_t>(y)] = y;
      // A row asked for twice, skipped or out of turn would make this list differ, even if the
      // file came out right.
      EXPECT_EQ(asked, inOrder);
    }
  }
}

// A row that cannot be had ends the encode with its own error, and so does
// an impossible size with the library's.
TEST(EncodeJpegRows, ARowThatCannotBeHadEndsTheEncodeWithItsError) {
  int asked = 0;
  QString text;
  try {
    EncodeJpegRows(
        40, 40,
        [&](int y, uchar* out) {
          ++asked;
          if (y == 20) throw Error(QStringLiteral("读流发生错误"));
          // 40 pixels of three bytes each.
          std::memset(out, 128, 120);
        },
        75);
  } catch (const Error& e) {
    text = e.text();
  }
  EXPECT_EQ(text, QStringLiteral("读流发生错误"));
  // Rows 0 to 19 succeed and row 20 throws, which makes 21 calls. More would mean that the encoder
  // went on after the error.
  EXPECT_EQ(asked, 21);
  EXPECT_EQ(ErrorCodeOf([] {
              EncodeJpegRows(
                  0, 0, [](int, uchar*) {}, 75);
            }),
            JERR_EMPTY_IMAGE);
}

// ---- header --------------------------------------------------------------

TEST(ReadJpegHeader, ReportsSizeChannelsAndProgression) {
  const QImage picture = MakeTestPicture(37, 23);
  const struct {
    QByteArray jpeg;
    int components;
    bool progressive;
  } cases[] = {
      {.jpeg = EncodeJpeg(picture, 75), .components = 3, .progressive = false},
      {.jpeg = Cjpeg(picture, {QStringLiteral("-progressive")}),
       .components = 3,
       .progressive = true},
      {.jpeg = Cjpeg(picture, {QStringLiteral("-grayscale")}),
       .components = 1,
       .progressive = false},
  };
  // The same picture is used throughout, so the size must come out alike while channels and
  // progression follow the way the file was written.
  for (const auto& c : cases) {
    const JpegHeader header = ReadJpegHeader(c.jpeg);
    EXPECT_EQ(header.width, 37);
    EXPECT_EQ(header.height, 23);
    EXPECT_EQ(header.components, c.components);
    EXPECT_EQ(header.progressive, c.progressive);
  }
}

// ---- decoding ------------------------------------------------------------

TEST(DecodeJpeg, ColourFilesEqualLibjpegsOwnDecoder) {
  // djpeg -dct float keeps fancy upsampling and block smoothing on, as the
  // system does, so progressive files must match too. Block smoothing shows
  // only where coefficients are missing: in a progressive file cut off
  // before its last scans.
  const QImage picture = MakeTestPicture(145, 193, 5);
  const QByteArray progressive = Cjpeg(
      picture, {QStringLiteral("-progressive"), QStringLiteral("-quality"), QStringLiteral("30")});
  const struct {
    const char* name;
    QByteArray jpeg;
  } cases[] = {
      {.name = "baseline 2x2", .jpeg = EncodeJpeg(picture, 75)},
      {.name = "baseline 1x1",
       .jpeg = Cjpeg(picture, {QStringLiteral("-sample"), QStringLiteral("1x1")})},
      {.name = "baseline 2x1",
       .jpeg = Cjpeg(picture, {QStringLiteral("-sample"), QStringLiteral("2x1")})},
      {.name = "progressive", .jpeg = progressive},
      {.name = "progressive cut off", .jpeg = progressive.left(progressive.size() * 2 / 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage decoded = DecodeJpeg(c.jpeg);
    // djpeg is given the very same bytes, so for the file that is cut off the two decoders must
    // also agree on what they fill in.
    ExpectSamePixels(decoded,
                     RgbOf(Djpeg(c.jpeg, {QStringLiteral("-dct"), QStringLiteral("float")})));
  }
}

TEST(DecodeJpeg, GreyFilesGiveTwoHundredThirtySixEvenlySpacedLevels) {
  const QByteArray jpeg = Cjpeg(MakeTestPicture(61, 47, 9), {QStringLiteral("-grayscale")});
  const QImage decoded = DecodeJpeg(jpeg);
  ASSERT_EQ(decoded.format(), QImage::Format_Indexed8);
  ASSERT_EQ(decoded.size(), QSize(61, 47));

  const QList<QRgb> palette = decoded.colorTable();
  ASSERT_EQ(palette.size(), 236);
  for (int j = 0; j < 236; ++j) {
    // Rounds j * 255 / 235 to the nearest level. Index 5 gives 1392 / 235 = 5 and index 6 gives
    // 1647 / 235 = 7, so level 6 is passed over; index 235 gives 255.
    const int level = (j * 255 + 235 / 2) / 235;
    EXPECT_EQ(palette[j], qRgb(level, level, level)) << j;
  }

  // Floyd-Steinberg dithered exactly as `djpeg -colors 236` does it.
  const Pnm oracle = Djpeg(jpeg, {QStringLiteral("-dct"), QStringLiteral("float"),
                                  QStringLiteral("-colors"), QStringLiteral("236")});
  ASSERT_EQ(oracle.magic, QByteArray("P5"));
  std::set<int> used;
  int differing = 0;
  for (int y = 0; y < decoded.height(); ++y) {
    for (int x = 0; x < decoded.width(); ++x) {
      const int index = decoded.constScanLine(y)[x];
      // Has to hold before the index is used to look up the palette below.
      ASSERT_LT(index, 236);
      used.insert(index);
      // djpeg writes grey levels and not indexes, so the palette colour is what gets compared.
      // Samples lie row by row, 61 to a row.
      differing += qRed(palette[index]) != static_cast<uchar>(oracle.samples[y * 61 + x]) ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
  // Guards the comparison above against a picture so flat that dithering would hardly matter.
  EXPECT_GT(used.size(), 20u) << "a gradient uses many levels";
}

TEST(DecodeJpeg, FourChannelFilesAreReadAsAdobeInvertedCmyk) {
  // Flat 16 x 16 blocks survive quality 100 almost exactly, so the RGB that
  // comes out shows how the inks were read.
  const int w = 32;
  const int h = 16;
  // One row of values for each block. The inks are stored inverted, so 255 means no ink, and a
  // colour comes out as ink * black / 255: the first block gives 255, 128, 0 and the second about
  // 100, 50, 25.
  const std::uint8_t inks[2][4] = {{255, 128, 0, 255}, {200, 100, 50, 128}};
  std::vector<std::uint8_t> cmyk(static_cast<std::size_t>(w * h * 4));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) cmyk[(y * w + x) * 4 + c] = inks[x / 16][c];
    }
  }
  for (const J_COLOR_SPACE space : {JCS_CMYK, JCS_YCCK}) {
    SCOPED_TRACE(space == JCS_CMYK ? "CMYK" : "YCCK");
    const QByteArray jpeg = EncodeFourChannel(cmyk, w, h, space);
    EXPECT_EQ(ReadJpegHeader(jpeg).components, 4);
    const QImage decoded = DecodeJpeg(jpeg);
    ASSERT_EQ(decoded.format(), QImage::Format_RGB888);
    ASSERT_EQ(decoded.size(), QSize(w, h));
    for (int block = 0; block < 2; ++block) {
      const std::uint8_t* ink = inks[block];
      // Takes the pixel in the middle of each block, row 8 and column 8 or 24, away from the edge
      // between the two colours. The factor 3 is the bytes of a pixel.
      const uchar* px = decoded.constScanLine(8) + (block * 16 + 8) * 3;
      for (int c = 0; c < 3; ++c) {
        // The tolerance leaves room for rounding and for the small loss that remains at quality
        // 100.
        EXPECT_NEAR(px[c], ink[c] * ink[3] / 255.0, 2.0) << "block " << block << " channel " << c;
      }
    }
  }

  // On textured inks the result equals djpeg's, which reads CMYK the same way.
  for (std::size_t i = 0; i < cmyk.size(); ++i)
    cmyk[i] = static_cast<std::uint8_t>(i * 13 + i / 97);
  for (const J_COLOR_SPACE space : {JCS_CMYK, JCS_YCCK}) {
    const QByteArray jpeg = EncodeFourChannel(cmyk, w, h, space);
    ExpectSamePixels(DecodeJpeg(jpeg), test::DjpegOracle(jpeg));
  }
}

TEST(DecodeJpeg, BrokenStartsGiveTheLibrarysError) {
  const QByteArray bmp = test::MakeBmp24(MakeTestPicture(8, 8));
  QByteArray garbage;
  // The sequence begins with 11 and 48, not with the FF D8 that opens a JPEG, so the missing start
  // marker is what gets reported.
  for (int i = 0; i < 300; ++i) garbage.append(static_cast<char>((i * 37 + 11) & 0xff));
  const QByteArray soiThenGarbage = QByteArray("\xFF\xD8", 2) + garbage;
  const struct {
    const char* name;
    QByteArray data;
    int code;  // 0: any code
  } cases[] = {
      {.name = "empty", .data = QByteArray(), .code = JERR_INPUT_EMPTY},
      {.name = "bmp", .data = bmp, .code = JERR_NO_SOI},
      {.name = "garbage", .data = garbage, .code = JERR_NO_SOI},
      {.name = "soi then garbage", .data = soiThenGarbage, .code = 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int headerCode = ErrorCodeOf([&] { ReadJpegHeader(c.data); });
    const int decodeCode = ErrorCodeOf([&] { DecodeJpeg(c.data); });
    // Reading only the header and decoding the whole file must fail in the same way, so a caller
    // may use either to find out what is wrong.
    EXPECT_EQ(headerCode, decodeCode);
    if (c.code != 0) {
      EXPECT_EQ(headerCode, c.code);
    } else {
      EXPECT_GT(headerCode, 0);
    }
  }
}

TEST(DecodeJpeg, CutOffDataIsFilledInWithoutAnError) {
  const QByteArray whole = EncodeJpeg(MakeTestPicture(145, 193), 75);
  const QImage full = DecodeJpeg(whole);
  // The headers stand at the front and survive the cut, so the full size is still known; only
  // coded data is lost.
  const QImage cut = DecodeJpeg(whole.left(whole.size() / 2));
  ASSERT_EQ(cut.size(), full.size());
  // The first rows come from data that is all there.
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(std::memcmp(cut.constScanLine(y), full.constScanLine(y), 145 * 3), 0) << y;
  }
}

// An 8 x 8 file whose frame header is rewritten to claim another size.
QByteArray WithClaimedSize(int width, int height) {
  QByteArray jpeg = EncodeJpeg(MakeTestPicture(8, 8), 50);
  for (const Segment& s : Segments(jpeg)) {
    if (s.marker != 0xC0) continue;
    // In the frame header two marker bytes, two length bytes and one precision byte come first, so
    // the height starts at 5 and the width at 7, each high byte first. 60000 is written as EA 60.
    // The bytes are replaced in place, so no offset moves.
    jpeg[s.offset + 5] = static_cast<char>(height >> 8);
    jpeg[s.offset + 6] = static_cast<char>(height & 0xff);
    jpeg[s.offset + 7] = static_cast<char>(width >> 8);
    jpeg[s.offset + 8] = static_cast<char>(width & 0xff);
  }
  return jpeg;
}

TEST(DecodeJpeg, HugeClaimedSizesAreRefusedBeforeDecoding) {
  const QByteArray hostile = WithClaimedSize(60000, 60000);
  // Shows that the claim costs the sender nothing: a file of under 1000 bytes asks for 3.6 billion
  // pixels.
  ASSERT_LT(hostile.size(), 1000);
  const JpegHeader header = ReadJpegHeader(hostile);
  EXPECT_EQ(header.width, 60000);
  EXPECT_EQ(header.height, 60000);
  // Both sides are below libjpeg's own limit of 65500, so it is the product of the two that must
  // be refused. Reading the header alone, as above, still succeeds.
  EXPECT_EQ(ErrorCodeOf([&] { DecodeJpeg(hostile); }), JERR_IMAGE_TOO_BIG);

  // Just under the pixel limit the same kind of file is decoded (the missing
  // data is filled in).
  const QImage allowed = DecodeJpeg(WithClaimedSize(4096, 2048));
  EXPECT_EQ(allowed.size(), QSize(4096, 2048));
}

TEST(DecodeJpeg, ProgressiveFilesNeedingHugeWorkingMemoryAreRefused) {
  // 16000 x 16000 is within the pixel limit, but its coefficients alone
  // would take about 750 MB.
  QByteArray jpeg = Cjpeg(MakeTestPicture(16, 16), {QStringLiteral("-progressive")});
  // Looks for the progressive frame header, FF C2. A negative result would make the patching below
  // write outside the header, hence the ASSERT.
  const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC2", 2));
  ASSERT_GT(sof, 0);
  // Height at 5 and width at 7, as in any frame header; both become 3E 80.
  for (const int at : {5, 7}) {
    jpeg[sof + at] = static_cast<char>(16000 >> 8);
    jpeg[sof + at + 1] = static_cast<char>(16000 & 0xff);
  }
  EXPECT_EQ(ReadJpegHeader(jpeg).width, 16000);
  // The scans of a progressive file refine one another, so the coefficients of the whole picture
  // have to be kept until the end. The code is the one libjpeg gives when it would need storage
  // beyond its memory limit.
  EXPECT_EQ(ErrorCodeOf([&] { DecodeJpeg(jpeg); }), JERR_NO_BACKING_STORE);
}

// A progressive file with its last scan repeated: libjpeg only warns about
// the bogus progression, so nothing but a cap stops the repetition.
QByteArray WithRepeatedLastScan(int totalScans) {
  const QByteArray jpeg = Cjpeg(MakeTestPicture(16, 16), {QStringLiteral("-progressive")});
  const std::vector<Segment> segments = Segments(jpeg);
  int scans = 0;
  const Segment* last = nullptr;
  for (const Segment& s : segments) {
    if (s.marker == 0xDA) {
      ++scans;
      last = &s;
    }
  }
  // The file can only be made longer: a total below the number of scans it already has cannot be
  // met.
  if (last == nullptr || totalScans < scans) throw std::runtime_error("unexpected file");
  // Cuts the file just before its end marker, adds the missing copies of the last scan and closes
  // it again. A file of 10 scans asked to have 1000 would get 990 copies.
  QByteArray out = jpeg.left(segments.back().offset);
  for (int i = scans; i < totalScans; ++i) out += last->bytes;
  return out + QByteArray("\xFF\xD9", 2);
}

TEST(DecodeJpeg, EndlesslyRepeatedScansAreRefused) {
  // Pins the limit from both sides: 1000 scans still decode, one more is refused.
  EXPECT_EQ(DecodeJpeg(WithRepeatedLastScan(1000)).size(), QSize(16, 16));
  EXPECT_EQ(ErrorCodeOf([] { DecodeJpeg(WithRepeatedLastScan(1001)); }), JERR_BAD_PROGRESSION);
}

// A photo box drawn while decoding is the box DrawPreview draws from the
// whole decoded picture: reduced, enlarged, wide, tall, a grey file (decoded
// whole), data cut off; and broken data gives the same error.
TEST(DecodeJpegIntoBox, DrawsWhatDrawPreviewDrawsOfTheDecodedPicture) {
  const QSize box(140, 188);
  const QByteArray whole = EncodeJpeg(MakeTestPicture(849, 1132, 4), 60);
  const struct {
    const char* name;
    QByteArray jpeg;
  } cases[] = {
      {.name = "a face, reduced", .jpeg = whole},
      {.name = "a small picture, enlarged", .jpeg = EncodeJpeg(MakeTestPicture(31, 45, 5), 80)},
      {.name = "wide", .jpeg = EncodeJpeg(MakeTestPicture(900, 120, 6), 75)},
      {.name = "tall", .jpeg = EncodeJpeg(MakeTestPicture(50, 1000, 7), 75)},
      {.name = "one pixel", .jpeg = EncodeJpeg(MakeTestPicture(1, 1, 8), 75)},
      {.name = "grey", .jpeg = Cjpeg(MakeTestPicture(61, 47, 9), {QStringLiteral("-grayscale")})},
      {.name = "cut off", .jpeg = whole.left(whole.size() / 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QImage expected(box, QImage::Format_ARGB32);
    // Pixels that the preview does not cover must compare equal too, so the box starts out fully
    // transparent and not with undefined content.
    expected.fill(Qt::transparent);
    DrawPreview(DecodeJpeg(c.jpeg), expected);
    // Taken after the DecodeJpeg call above, which raises the counter itself.
    const int decodes = JpegDecodeCount();
    const QImage drawn = DecodeJpegIntoBox(c.jpeg, box);
    EXPECT_EQ(drawn.format(), QImage::Format_ARGB32);
    EXPECT_EQ(drawn, expected);
    // A grey file is decoded whole, so its counter may move; for the others an unchanged counter
    // shows that the box was drawn while decoding. The name is wrapped in a QByteArray to compare
    // its text and not its address.
    if (QByteArray(c.name) != "grey") {
      EXPECT_EQ(JpegDecodeCount(), decodes) << "decoded whole";
    }
  }
  // A frame header that claims a length of 0x0707, 1799 bytes, with only 40 bytes behind it.
  const QByteArray broken = QByteArray("\xFF\xD8\xFF\xC0", 4) + QByteArray(40, '\x07');
  EXPECT_EQ(ErrorCodeOf([&] { DecodeJpegIntoBox(broken, box); }),
            ErrorCodeOf([&] { DecodeJpeg(broken); }));
}

TEST(DecodeJpeg, CountsEveryDecode) {
  const QByteArray jpeg = EncodeJpeg(MakeTestPicture(8, 8), 50);
  // Other tests in the same run decode too, so only the difference counts.
  const int before = JpegDecodeCount();
  DecodeJpeg(jpeg);
  EXPECT_THROW(DecodeJpeg(QByteArray()), Error);
  // Two more, although the second call threw: a decode is counted whether or not it succeeds.
  EXPECT_EQ(JpegDecodeCount(), before + 2);
}

}  // namespace
}  // namespace zubrelt
