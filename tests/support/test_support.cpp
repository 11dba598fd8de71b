/*
 * Makes the pictures and files that tests feed in, and works out by plain, slow means the results
 * they compare against. Generated pictures depend only on size and seed, so a test can build the
 * same one again. JPEG data goes through the cjpeg and djpeg programs by way of temporary files,
 * and the expected cut, turn, frame and scaled picture are computed pixel by pixel in RGB888.
 * Fixtures that cannot be written and tools that fail throw std::runtime_error.
 */
#include "support/test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <dirent.h>

#include "bmp_writer.h"

namespace zubrelt::test {

// Red rises from left to right and green from top to bottom, each with noise of 0 to 31 from a
// hash of position and seed, while blue is noise alone. A cut, turn or channel swap therefore
// shows up in the pixels. The hash is unsigned, so its overflow wraps in a defined way.
QImage MakeTestPicture(int width, int height, unsigned seed) {
  QImage picture(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y) {
    uchar* row = picture.scanLine(y);
    for (int x = 0; x < width; ++x) {
      unsigned h = (static_cast<unsigned>(x) * 73856093u) ^ (static_cast<unsigned>(y) * 19349663u) ^
                   (seed * 83492791u);
      h ^= h >> 13;
      // The divisor falls back to 1 for a picture one pixel wide. Sums past 255 wrap: at the right
      // edge, 255 plus noise 3 is 258 and is stored as 2.
      row[3 * x + 0] =
          static_cast<uchar>((x * 255 / (width > 1 ? width - 1 : 1) + (h & 31)) & 0xff);
      row[3 * x + 1] =
          static_cast<uchar>((y * 255 / (height > 1 ? height - 1 : 1) + ((h >> 5) & 31)) & 0xff);
      row[3 * x + 2] = static_cast<uchar>((h >> 10) & 0xff);
    }
  }
  return picture;
}

QByteArray MakeBmp24(const QImage& picture) { return EncodeBmp24(picture); }

// Entry i is grey i, so under this palette an index and its grey are the same number.
QList<QRgb> GreyRamp() {
  QList<QRgb> ramp;
  for (int i = 0; i < 256; ++i) ramp.append(qRgb(i, i, i));
  return ramp;
}

QByteArray MakeBmp8(const QImage& indexes, const QList<QRgb>& palette) {
  return EncodeBmp8(indexes, palette);
}

QImage MakeGreyPicture(int width, int height, unsigned seed) {
  QImage grey(width, height, QImage::Format_Grayscale8);
  for (int y = 0; y < height; ++y) {
    uchar* row = grey.scanLine(y);
    for (int x = 0; x < width; ++x) {
      unsigned v = (static_cast<unsigned>(x) * 2654435761u) ^ (static_cast<unsigned>(y) * 40503u) ^
                   (seed * 83492791u);
      // Brings high bits down into the low ones, which choose the pixel: when the lowest three are
      // zero it takes bits 8 to 15, otherwise the gradient plus noise. With x 10, y 20 and low
      // bits 5 it becomes 35.
      v ^= v >> 15;
      // Mostly a gradient with noise, and now and then any grey at all.
      row[x] = static_cast<uchar>((v & 7) == 0 ? v >> 8 : (x + y + (v & 15)) & 0xff);
    }
  }
  // Every grey at least once, so a palette entry wrongly read shows.
  for (int i = 0; i < 256 && i < width * height; ++i)
    grey.scanLine(i / width)[i % width] = static_cast<uchar>(i);
  return grey;
}

QImage WidenGrey(const QImage& grey) {
  QImage rgb(grey.size(), QImage::Format_RGB888);
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* in = grey.constScanLine(y);
    uchar* out = rgb.scanLine(y);
    for (int x = 0; x < grey.width(); ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
  }
  return rgb;
}

// Hidden entries are listed too, so a leftover dot file is noticed, and sorting by name lets a
// test compare the list directly.
QStringList EntriesOf(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A file that cannot be opened gives empty bytes, just as an empty file does; a test that must
// tell them apart has to check that the file exists.
QByteArray ReadFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

void Backdate(const QString& path, int seconds) {
  QFile file(path);
  // The time can be set only on an open file. ReadWrite keeps the content, where WriteOnly alone
  // would empty it.
  if (!file.open(QIODevice::ReadWrite) ||
      !file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds),
                        QFileDevice::FileModificationTime)) {
    throw std::runtime_error("cannot backdate " + path.toStdString());
  }
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    throw std::runtime_error("cannot write test fixture " + path.toStdString());
  }
}

namespace {

// Exit code 2 is libjpeg's tools' "finished, with warnings" (a cut-off file).
QByteArray RunTool(const QString& program, const QStringList& args, bool warningsAllowed) {
  QProcess process;
  process.start(program, args);
  // A program that cannot be started also makes waitForFinished return false, so a missing tool
  // throws here as well. One that runs longer than 60 seconds counts as failed.
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
      (process.exitCode() != 0 && !(warningsAllowed && process.exitCode() == 2))) {
    throw std::runtime_error(program.toStdString() +
                             " failed: " + process.readAllStandardError().toStdString());
  }
  return process.readAllStandardOutput();
}

QByteArray RunCjpeg(const QImage& picture, QStringList switches, bool warningsAllowed) {
  // The folder is removed on return, which is early enough because RunTool waits for the program
  // to end and hands back its output as bytes.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("in.ppm"));
  WriteFileBytes(path, Ppm(picture));
  switches << path;
  return RunTool(QStringLiteral("cjpeg"), switches, warningsAllowed);
}

Pnm RunDjpeg(const QByteArray& jpeg, QStringList switches, bool warningsAllowed) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("in.jpg"));
  WriteFileBytes(path, jpeg);
  switches << QStringLiteral("-pnm") << path;
  const QByteArray out = RunTool(QStringLiteral("djpeg"), switches, warningsAllowed);
  // P6 or P5 header: magic, width, height, maxval, one whitespace byte.
  QList<QByteArray> fields;
  int at = 0;
  // Collects four fields separated by whitespace. If the output ends early the remaining fields
  // are empty and their numbers 0, so the loop still ends.
  while (fields.size() < 4) {
    while (at < out.size() && QChar::isSpace(static_cast<uchar>(out[at]))) ++at;
    int end = at;
    while (end < out.size() && !QChar::isSpace(static_cast<uchar>(out[end]))) ++end;
    fields.append(out.mid(at, end - at));
    at = end;
  }
  // Exactly one byte is skipped after the maximum value, since the first sample may itself equal a
  // whitespace character. For "P6\n3 2\n255\n", at is 10 and the samples start at 11.
  return {fields[0], fields[1].toInt(), fields[2].toInt(), out.mid(at + 1)};
}

}  // namespace

namespace {

// SOI, APP0 marker and length, "JFIF\0", version; then the unit and the two
// densities, big-endian.
constexpr int kJfifUnit = 13;
// The size check guarantees that byte 17, the last density byte, exists, so both callers index
// without checking again. The explicit lengths keep the zero byte in "JFIF\0" part of the
// comparison.
bool HasJfifHeader(const QByteArray& jpeg) {
  return jpeg.size() > 17 && jpeg.startsWith(QByteArray("\xFF\xD8\xFF\xE0", 4)) &&
         jpeg.mid(6, 5) == QByteArray("JFIF\0", 5);
}

}  // namespace

JfifDensity ReadJfifDensity(const QByteArray& jpeg) {
  if (!HasJfifHeader(jpeg)) return JfifDensity{};
  // Goes through unsigned char because plain char may be signed, and a byte above 127 would spoil
  // the sum. Bytes 1 and 44 give 1 * 256 + 44 = 300.
  auto byte = [&](int at) { return static_cast<unsigned char>(jpeg[at]); };
  return JfifDensity{byte(kJfifUnit), byte(14) << 8 | byte(15), byte(16) << 8 | byte(17)};
}

QByteArray WithJfifDensity(QByteArray jpeg, int dotsPerInch) {
  if (!HasJfifHeader(jpeg)) throw std::runtime_error("no JFIF header to write a density into");
  // Unit 1 means dots per inch in JFIF. Each density has two bytes, so dotsPerInch must lie within
  // 0 to 65535; the same value goes into both directions.
  jpeg[kJfifUnit] = 1;
  for (int at : {14, 16}) {
    jpeg[at] = static_cast<char>(dotsPerInch >> 8);
    jpeg[at + 1] = static_cast<char>(dotsPerInch & 0xff);
  }
  return jpeg;
}

QByteArray Ppm(const QImage& source) {
  const QImage picture = source.convertToFormat(QImage::Format_RGB888);
  QByteArray ppm = QByteArray("P6\n") + QByteArray::number(picture.width()) + ' ' +
                   QByteArray::number(picture.height()) + "\n255\n";
  // Rows are appended one at a time because QImage pads each to a multiple of four bytes, while
  // PPM wants them packed: three pixels are 9 bytes in the file but 12 in memory.
  for (int y = 0; y < picture.height(); ++y) {
    ppm.append(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.width() * 3);
  }
  return ppm;
}

// Warnings count as failure here, unlike in Cjpeg, so a reference file comes only from a run that
// ended with exit code 0.
QByteArray CjpegOracle(const QImage& picture, int quality) {
  return RunCjpeg(picture,
                  {QStringLiteral("-baseline"), QStringLiteral("-dct"), QStringLiteral("float"),
                   QStringLiteral("-quality"), QString::number(quality)},
                  false);
}

QByteArray Cjpeg(const QImage& picture, const QStringList& switches) {
  return RunCjpeg(picture, switches, true);
}

Pnm Djpeg(const QByteArray& jpeg, const QStringList& switches) {
  return RunDjpeg(jpeg, switches, true);
}

QImage RgbOf(const Pnm& pnm) {
  const bool grey = pnm.magic == "P5";
  const int depth = grey ? 1 : 3;
  // Checked up front because the loops below read width * height * depth bytes unchecked. The
  // product is formed in qsizetype so that a large picture does not overflow int.
  if (pnm.samples.size() < qsizetype{pnm.width} * pnm.height * depth) {
    throw std::runtime_error("PNM samples cut short");
  }
  QImage picture(pnm.width, pnm.height, QImage::Format_RGB888);
  const char* in = pnm.samples.constData();
  for (int y = 0; y < pnm.height; ++y) {
    uchar* row = picture.scanLine(y);
    for (int x = 0; x < pnm.width; ++x) {
      // A grey picture has one sample per pixel, which is repeated in all three channels.
      for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<uchar>(in[grey ? 0 : c]);
      in += depth;
    }
  }
  return picture;
}

QImage DjpegOracle(const QByteArray& jpeg) {
  return RgbOf(RunDjpeg(jpeg, {QStringLiteral("-dct"), QStringLiteral("float")}, false));
}

int OpenDescriptors() {
  // Each of the toolkit's pool threads (large picture conversions and scales
  // are spread over them) holds a wake-up descriptor until it expires, and the
  // pool grows with the machine's cores: count with none of them alive.
  QThreadPool::globalInstance()->waitForDone();
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  // The descriptor opened for this listing is counted too. It adds one to each count, so it drops
  // out when a test compares two of them.
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count;
}

// Unlike ProgramFolder::WriteSettingsText, this stores the bytes as given, without changing
// encoding or line ends.
void WriteSettings(const QString& progDir, const QByteArray& content) {
  QDir().mkpath(progDir + QStringLiteral("/sysx"));
  WriteFileBytes(progDir + QStringLiteral("/sysx/xjpara.ini"), content);
}

// The right and bottom edges are exclusive, and whatever lies outside the source stays white. A
// cut from left -10 to right 20 is 30 pixels wide, its first 10 columns white.
QImage ExpectedCut(const QImage& source, int left, int top, int right, int bottom) {
  const QImage picture = source.convertToFormat(QImage::Format_RGB888);
  QImage cut(right - left, bottom - top, QImage::Format_RGB888);
  cut.fill(Qt::white);
  for (int y = 0; y < cut.height(); ++y) {
    for (int x = 0; x < cut.width(); ++x) {
      const int sx = left + x, sy = top + y;
      if (sx >= 0 && sy >= 0 && sx < picture.width() && sy < picture.height()) {
        cut.setPixelColor(x, y, picture.pixelColor(sx, sy));
      }
    }
  }
  return cut;
}

QImage ExpectedCut(const QImage& picture, const PixelRect& rect) {
  return ExpectedCut(picture, rect.Left, rect.Top, rect.Right, rect.Bottom);
}

QImage ExpectedTurn(const QImage& picture, int times) {
  QImage result = picture.convertToFormat(QImage::Format_RGB888);
  for (int t = 0; t < times; ++t) {
    QImage turned(result.height(), result.width(), QImage::Format_RGB888);
    for (int y = 0; y < result.height(); ++y) {
      for (int x = 0; x < result.width(); ++x) {
        // One quarter turn clockwise: the old row, counted from the bottom, becomes the new
        // column. In a picture 3 wide and 2 high, the top left pixel (0, 0) moves to (1, 0), the
        // top right of the turned one.
        turned.setPixelColor(result.height() - 1 - y, x, result.pixelColor(x, y));
      }
    }
    result = turned;
  }
  return result;
}

// Tells which pixels end up inverted when the four sides are drawn one after another with an
// inverting square pen. A pixel covered by two sides is inverted twice and so looks untouched.
std::vector<bool> FrameInversions(QSize sheet, const SelectionFrame& frame) {
  std::vector<bool> odd(static_cast<std::size_t>(sheet.width() * sheet.height()), false);
  const int half = frame.penWidth / 2;
  const SelectionFrame& f = frame;
  const int corners[5][2] = {{f.a, f.b}, {f.c, f.b}, {f.c, f.d}, {f.a, f.d}, {f.a, f.b}};
  for (int s = 0; s < 4; ++s) {
    // Each side has a stamp of its own, so that overlapping pen positions along one side count as
    // a single inversion.
    std::vector<bool> stamp(odd.size(), false);
    int x = corners[s][0], y = corners[s][1];
    const int ex = corners[s + 1][0], ey = corners[s + 1][1];
    const int sx = ex > x ? 1 : ex < x ? -1 : 0;
    const int sy = ey > y ? 1 : ey < y ? -1 : 0;
    // The end point is left to the next side, which starts there; with a pen one pixel wide each
    // corner of a proper rectangle is thus inverted once. When a equals c, the two upright sides
    // cancel except at their ends.
    for (; x != ex || y != ey; x += sx, y += sy) {
      for (int dy = -half; dy <= half; ++dy) {
        for (int dx = -half; dx <= half; ++dx) {
          const int px = x + dx, py = y + dy;
          if (px >= 0 && py >= 0 && px < sheet.width() && py < sheet.height()) {
            stamp[static_cast<std::size_t>(py * sheet.width() + px)] = true;
          }
        }
      }
    }
    for (std::size_t i = 0; i < odd.size(); ++i) odd[i] = odd[i] != stamp[i];
  }
  return odd;
}

QImage WithFrame(const QImage& sheet, const SelectionFrame& frame) {
  QImage framed = sheet.convertToFormat(QImage::Format_RGB888);
  const std::vector<bool> inverted = FrameInversions(framed.size(), frame);
  for (int y = 0; y < framed.height(); ++y) {
    uchar* row = framed.scanLine(y);
    for (int x = 0; x < framed.width(); ++x) {
      if (!inverted[static_cast<std::size_t>(y * framed.width() + x)]) continue;
      // Red and green are inverted and blue is kept, so white turns blue and black turns yellow.
      row[3 * x] = static_cast<uchar>(255 - row[3 * x]);
      row[3 * x + 1] = static_cast<uchar>(255 - row[3 * x + 1]);
    }
  }
  return framed;
}

bool OnOutline(const QRect& ring, int x, int y) {
  const bool border = ring.contains(x, y) && (x == ring.left() || x == ring.right() ||
                                              y == ring.top() || y == ring.bottom());
  // Dashes are four pixels long, counted along x + y. The second branch rounds down for negative
  // sums, where plain division would round towards zero: -1 gives phase -1, a gap, instead of
  // joining the dash at 0 to 3.
  const int phase = (x + y) >= 0 ? (x + y) / 4 : -((-(x + y) + 3) / 4);
  return border && phase % 2 == 0;
}

// Scales the source to fill the whole output, trims the excess equally on both sides, and averages
// the source area under each output pixel. For 400 by 300 into 100 by 100 the scale is 1/3, side
// is 3 and left is 50, so each output pixel averages a 3 by 3 block.
QImage ExpectedCover(const QImage& source, int width, int height) {
  const QImage picture = source.convertToFormat(QImage::Format_RGB888);
  const double scale = std::max(static_cast<double>(width) / picture.width(),
                                static_cast<double>(height) / picture.height());
  const double side = 1 / scale;  // an output pixel's side in source pixels
  const double left = (picture.width() - width * side) / 2;
  const double top = (picture.height() - height * side) / 2;
  // The length of the stretch from..to that falls within one source pixel, or 0 if they don't
  // meet. For 2.5 to 4, pixel 2 gives 0.5 and pixel 3 gives 1.
  auto overlap = [](double from, double to, int pixel) {
    return std::max(0.0, std::min(to, pixel + 1.0) - std::max(from, static_cast<double>(pixel)));
  };
  QImage out(width, height, QImage::Format_RGB888);
  for (int j = 0; j < height; ++j) {
    const double y0 = top + j * side, y1 = y0 + side;
    for (int i = 0; i < width; ++i) {
      const double x0 = left + i * side, x1 = x0 + side;
      double sum[3] = {0, 0, 0};
      // The check against the height is needed because rounding can push y1 slightly past the last
      // row, and ceil would then ask for one row more.
      for (int y = static_cast<int>(std::floor(y0)); y < std::ceil(y1) && y < picture.height();
           ++y) {
        const double wy = overlap(y0, y1, y);
        for (int x = static_cast<int>(std::floor(x0)); x < std::ceil(x1) && x < picture.width();
             ++x) {
          const double w = wy * overlap(x0, x1, x);
          const uchar* p = picture.constScanLine(y) + 3 * x;
          for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
        }
      }
      // The weights add up to side * side, so dividing by that gives the mean. Adding 0.5 before
      // floor rounds to the nearest value, 127.5 becoming 128.
      uchar* o = out.scanLine(j) + 3 * i;
      for (int c = 0; c < 3; ++c)
        o[c] = static_cast<uchar>(std::floor(sum[c] / (side * side) + 0.5));
    }
  }
  return out;
}

}  // namespace zubrelt::test
