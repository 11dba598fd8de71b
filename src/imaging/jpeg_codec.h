#pragma once

#include <cstdint>
#include <functional>

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace zubrelt {

// Encodes a picture as a baseline JFIF: RGB input, jpeg_set_defaults, float
// DCT, jpeg_set_quality(quality, force baseline). Same bytes as
// `cjpeg -baseline -dct float -quality Q` on the same pixels. A resolution
// (1 to 65535 dots per inch) goes into the JFIF header and changes nothing
// else; 0 leaves the header as jpeg_set_defaults makes it. A Grayscale8
// picture gives the bytes of its RGB888 widening (each grey as red, green
// and blue), widened a few rows at a time. Throws Error("JPEG error #%d")
// with libjpeg's message code.
QByteArray EncodeJpeg(const QImage& picture, std::uint8_t quality, std::uint16_t dotsPerInch = 0);

// EncodeJpeg of a width x height RGB888 picture that is not in memory: its
// rows are made as the encoder takes them, top to bottom, a few at a time,
// `rowAt(y, out)` writing row y's 3 * width bytes to out. The same bytes as
// EncodeJpeg of the picture those rows make. What rowAt throws comes out of
// here, and nothing is encoded.
QByteArray EncodeJpegRows(int width, int height,
                          const std::function<void(int y, uchar* out)>& rowAt, std::uint8_t quality,
                          std::uint16_t dotsPerInch = 0);

struct JpegHeader {
  int width = 0;
  int height = 0;
  int components = 0;
  bool progressive = false;
};

// Reads only the header. Throws Error("JPEG error #%d").
JpegHeader ReadJpegHeader(const QByteArray& data);

// Full-size decode: float IDCT, block smoothing; colour gives RGB888, one
// channel gives Indexed8 with 236 grey levels (libjpeg's quantiser, default
// dithering). Warnings are ignored. Throws Error("JPEG error #%d").
QImage DecodeJpeg(const QByteArray& data);

// What DrawPreview draws of DecodeJpeg(data) into a transparent ARGB32 box
// of `box`'s size, for a photo box shown before its picture is needed: a
// colour file is decoded a few rows at a time, its picture never held whole
// (not counted as a DecodeJpeg). Throws as DecodeJpeg.
QImage DecodeJpegIntoBox(const QByteArray& data, QSize box);

// How many times DecodeJpeg has run in this process (for tests that check a
// picture is decoded once and then kept).
int JpegDecodeCount();

}  // namespace zubrelt
