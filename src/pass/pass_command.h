#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "pass/sheet_pass.h"

namespace zubrelt {

// The command line of zubrelt-pass, less the program's name.
struct PassCommand {
  bool help = false;
  PassOptions options;
  std::optional<std::string> settingsPath;  // file-system bytes
  // --form: the class form is written there instead of a pass over sheets.
  std::optional<std::string> formPath;  // file-system bytes
  QString error;                        // what is wrong with the command line; empty when nothing
};

// `[--dry-run] [--settings FILE] [--jobs N] SHEET...`, options and sheets in
// any order, "--settings=FILE" and "--jobs=N" too, and "--" before sheets
// whose names begin with "-"; without --jobs, DefaultJobs(). Or
// `--form OUT.pdf [--settings FILE]` ("--form=OUT.pdf" too), no sheet.
PassCommand ParsePassCommand(const std::vector<std::string>& arguments);

// As many sheets at once as the machine has cores, at least one.
std::size_t DefaultJobs();

// The usage, as --help prints it.
QString PassUsage();

}  // namespace zubrelt
