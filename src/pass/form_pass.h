#pragma once

#include <string>

#include "pass/pass_settings.h"

namespace zubrelt {

// zubrelt-pass --form OUT.pdf: the class form of the settings' list written
// to `fsPath`, the same bytes Ctrl+P writes for the same list, rules and day
// (FormDate). Says where it went on stdout, or why not on stderr. The exit
// status: 0 written, 2 not.
int WriteFormForPass(const PassSettings& settings, const std::string& fsPath);

}  // namespace zubrelt
