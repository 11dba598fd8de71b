#include "pass/pass_command.h"

namespace zubrelt {

namespace {

constexpr char kSettingsOption[] = "--settings";
constexpr char kFormOption[] = "--form";

QString Unknown(const std::string& argument) {
  return QStringLiteral("不认识的选项 %1。").arg(QString::fromLocal8Bit(argument.c_str()));
}

}  // namespace

PassCommand ParsePassCommand(const std::vector<std::string>& arguments) {
  PassCommand command;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size() && command.error.isEmpty(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      command.options.sheets.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      command.help = true;
    } else if (argument == "--dry-run") {
      command.options.dryRun = true;
    } else if (argument == kSettingsOption) {
      if (i + 1 == arguments.size()) {
        command.error = QStringLiteral("--settings 后面要有设置文件。");
      } else {
        command.settingsPath = arguments[++i];
      }
    } else if (argument.starts_with(std::string(kSettingsOption) + "=")) {
      command.settingsPath = argument.substr(sizeof kSettingsOption);
    } else if (argument == kFormOption) {
      if (i + 1 == arguments.size()) {
        command.error = QStringLiteral("--form 后面要有表格的文件名。");
      } else {
        command.formPath = arguments[++i];
      }
    } else if (argument.starts_with(std::string(kFormOption) + "=")) {
      command.formPath = argument.substr(sizeof kFormOption);
    } else {
      command.error = Unknown(argument);
    }
  }
  if (command.settingsPath && command.settingsPath->empty() && command.error.isEmpty()) {
    command.error = QStringLiteral("--settings 后面要有设置文件。");
  }
  if (command.formPath && command.error.isEmpty()) {
    if (command.formPath->empty()) {
      command.error = QStringLiteral("--form 后面要有表格的文件名。");
    } else if (!command.options.sheets.empty() || command.options.dryRun) {
      command.error = QStringLiteral("--form 只写相片表格：不和扫描的纸、--dry-run 一起用。");
    }
    return command;
  }
  if (!command.help && command.error.isEmpty() && command.options.sheets.empty()) {
    command.error = QStringLiteral("没有给出扫描的纸。");
  }
  return command;
}

QString PassUsage() {
  return QStringLiteral(
      "用法：zubrelt-pass [--dry-run] [--settings 文件] 纸...\n"
      "      zubrelt-pass --form 表格.pdf [--settings 文件]\n"
      "\n"
      "不开窗口，在每张扫描的纸（BMP 或 JPG）上找相片，读每张相片的标签，\n"
      "按标签上的学号把相片写入相片文件夹，与在窗口中按 Ctrl+N 再保存所写的\n"
      "文件完全相同。只写标签读得清、学号在名单中、该学生还没有相片的相片；\n"
      "其余的列在表中，留给窗口处理。已有的相片从不替换。\n"
      "\n"
      "  --dry-run        什么也不写，只说会写哪些相片\n"
      "  --settings 文件  用这个设置文件，不用程序文件夹中的 sysx/xjpara.ini\n"
      "  --form 表格.pdf  不看纸，把名单的相片表格（A4 PDF，每个学生一个框）写入\n"
      "                   这个文件，与窗口中按 Ctrl+P 所写的完全相同\n"
      "  --help           显示本说明\n"
      "\n"
      "退出状态：0 每张相片都已写入（--dry-run：都会写入）；1 有相片要在窗口中\n"
      "处理；2 出错（设置文件读不了，纸读不了，模块载入不了，写入失败）。\n"
      "--form：0 表格已写入；2 出错。\n");
}

}  // namespace zubrelt
