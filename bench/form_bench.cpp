// The class form of a class of 40 (Ctrl+P, zubrelt-pass --form): its codes
// made, its two pages drawn and its PDF written, in memory and then to a
// file as Ctrl+P writes it; the goal is 200 ms. Beside it, the bare cost of
// a PDF of two pages holding the same texts and nothing else, which is
// mostly the font's subset.
//
// Reading the form back: scans made by the form tests' generator
// (tests/session/form/form_scans.h) at 150, 200, 300 and 600 dpi, each
// quarter turn, the page askew by up to 5 degrees either way and scaled
// 95-100 %, blurred and noised; colour and grey pages alternate within a
// row, every third page kept as a JPEG. Each page is glued as a class glues (VariedGluing: off by
// up to 3 mm, turned up to 5 degrees, empty boxes, prints over their code, white prints), from its
// own seed, and read and paired against the list it was printed for. The goals: every glued print
// found and paired, no wrong pair, no photo left for the clerk (none unpaired, none whose cut is
// Uncertain, which the write policy asks about), no print found in an
// empty box; the
// rows are printed as a table after the benchmarks and ride on
// BM_FormReadingGoals as counters. Timed, on one core: a 20-box page read
// at 300 dpi (goal 300 ms), beside the free-sheet finder on the same scan,
// and the same page enlarged and askew, placed by its codes.
//
// ZUBRELT_FORM_PAGES=N reads N pages a row (default 4); ZUBRELT_FORM_REPORT=1
// prints every print not found and paired to stderr; ZUBRELT_FORM_SCALES=
// LEAST,MOST scales the pages otherwise.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QDate>
#include <QLineF>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>

#include "bench_support.h"
#include "imaging/jpeg_codec.h"
#include "modules/form/form_codes.h"
#include "modules/form/form_page.h"
#include "modules/photo_finder/photo_finder.h"
#include "platform/gbk.h"
#include "session/form/class_form.h"
#include "session/form/form_drawing.h"
#include "session/form/form_pairing.h"
#include "session/form/form_pdf.h"
#include "session/form/form_reading.h"
#include "session/form/form_scans.h"
#include "session/loaders/form_module.h"
#include "session/rules/photo_rules.h"

namespace {

constexpr int kStudents = 40;
constexpr int kNumberLength = 8;
const QDate kDay(2027, 1, 15);

QList<QByteArray> ClassOf40() {
  const char* names[] = {"张三", "李四", "王五", "赵六", "孙七", "周八", "吴九", "郑十"};
  QList<QByteArray> entries;
  for (int i = 0; i < kStudents; ++i) {
    entries << QByteArray::number(20240001 + i) + ' ' +
                   zubrelt::ToGbk(QString::fromUtf8(names[i % 8]));
  }
  return entries;
}

QByteArray ClassForm() {
  const zubrelt::FormPlan plan =
      zubrelt::ClassFormPlan(ClassOf40(), kNumberLength, zubrelt::PhotoRules{}, kDay);
  return zubrelt::FormPdf(plan);
}

void BM_ClassFormPdf(benchmark::State& state) {
  qsizetype bytes = 0;
  for (auto _ : state) {
    const QByteArray pdf = ClassForm();
    bytes = pdf.size();
    benchmark::DoNotOptimize(pdf.constData());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ClassFormPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClassFormFile(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("form.pdf")).toStdString();
  for (auto _ : state) zubrelt::WriteFormFile(path, ClassForm());
}
BENCHMARK(BM_ClassFormFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two A4 pages with the form's header and the forty numbers and names, in
// the form's face, and nothing else.
void BM_BareTextPdf(benchmark::State& state) {
  const QList<QByteArray> entries = ClassOf40();
  for (auto _ : state) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter(&writer);
    QFont font(QString::fromLatin1(zubrelt::kFormFamily));
    font.setPixelSize(170);
    painter.setFont(font);
    for (int page = 0; page < 2; ++page) {
      if (page > 0) writer.newPage();
      painter.drawText(
          QPointF(1000, 500),
          QStringLiteral("班级：＿＿＿＿＿＿＿＿　日期：2027-01-15　把学生的相片贴在自己的框里"));
      for (int i = 0; i < kStudents / 2; ++i) {
        const QByteArray& entry = entries[page * kStudents / 2 + i];
        painter.drawText(QPointF(500 + (i % 5) * 1800, 3000 + (i / 5) * 2900),
                         zubrelt::FromGbk(entry));
      }
    }
    painter.end();
    benchmark::DoNotOptimize(bytes.constData());
  }
}
BENCHMARK(BM_BareTextPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// The class the reading rows' forms are printed for: two full pages and a
// third of seven boxes.
constexpr int kReadClass = 47;

const zubrelt::FormPlan& ReadPlan() {
  static const zubrelt::FormPlan plan = [] {
    std::vector<zubrelt::FormStudent> students;
    for (int i = 0; i < kReadClass; ++i) {
      students.push_back({QByteArray::number(20240001 + i), "name"});
    }
    return zubrelt::MakeFormPlan(students, zubrelt::PhotoRules{}, kDay, &zubrelt::EncodeCode);
  }();
  return plan;
}

QList<QByteArray> ReadNumbers() {
  QList<QByteArray> numbers;
  for (const zubrelt::FormPlanPage& page : ReadPlan().pages) {
    for (const zubrelt::FormStudent& student : page.students) numbers << student.number;
  }
  return numbers;
}

// A row: one resolution and one quarter turn.
struct Row {
  int dpi = 0;
  int quarterTurns = 0;
  friend auto operator<=>(const Row&, const Row&) = default;
};

// What a row's pages came to.
struct RowFigures {
  int pages = 0;
  int colourPages = 0;
  int jpegPages = 0;
  int notRegistered = 0;  // pages whose marks or page code were not read
  int glued = 0;
  int found = 0;
  int paired = 0;        // written under the student whose box it is in
  int wrong = 0;         // written under another student: must stay 0
  int leftForClerk = 0;  // glued but not written: not found, or not paired for sure
  int notFound = 0;
  int unpaired = 0;
  int twice = 0;
  int notInList = 0;
  int uncertain = 0;    // written by its code or place, its cut marked Uncertain
  int falsePrints = 0;  // a print found in an empty box
  int overCode = 0;     // prints over their box's code
  int overCodePaired = 0;
  double worstCentreMm = 0;  // of the prints found, the centre's largest miss
  double worstSideMm = 0;    // and a side's
  double readSeconds = 0;
};

int EnvInt(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

// The pages' scales: 95-100 %, or as ZUBRELT_FORM_SCALES says ("0.9,1.05"
// for a printer's "fit to page" both ways).
std::pair<double, double> ScaleRange() {
  const char* value = std::getenv("ZUBRELT_FORM_SCALES");
  double least = 0.95;
  double most = 1.0;
  if (value != nullptr && std::sscanf(value, "%lf,%lf", &least, &most) != 2) return {0.95, 1.0};
  return {least, most};
}

// Page `index` of a row: its own seed, skew, scale and gluing, colour on
// even pages and grey on odd ones, every third one kept as a JPEG, the
// pages of the class in turn.
struct PagePlan {
  std::size_t page = 0;
  bool jpeg = false;
  zubrelt::test::ScanOptions options;
  std::vector<zubrelt::test::GluedPrint> glued;
};

PagePlan PlanPage(const Row& row, int index) {
  const auto seed = static_cast<unsigned>(row.dpi * 100 + row.quarterTurns * 10 + index);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> skew(-5, 5);
  const auto [least, most] = ScaleRange();
  std::uniform_real_distribution<double> scale(least, most);
  PagePlan plan;
  plan.page = static_cast<std::size_t>(index) % ReadPlan().pages.size();
  plan.jpeg = index % 3 == 2;
  plan.options = {.dotsPerInch = row.dpi,
                  .quarterTurns = row.quarterTurns,
                  .skewDegrees = skew(random),
                  .scale = scale(random),
                  .grey = index % 2 == 1,
                  .blurAndNoise = true,
                  .seed = seed};
  plan.glued = zubrelt::test::VariedGluing(ReadPlan().pages[plan.page].students.size(), seed);
  return plan;
}

const char* KindName(zubrelt::test::Glued kind) {
  using zubrelt::test::Glued;
  switch (kind) {
    case Glued::Empty:
      return "empty";
    case Glued::Print:
      return "print";
    case Glued::WhitePrint:
      return "white print";
    case Glued::OverCode:
      return "over its code";
  }
  return "?";
}

void Report(const Row& row, int index, std::size_t box, zubrelt::test::Glued kind,
            const char* what) {
  if (EnvInt("ZUBRELT_FORM_REPORT", 0) > 0) {
    std::fprintf(stderr, "%d dpi, turn %d, page %d, box %zu (%s): %s\n", row.dpi, row.quarterTurns,
                 index, box, KindName(kind), what);
  }
}

// One page's prints against its truth.
void TallyBoxes(RowFigures& f, const Row& row, int index, const PagePlan& plan,
                const zubrelt::test::FormScan& made, const zubrelt::FormScanRead& read,
                const QList<QByteArray>& numbers) {
  using zubrelt::FormPairing;
  const std::vector<zubrelt::FormPrintPairing> pairings = zubrelt::PairFormPrints({read}, numbers);
  const auto& students = ReadPlan().pages[plan.page].students;
  const double perMm = row.dpi / 25.4 * plan.options.scale;
  for (std::size_t b = 0; b < made.prints.size(); ++b) {
    const zubrelt::test::PrintTruth& truth = made.prints[b];
    const auto kind = plan.glued[b].kind;
    const zubrelt::FormBoxFound* box = b < read.boxes.size() ? &read.boxes[b] : nullptr;
    const bool hasPrint = box != nullptr && box->print.has_value();
    const zubrelt::FormPrintPairing* pairing = nullptr;
    for (const auto& p : pairings) {
      if (p.box == b) pairing = &p;
    }
    if (pairing != nullptr && pairing->Written() && *pairing->number != students[b].number) {
      ++f.wrong;
      Report(row, index, b, kind, "WRONG PAIR");
    }
    if (!truth.glued) {
      if (hasPrint) {
        ++f.falsePrints;
        Report(row, index, b, kind, "a print found in an empty box");
      }
      continue;
    }
    ++f.glued;
    f.overCode += kind == zubrelt::test::Glued::OverCode ? 1 : 0;
    const double centreMm =
        hasPrint
            ? QLineF(QPointF(box->print->Centre.X, box->print->Centre.Y), truth.centre).length() /
                  perMm
            : 0;
    // A print found that far off its truth is another thing found.
    if (!hasPrint || centreMm > 3) {
      ++f.notFound;
      ++f.leftForClerk;
      Report(row, index, b, kind, hasPrint ? "found off its place" : "not found");
      continue;
    }
    ++f.found;
    f.worstCentreMm = std::max(f.worstCentreMm, centreMm);
    f.worstSideMm = std::max({f.worstSideMm, std::abs(box->print->Width - truth.width) / perMm,
                              std::abs(box->print->Height - truth.height) / perMm});
    const bool written = pairing != nullptr && pairing->Written();
    if (written && *pairing->number == students[b].number) {
      ++f.paired;
      f.overCodePaired += kind == zubrelt::test::Glued::OverCode ? 1 : 0;
      if (box->print->Certainty == zubrelt::Certainty::Uncertain) ++f.uncertain;
      continue;
    }
    if (written) continue;  // counted as wrong above
    ++f.leftForClerk;
    const FormPairing how = pairing != nullptr ? pairing->how : FormPairing::Unpaired;
    f.twice += how == FormPairing::Twice ? 1 : 0;
    f.notInList += how == FormPairing::NotInList ? 1 : 0;
    f.unpaired += how == FormPairing::Unpaired ? 1 : 0;
    Report(row, index, b, kind, "not paired");
  }
}

void TallyPage(RowFigures& f, const Row& row, int index) {
  const PagePlan plan = PlanPage(row, index);
  zubrelt::test::FormScan made =
      zubrelt::test::MakeFormScan(ReadPlan(), plan.page, plan.glued, plan.options);
  if (plan.jpeg) {
    // As a scanner's driver keeps it at its "high quality" (a grey scan
    // one channel), and as the tool loads a JPEG sheet.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    made.scan.save(&buffer, "JPG", 85);
    made.scan = zubrelt::DecodeJpeg(bytes).convertToFormat(QImage::Format_RGB888);
  }
  const auto start = std::chrono::steady_clock::now();
  const zubrelt::FormScanRead read = zubrelt::ReadFormScan(made.scan);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  ++f.pages;
  f.colourPages += plan.options.grey ? 0 : 1;
  f.jpegPages += plan.jpeg ? 1 : 0;
  f.readSeconds += took.count();
  if (!read.registered || !read.pageCode || read.quarterTurns != row.quarterTurns) {
    ++f.notRegistered;
    const std::string what = "page not registered or its code not read (" +
                             std::to_string(plan.options.skewDegrees) + " degrees askew, scaled " +
                             std::to_string(plan.options.scale) + ")";
    Report(row, index, 0, zubrelt::test::Glued::Empty, what.c_str());
  }
  TallyBoxes(f, row, index, plan, made, read, ReadNumbers());
}

std::map<Row, RowFigures> MeasureRows() {
  std::map<Row, RowFigures> rows;
  const int pages = std::max(1, EnvInt("ZUBRELT_FORM_PAGES", 4));
  for (const int dpi : {150, 200, 300, 600}) {
    for (int turns = 0; turns < 4; ++turns) {
      const Row row{dpi, turns};
      for (int i = 0; i < pages; ++i) TallyPage(rows[row], row, i);
    }
  }
  return rows;
}

const std::map<Row, RowFigures>* measuredOnce = nullptr;

const std::map<Row, RowFigures>& Rows() {
  static const std::map<Row, RowFigures> rows = MeasureRows();
  measuredOnce = &rows;
  return rows;
}

bool GoalMet(const RowFigures& f) {
  return f.notRegistered == 0 && f.found == f.glued && f.paired == f.glued && f.wrong == 0 &&
         f.leftForClerk == 0 && f.uncertain == 0 && f.falsePrints == 0;
}

// The reading rows, as counters: for each resolution and turn ("300dpi_t2")
// the prints glued, found and paired, the wrong pairs, those left for the
// clerk and the prints found in empty boxes.
void BM_FormReadingGoals(benchmark::State& state) {
  const std::map<Row, RowFigures>& rows = Rows();
  for (auto _ : state) benchmark::DoNotOptimize(rows.size());
  for (const auto& [row, f] : rows) {
    const std::string key = std::to_string(row.dpi) + "dpi_t" + std::to_string(row.quarterTurns);
    state.counters[key + ":glued"] = f.glued;
    state.counters[key + ":found"] = f.found;
    state.counters[key + ":paired"] = f.paired;
    state.counters[key + ":wrong"] = f.wrong;
    state.counters[key + ":clerk"] = f.leftForClerk;
    state.counters[key + ":false"] = f.falsePrints;
    state.counters[key + ":uncertain"] = f.uncertain;
  }
}
BENCHMARK(BM_FormReadingGoals)->Iterations(1);

void PrintGoalRows(const std::map<Row, RowFigures>& rows) {
  std::printf("\n%4s %4s %8s %6s %5s %6s %6s %11s %5s %11s %5s %9s %9s %6s %8s %4s\n", "dpi",
              "turn", "pages", "glued", "found", "paired", "wrong", "clerk", "false", "over code",
              "uncer", "centre mm", "side mm", "unreg", "read ms", "met");
  for (const auto& [row, f] : rows) {
    const std::string clerk = std::to_string(f.leftForClerk) + " " + std::to_string(f.notFound) +
                              "/" + std::to_string(f.unpaired) + "/" + std::to_string(f.twice) +
                              "/" + std::to_string(f.notInList);
    std::printf(
        "%4d %4d %2d/%2d/%-2d %6d %5d %6d %6d %11s %5d %5d of %-3d %5d %9.2f %9.2f %6d %8.0f %4s\n",
        row.dpi, row.quarterTurns * 90, f.pages, f.colourPages, f.jpegPages, f.glued, f.found,
        f.paired, f.wrong, clerk.c_str(), f.falsePrints, f.overCodePaired, f.overCode, f.uncertain,
        f.worstCentreMm, f.worstSideMm, f.notRegistered,
        f.pages ? 1000 * f.readSeconds / f.pages : 0.0, GoalMet(f) ? "yes" : "NO");
  }
  std::printf(
      "pages: all/colour (the rest grey)/JPEG (the rest bitmaps); clerk: all, then not found/"
      "unpaired/twice/not in the list; over code: paired of glued over their code; uncer: "
      "paired, the cut marked Uncertain (asked of the clerk by the write policy); centre, side: "
      "the worst miss of the prints found\n");
}

// One 20-box page scanned at 300 dpi in colour, turned 180 degrees and 2
// askew, glued as the tests glue it.
const zubrelt::test::FormScan& Page300() {
  static const zubrelt::test::FormScan made =
      zubrelt::test::MakeFormScan(ReadPlan(), 0, zubrelt::test::TypicalGluing(20),
                                  {.dotsPerInch = 300, .quarterTurns = 2, .skewDegrees = 2});
  return made;
}

// That page read whole: marks, page code, 20 box codes and 20
// boxes' prints.
void BM_ReadFormPage300(benchmark::State& state) {
  const zubrelt::test::FormScan& made = Page300();
  for (auto _ : state) {
    const zubrelt::FormScanRead read = zubrelt::ReadFormScan(made.scan);
    if (read.boxes.size() != 20) state.SkipWithError("the page was not read");
    benchmark::DoNotOptimize(read.boxes.data());
  }
}
BENCHMARK(BM_ReadFormPage300)->Unit(benchmark::kMillisecond)->UseRealTime();

// That page enlarged to 105 % and 4 degrees askew, its four marks past the
// scan's edges: placed by its page code and its boxes' codes.
void BM_ReadEnlargedFormPage300(benchmark::State& state) {
  static const zubrelt::test::FormScan made = zubrelt::test::MakeFormScan(
      ReadPlan(), 0, zubrelt::test::TypicalGluing(20),
      {.dotsPerInch = 300, .quarterTurns = 2, .skewDegrees = 4, .scale = 1.05});
  for (auto _ : state) {
    const zubrelt::FormScanRead read = zubrelt::ReadFormScan(made.scan);
    if (read.boxes.size() != 20) state.SkipWithError("the page was not read");
    benchmark::DoNotOptimize(read.boxes.data());
  }
}
BENCHMARK(BM_ReadEnlargedFormPage300)->Unit(benchmark::kMillisecond)->UseRealTime();

// The free-sheet finder's search of the same scan, for comparison.
void BM_FindPhotosOnFormPage300(benchmark::State& state) {
  const zubrelt::test::FormScan& made = Page300();
  std::size_t found = 0;
  for (auto _ : state) {
    const std::vector<zubrelt::FoundPhoto> photos = zubrelt::FindPhotos(made.scan);
    found = photos.size();
    benchmark::DoNotOptimize(photos.data());
  }
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FindPhotosOnFormPage300)->Unit(benchmark::kMillisecond)->UseRealTime();

// What looking for a form costs on a sheet that is none: a 300-dpi A4 page
// with no marks.
void BM_ReadNoForm300(benchmark::State& state) {
  QImage sheet(2480, 3508, QImage::Format_RGB888);
  sheet.fill(QColor(250, 250, 248));
  for (auto _ : state) {
    const zubrelt::FormScanRead read = zubrelt::ReadFormScan(sheet);
    if (read.registered) state.SkipWithError("a blank sheet taken for a form");
  }
}
BENCHMARK(BM_ReadNoForm300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The codes linked in, as the tests have them; the program loads the
  // same code from its module.
  zubrelt::UseLinkedFormCodes({&zubrelt::EncodeCode, &zubrelt::DecodeCode, &zubrelt::ReadFormPage});
  // Every read and search on one core: OpenCV's threads held to the
  // caller's.
  cv::setNumThreads(1);
  const int result = zubrelt::bench::RunInOffscreenApplication(argc, argv);
  if (result == 0 && measuredOnce != nullptr) PrintGoalRows(*measuredOnce);
  return result;
}
