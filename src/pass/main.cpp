#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <omp.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

#include "pass/form_pass.h"
#include "pass/pass_command.h"
#include "pass/pass_report.h"
#include "pass/pass_settings.h"
#include "pass/sheet_pass.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "session/form/form_reading.h"
#include "session/loaders/label_reader_module.h"
#include "session/loaders/photo_finder_module.h"
#include "settings/settings_file.h"

namespace {

void Print(std::FILE* stream, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
  std::fflush(stream);
}

// Redrawn in place on the terminal; nothing when stderr goes to a file, which
// would keep every drawing.
void DrawProgress(const zubrelt::PassProgress& progress) {
  Print(stderr, QLatin1Char('\r') + zubrelt::ProgressLine(progress) + QStringLiteral("\033[K"));
}

void ClearProgress() { Print(stderr, QStringLiteral("\r\033[K")); }

// Tesseract starts a team of OpenMP threads for each label it reads, which
// spin while they wait: with a job on every core the teams spin against
// each other and the jobs (four sheets on a busy machine took 56 s instead
// of 1). Each job reads its labels on its own thread; what is read is the
// same.
void ReadOnOneThread() { omp_set_max_active_levels(0); }

// The finder and the reader, loaded once the first sheet is read: a module
// that cannot be loaded stops the pass, where a sheet the finder or the
// reader fails on is only that sheet's fault.
void LoadModules() {
  zubrelt::LoadPhotoFinderModule();
  zubrelt::LoadLabelReaderModule();
}

// The table and the summary on standard output, each error on standard
// error; a pass stopped before its first photo leaves nothing to tabulate.
void PrintResult(const zubrelt::PassResult& result, bool dryRun) {
  if (!result.rows.empty()) {
    Print(stdout, zubrelt::PassTable(result.rows));
    Print(stdout, zubrelt::PassSummary(result, dryRun) + QLatin1Char('\n'));
  }
  for (const QString& error : result.errors) {
    Print(stderr, QStringLiteral("zubrelt-pass：") + error + QLatin1Char('\n'));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const zubrelt::PassCommand command =
      zubrelt::ParsePassCommand(std::vector<std::string>(argv + 1, argv + argc));
  if (command.help) {
    Print(stdout, zubrelt::PassUsage());
    return 0;
  }
  if (!command.error.isEmpty()) {
    Print(stderr, QStringLiteral("zubrelt-pass：") + command.error +
                      QStringLiteral("\n用 --help 看用法。\n"));
    return 2;
  }
  // Where the window reads it: sysx/ in the program folder, which an
  // installed zubrelt-pass shares with zubrelt.
  const std::string settingsPath =
      command.settingsPath.value_or(zubrelt::SettingsPathIn(zubrelt::ProgramDir()).toStdString());
  zubrelt::PassSettings settings;
  try {
    settings = zubrelt::ReadPassSettings(settingsPath);
  } catch (const zubrelt::Error& error) {
    Print(stderr, QStringLiteral("zubrelt-pass：") + error.text() + QLatin1Char('\n'));
    return 2;
  }

  if (command.formPath) return zubrelt::WriteFormForPass(settings, *command.formPath);

  zubrelt::PassTools tools = zubrelt::DiskTools();
  tools.startJob = &ReadOnOneThread;
  tools.loadModules = &LoadModules;
  // A page of the class form is read by its boxes; the form module is
  // loaded at the first sheet, and without it every sheet is read by its
  // photos and labels.
  tools.readForm = &zubrelt::ReadFormPageIfAny;
  tools.findPhotos = &zubrelt::FindPhotosWithModule;
  tools.measureHead = &zubrelt::MeasureHeadWithModule;
  tools.readLabels = &zubrelt::ReadLabelsWithModule;
  const bool drawProgress = ::isatty(STDERR_FILENO) == 1;
  zubrelt::PassResult result;
  try {
    result = zubrelt::RunPass(
        command.options, settings, tools,
        drawProgress ? DrawProgress : std::function<void(const zubrelt::PassProgress&)>());
  } catch (const std::exception& error) {
    // What the pass does not expect (memory outside the pictures' own
    // checks): still an error status, never an abort.
    if (drawProgress) ClearProgress();
    Print(stderr,
          QStringLiteral("zubrelt-pass：") + QString::fromUtf8(error.what()) + QLatin1Char('\n'));
    return 2;
  }
  if (drawProgress) ClearProgress();
  PrintResult(result, command.options.dryRun);
  return static_cast<int>(result.status);
}
