#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include "imaging/frame.h"
#include "platform/pixel_rect.h"

namespace zubrelt {

// How a failed expectation shows a rectangle: "left,top right,bottom".
inline void PrintTo(const PixelRect& rect, std::ostream* out) {
  *out << rect.Left << ',' << rect.Top << ' ' << rect.Right << ',' << rect.Bottom;
}

}  // namespace zubrelt

namespace zubrelt::test {

// A picture with distinct, non-trivial pixels: gradients plus a hash of the
// position, so any shifted, turned or mirrored copy differs from the original.
QImage MakeTestPicture(int width, int height, unsigned seed = 1);

// A 24-bit bottom-up BMP of the picture (what a scanner driver writes).
QByteArray MakeBmp24(const QImage& picture);
// An 8-bit bottom-up BMP whose indexes are the bytes of `indexes`
// (Grayscale8) and whose palette is `palette` (up to 256 entries, all
// stored); the palette of 256 greys in order when none is given.
QByteArray MakeBmp8(const QImage& indexes, const QList<QRgb>& palette = {});
// The 256 greys in order: entry i is (i, i, i).
QList<QRgb> GreyRamp();
// A Grayscale8 picture of varied greys, every one of the 256 among them.
QImage MakeGreyPicture(int width, int height, unsigned seed = 1);
// Each grey as red, green and blue: what the bitmap reader made of a grey
// scan before grey sheets stayed grey.
QImage WidenGrey(const QImage& grey);

QByteArray ReadFileBytes(const QString& path);
// Every entry of a folder, hidden ones (temporary files) included, by name.
QStringList EntriesOf(const QString& dir);
// Moves a file's modification time back, as a file left by an earlier run has it.
void Backdate(const QString& path, int seconds);
void WriteFileBytes(const QString& path, const QByteArray& bytes);

// The picture as a binary PPM (P6, 8 bits a channel), what libjpeg's tools read.
QByteArray Ppm(const QImage& picture);

// libjpeg's own encoder on the same pixels: the oracle for every preview.
// Runs `cjpeg -baseline -dct float -quality Q` on the picture written as PPM.
QByteArray CjpegOracle(const QImage& picture, int quality);
// cjpeg with any switches, for files the system itself never writes
// (progressive, grey, other sampling); its warnings are let through.
QByteArray Cjpeg(const QImage& picture, const QStringList& switches);

// The JFIF header's density: unit (0 none, 1 dots per inch) and the two
// densities, read from the bytes of an APP0 "JFIF" right after the SOI.
struct JfifDensity {
  int unit = -1;
  int x = 0;
  int y = 0;
  friend bool operator==(const JfifDensity&, const JfifDensity&) = default;
};
JfifDensity ReadJfifDensity(const QByteArray& jpeg);
// The same file with that density written into its JFIF header: what the
// encoder gives with a resolution, as cjpeg has no switch for it.
QByteArray WithJfifDensity(QByteArray jpeg, int dotsPerInch);

// libjpeg's own decoder: `djpeg -dct float` to PPM, read back as RGB888.
QImage DjpegOracle(const QByteArray& jpeg);

// djpeg's raw PNM output with any switches (`-pnm` added): the header's
// fields and the sample bytes. Its warnings (a file cut off) are let through.
struct Pnm {
  QByteArray magic;
  int width = 0;
  int height = 0;
  QByteArray samples;
};
Pnm Djpeg(const QByteArray& jpeg, const QStringList& switches);
// The samples as RGB888; a grey map's (P5) each as three equal channels.
QImage RgbOf(const Pnm& pnm);

// Independent oracles for what the cut must be: the rectangle taken pixel by
// pixel, white where it lies off the picture, and the clockwise quarter turns.
QImage ExpectedCut(const QImage& picture, int left, int top, int right, int bottom);
QImage ExpectedCut(const QImage& picture, const PixelRect& rect);
QImage ExpectedTurn(const QImage& picture, int times);
// What a photo of that size made of the picture must be, worked out in
// doubles straight from area averaging's definition: the picture scaled by
// the larger of the two factors, centred, each pixel the mean of the picture
// over its square. The doubles may land a half on the other side of a
// rounding, so a pixel may be one off the exact average.
QImage ExpectedCover(const QImage& picture, int width, int height);

// Which pixels of a sheet of that size the drag frame inverts, row by row:
// each side walked point by point from its start up to, not including, its
// end, the pen's square stamped on every point, and the pixels of each side's
// stamp toggled once (so a pixel that two sides cover shows as it was).
std::vector<bool> FrameInversions(QSize sheet, const SelectionFrame& frame);
// The sheet (as RGB888) with those pixels' colours as the frame's pen leaves
// them: (r, g, b) -> (255 - r, 255 - g, b).
QImage WithFrame(const QImage& sheet, const SelectionFrame& frame);

// Whether the outline of the cut whose view pixels `ring` surrounds (QRect's
// inclusive corners) draws pixel (x, y): a pixel of the ring's border whose
// (x + y) / 4, rounded down, is even.
bool OnOutline(const QRect& ring, int x, int y);

// The process's open file descriptors, the listing's own included (the same
// every time), once the toolkit's pool threads are gone; -1 when they cannot
// be listed.
int OpenDescriptors();

// Writes a settings file (GBK bytes already) under dir/sysx/xjpara.ini.
void WriteSettings(const QString& progDir, const QByteArray& content);

}  // namespace zubrelt::test
