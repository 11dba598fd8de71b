#include "modules/label_reader/tesseract_line.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace zubrelt::labels {
namespace {

// Tesseract reads digits best when they are 30 to 40 pixels tall.
constexpr double kReadHeight = 34.0;
// Below this confidence Tesseract's LSTM has been seen to take one digit
// for another (a thin 5 for a 3, 7 for 1); above it, on ten thousand printed
// labels, never. A read below it is looked at again, a quarter larger.
constexpr double kSureAtOnce = 99.4;
constexpr double kSecondLook = 1.25;
// Chinese glyphs read with the alphabet of digits come back as digits
// Tesseract is far less sure of than this, or as too few for their ink.
constexpr double kSurelyCharacters = 97;

QString WithoutSpaces(const QString& text) {
  QString bare = text;
  bare.remove(QLatin1Char(' '));
  return bare;
}

// One engine a thread, kept for every sheet that thread reads: starting one
// (loading its data) costs about a twentieth of a sheet's reading, and the
// pass reads sheets on several threads at once, which must never share an
// engine. It is started again when the data it would load from changes.
struct ThreadEngine {
  std::unique_ptr<tesseract::TessBaseAPI> api;
  std::string dataPrefix;
};

std::string TessdataPrefix() {
  const char* prefix = std::getenv("TESSDATA_PREFIX");
  return prefix != nullptr ? std::string(prefix) : std::string();
}

std::atomic<int> enginesStarted = 0;

// Tesseract's LSTM runs each step of a line on a team of four OpenMP threads,
// and a thread that starts a team keeps it only as long as it lives: every
// board read and every pass job is a thread of its own, so each would start
// a team, whose threads spin at every step waiting for each other. On two
// cores four spinning threads and the reader take turns: a sheet's labels
// took over 30 s instead of a third of one; on fifteen, serial lines still
// read a little faster. Lines are read serially on the reading thread: the
// runtime's one setting is the whole process's, and nothing else in it uses
// OpenMP (OpenCV runs on its own pool). What is read is the same.
void ReadOnTheCallingThread() { omp_set_max_active_levels(0); }

tesseract::TessBaseAPI& EngineOfThisThread() {
  ReadOnTheCallingThread();
  thread_local ThreadEngine engine;
  const std::string prefix = TessdataPrefix();
  if (engine.api && engine.dataPrefix == prefix) return *engine.api;
  engine.api.reset();
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  // Labels are numbers, not English words: the dictionaries only slow the
  // start and pull reads towards words.
  const std::vector<std::string> names = {"load_system_dawg", "load_freq_dawg"};
  const std::vector<std::string> values = {"0", "0"};
  // Debian's data folder, compiled into the library, unless TESSDATA_PREFIX says otherwise.
  if (api->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) !=
      0) {
    throw std::runtime_error("Tesseract cannot load its English data (eng.traineddata)");
  }
  api->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  enginesStarted.fetch_add(1, std::memory_order_relaxed);
  engine.api = std::move(api);
  engine.dataPrefix = prefix;
  return *engine.api;
}

}  // namespace

LineReader::LineReader(const QString& alphabet) : alphabet_(alphabet) {}

LineReader::~LineReader() = default;

int EnginesStarted() { return enginesStarted.load(std::memory_order_relaxed); }

tesseract::TessBaseAPI& LineReader::Api() {
  if (api_ != nullptr) return *api_;
  api_ = &EngineOfThisThread();
  // Each read's own alphabet: the engine may have read another list's.
  api_->SetVariable("tessedit_char_whitelist", alphabet_.toUtf8().constData());
  return *api_;
}

std::vector<Word> LineReader::WordsIn(const cv::Mat& image) {
  tesseract::TessBaseAPI& api = Api();
  api.SetImage(image.data, image.cols, image.rows, 1, static_cast<int>(image.step));
  api.SetSourceResolution(300);
  std::vector<Word> words;
  if (api.Recognize(nullptr) != 0) return words;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it) return words;
  bool startWord = true;
  do {
    if (it->Empty(tesseract::RIL_SYMBOL)) continue;
    const std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_SYMBOL));
    const QString symbol = QString::fromUtf8(utf8 ? utf8.get() : "");
    Glyph g;
    it->BoundingBox(tesseract::RIL_SYMBOL, &g.left, &g.top, &g.right, &g.bottom);
    // A character outside the alphabet ends a word as a space does.
    const bool fits = !symbol.isEmpty() && std::all_of(symbol.begin(), symbol.end(), [&](QChar c) {
      return alphabet_.contains(c);
    });
    if (!fits) {
      startWord = true;
      continue;
    }
    if (startWord || it->IsAtBeginningOf(tesseract::RIL_WORD)) {
      words.push_back({QString(), 100.0, {}});
      startWord = false;
    }
    Word& word = words.back();
    word.text += symbol;
    word.confidence = std::min(word.confidence, double(it->Confidence(tesseract::RIL_SYMBOL)));
    word.glyphs.push_back(g);
  } while (it->Next(tesseract::RIL_SYMBOL));
  return words;
}

bool LineReader::ReadsAsCharacters(const cv::Mat& grey, const Band& band) {
  if (alphabet_.isEmpty()) return false;
  const PreparedLine line = PrepareLine(grey, band, kReadHeight);
  const std::vector<Word> words = WordsIn(line.binary);
  return WholeLineRead(line, words) && std::all_of(words.begin(), words.end(), [](const Word& w) {
           return w.confidence >= kSurelyCharacters;
         });
}

LabelRead LineReader::Read(const cv::Mat& grey, const Band& band) {
  if (alphabet_.isEmpty()) {
    return {LabelRead::State::Unreadable, QString(), 0.0, LabelRead::Reason::NotListsCharacters};
  }
  const PreparedLine line = PrepareLine(grey, band, kReadHeight);
  LabelRead read = NumberOf(line, WordsIn(line.binary));
  if (read.state != LabelRead::State::Read || read.confidence >= kSureAtOnce) return read;
  // Not quite sure: a second look at another size must see the same.
  const PreparedLine larger = PrepareLine(grey, band, kReadHeight * kSecondLook);
  const LabelRead again = NumberOf(larger, WordsIn(larger.binary));
  if (again.state != LabelRead::State::Read ||
      WithoutSpaces(again.text) != WithoutSpaces(read.text)) {
    return {LabelRead::State::Unreadable, QString(), 0.0, LabelRead::Reason::Unsure};
  }
  read.confidence = std::min(read.confidence, again.confidence);
  return read;
}

}  // namespace zubrelt::labels
