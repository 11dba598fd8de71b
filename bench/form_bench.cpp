// The class form of a class of 40 (Ctrl+P, zubrelt-pass --form): its codes
// made, its two pages drawn and its PDF written, in memory and then to a
// file as Ctrl+P writes it; the goal is 200 ms. Beside it, the bare cost of
// a PDF of two pages holding the same texts and nothing else, which is
// mostly the font's subset.

#include <QBuffer>
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "modules/form/form_codes.h"
#include "modules/form/form_page.h"
#include "platform/gbk.h"
#include "session/form/class_form.h"
#include "session/form/form_drawing.h"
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

// One 20-box page scanned at 300 dpi in colour, turned 180 degrees and 2
// askew, read whole: marks, page code, 20 box codes and 20 boxes' prints.
void BM_ReadFormPage300(benchmark::State& state) {
  std::vector<zubrelt::FormStudent> students;
  for (int i = 0; i < 20; ++i) students.push_back({QByteArray::number(20240001 + i), "name"});
  const zubrelt::FormPlan plan = zubrelt::MakeFormPlan(students, zubrelt::PhotoRules{},
                                                       QDate(2027, 1, 4), &zubrelt::EncodeCode);
  const zubrelt::test::FormScan made =
      zubrelt::test::MakeFormScan(plan, 0, zubrelt::test::TypicalGluing(20),
                                  {.dotsPerInch = 300, .quarterTurns = 2, .skewDegrees = 2});
  for (auto _ : state) {
    const zubrelt::FormScanRead read = zubrelt::ReadFormScan(made.scan);
    if (read.boxes.size() != 20) state.SkipWithError("the page was not read");
    benchmark::DoNotOptimize(read.boxes.data());
  }
}
BENCHMARK(BM_ReadFormPage300)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  return zubrelt::bench::RunInOffscreenApplication(argc, argv);
}
