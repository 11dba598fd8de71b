#include "support/test_support.h"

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

QImage MakeTestPicture(int width, int height, unsigned seed) {
  QImage picture(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y) {
    uchar* row = picture.scanLine(y);
    for (int x = 0; x < width; ++x) {
      unsigned h = (static_cast<unsigned>(x) * 73856093u) ^ (static_cast<unsigned>(y) * 19349663u) ^
                   (seed * 83492791u);
      h ^= h >> 13;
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

QStringList EntriesOf(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray ReadFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

void Backdate(const QString& path, int seconds) {
  QFile file(path);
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

static QByteArray RunTool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    throw std::runtime_error(program.toStdString() +
                             " failed: " + process.readAllStandardError().toStdString());
  }
  return process.readAllStandardOutput();
}

namespace {

// SOI, APP0 marker and length, "JFIF\0", version; then the unit and the two
// densities, big-endian.
constexpr int kJfifUnit = 13;
bool HasJfifHeader(const QByteArray& jpeg) {
  return jpeg.size() > 17 && jpeg.startsWith(QByteArray("\xFF\xD8\xFF\xE0", 4)) &&
         jpeg.mid(6, 5) == QByteArray("JFIF\0", 5);
}

}  // namespace

JfifDensity ReadJfifDensity(const QByteArray& jpeg) {
  if (!HasJfifHeader(jpeg)) return JfifDensity{};
  auto byte = [&](int at) { return static_cast<unsigned char>(jpeg[at]); };
  return JfifDensity{byte(kJfifUnit), byte(14) << 8 | byte(15), byte(16) << 8 | byte(17)};
}

QByteArray WithJfifDensity(QByteArray jpeg, int dotsPerInch) {
  if (!HasJfifHeader(jpeg)) throw std::runtime_error("no JFIF header to write a density into");
  jpeg[kJfifUnit] = 1;
  for (int at : {14, 16}) {
    jpeg[at] = static_cast<char>(dotsPerInch >> 8);
    jpeg[at + 1] = static_cast<char>(dotsPerInch & 0xff);
  }
  return jpeg;
}

QByteArray CjpegOracle(const QImage& source, int quality) {
  const QImage picture = source.convertToFormat(QImage::Format_RGB888);
  QTemporaryDir dir;
  QByteArray ppm = QByteArray("P6\n") + QByteArray::number(picture.width()) + ' ' +
                   QByteArray::number(picture.height()) + "\n255\n";
  for (int y = 0; y < picture.height(); ++y) {
    ppm.append(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.width() * 3);
  }
  const QString path = dir.filePath(QStringLiteral("in.ppm"));
  WriteFileBytes(path, ppm);
  return RunTool(QStringLiteral("cjpeg"),
                 {QStringLiteral("-baseline"), QStringLiteral("-dct"), QStringLiteral("float"),
                  QStringLiteral("-quality"), QString::number(quality), path});
}

QImage DjpegOracle(const QByteArray& jpeg) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("in.jpg"));
  WriteFileBytes(path, jpeg);
  const QByteArray ppm =
      RunTool(QStringLiteral("djpeg"),
              {QStringLiteral("-dct"), QStringLiteral("float"), QStringLiteral("-pnm"), path});
  // P6 or P5 header: magic, width, height, maxval, one whitespace byte.
  QList<QByteArray> fields;
  int at = 0;
  while (fields.size() < 4) {
    while (at < ppm.size() && QChar::isSpace(static_cast<uchar>(ppm[at]))) ++at;
    int end = at;
    while (end < ppm.size() && !QChar::isSpace(static_cast<uchar>(ppm[end]))) ++end;
    fields.append(ppm.mid(at, end - at));
    at = end;
  }
  ++at;
  const int w = fields[1].toInt();
  const int h = fields[2].toInt();
  const bool grey = fields[0] == "P5";
  QImage picture(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y) {
    uchar* row = picture.scanLine(y);
    for (int x = 0; x < w; ++x) {
      if (grey) {
        row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<uchar>(ppm[at++]);
      } else {
        for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<uchar>(ppm[at++]);
      }
    }
  }
  return picture;
}

int OpenDescriptors() {
  // Each of the toolkit's pool threads (large picture conversions and scales
  // are spread over them) holds a wake-up descriptor until it expires, and the
  // pool grows with the machine's cores: count with none of them alive.
  QThreadPool::globalInstance()->waitForDone();
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count;
}

void WriteSettings(const QString& progDir, const QByteArray& content) {
  QDir().mkpath(progDir + QStringLiteral("/sysx"));
  WriteFileBytes(progDir + QStringLiteral("/sysx/xjpara.ini"), content);
}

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

QImage ExpectedTurn(const QImage& picture, int times) {
  QImage result = picture.convertToFormat(QImage::Format_RGB888);
  for (int t = 0; t < times; ++t) {
    QImage turned(result.height(), result.width(), QImage::Format_RGB888);
    for (int y = 0; y < result.height(); ++y) {
      for (int x = 0; x < result.width(); ++x) {
        turned.setPixelColor(result.height() - 1 - y, x, result.pixelColor(x, y));
      }
    }
    result = turned;
  }
  return result;
}

}  // namespace zubrelt::test
