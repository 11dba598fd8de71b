#pragma once

// Tesseract, one for each call of the reader, made when its first label is
// read.

#include <memory>
#include <vector>

#include <QString>

#include "imaging/contracts/label_read.h"
#include "modules/label_reader/band.h"
#include "modules/label_reader/binarise.h"
#include "modules/label_reader/line_checks.h"

namespace tesseract {
class TessBaseAPI;
}

namespace zubrelt::labels {

class LineReader {
 public:
  explicit LineReader(const QString& alphabet);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The band of `grey` read as one line of the alphabet's characters,
  // judged by NumberOf; a read not quite sure is read again at another size
  // and is Unsure unless both agree. Throws std::runtime_error when
  // Tesseract or its English data cannot be loaded.
  LabelRead Read(const cv::Mat& grey, const Band& band);
  // Whether the band of `grey` reads surely as the alphabet's characters,
  // the whole of it (WholeLineRead), however few: print, not a glyph of
  // another script forced into them.
  bool ReadsAsCharacters(const cv::Mat& grey, const Band& band);
  // The words Tesseract reads in the line, characters outside the
  // alphabet left out (each ends a word); empty when it reads nothing.
  std::vector<Word> WordsIn(const cv::Mat& image);

 private:
  tesseract::TessBaseAPI& Api();

  QString alphabet_;
  // This thread's engine (see tesseract_line.cpp), set up for the alphabet.
  tesseract::TessBaseAPI* api_ = nullptr;
};

// How many engines this process has started, on every thread: for the tests
// that each thread keeps its own for all it reads.
int EnginesStarted();

}  // namespace zubrelt::labels
