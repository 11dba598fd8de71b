#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pass/pass_command.h"

// zubrelt-pass --form OUT.pdf: the form's file, with or without the
// settings, and never together with a pass over sheets.

namespace zubrelt {
namespace {

TEST(FormCommand, TakesTheFormsFileAndTheSettingsAndNothingOfAPass) {
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::string> form;
    std::optional<std::string> settings;
    const char* error;  // a part of the error; nullptr for none
  } cases[] = {
      {{"--form", "out.pdf"}, "out.pdf", std::nullopt, nullptr},
      {{"--form=out.pdf"}, "out.pdf", std::nullopt, nullptr},
      {{"--settings", "/s/x.ini", "--form", "-.pdf"}, "-.pdf", "/s/x.ini", nullptr},
      {{"--form", "out.pdf", "--settings=/s/y.ini"}, "out.pdf", "/s/y.ini", nullptr},
      {{"--form"}, std::nullopt, std::nullopt, "--form 后面要有表格的文件名。"},
      {{"--form="}, "", std::nullopt, "--form 后面要有表格的文件名。"},
      {{"--form", "out.pdf", "a.bmp"}, "out.pdf", std::nullopt, "不和扫描的纸、--dry-run 一起用"},
      {{"--dry-run", "--form", "out.pdf"}, "out.pdf", std::nullopt, "--dry-run 一起用"},
      {{"--form", "out.pdf", "--settings"}, "out.pdf", std::nullopt, "--settings 后面要有设置文件"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string& a : c.arguments) joined += a + " ";
    SCOPED_TRACE(joined);
    const PassCommand command = ParsePassCommand(c.arguments);
    EXPECT_EQ(command.formPath, c.form);
    EXPECT_EQ(command.settingsPath, c.settings);
    if (c.error == nullptr) {
      EXPECT_TRUE(command.error.isEmpty()) << command.error.toStdString();
    } else {
      EXPECT_TRUE(command.error.contains(QString::fromUtf8(c.error)))
          << command.error.toStdString();
    }
  }
  // Without --form nothing of it is set.
  EXPECT_EQ(ParsePassCommand({"a.bmp"}).formPath, std::nullopt);
}

}  // namespace
}  // namespace zubrelt
