#pragma once

#include <string>

#include <QString>

#include "pass/sheet_pass.h"

namespace zubrelt::test {

// Every error the pass met, one a line, for a failed check's message.
inline std::string ErrorsOf(const PassResult& result) {
  std::string text;
  for (const QString& error : result.errors) text += error.toStdString() + "\n";
  return text;
}

}  // namespace zubrelt::test
