/*
 * Turns the arguments of zubrelt-pass into a PassCommand, reporting trouble as text in its error
 * field instead of throwing. ParsePassCommand walks the arguments once and stops at the first
 * error, then checks what can only be judged when all are known: empty file names, --form mixed
 * with sheets, and a missing sheet. Options that take a value accept it as the next argument or
 * joined by an equals sign.
 */
#include "pass/pass_command.h"

#include <algorithm>
#include <optional>
#include <thread>

namespace zubrelt {

namespace {

constexpr char kSettingsOption[] = "--settings";
constexpr char kJobsOption[] = "--jobs";
// More sheets at once than any machine the pass runs on has cores: a number
// beyond it is a typing error, not a wish.
constexpr std::size_t kMostJobs = 1024;

// A whole number 1 to kMostJobs in plain digits.
std::optional<std::size_t> JobsOf(const std::string& text) {
  // Four characters hold at most 9999, so the sum below cannot overflow. Leading zeros count
  // towards the four: 0008 gives 8, but 00008 is refused.
  if (text.empty() || text.size() > 4) return std::nullopt;
  std::size_t jobs = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    jobs = jobs * 10 + static_cast<std::size_t>(c - '0');
  }
  if (jobs < 1 || jobs > kMostJobs) return std::nullopt;
  return jobs;
}

// The limit is written out in this text and must change together with kMostJobs.
QString JobsError() { return QStringLiteral("--jobs 后面要有 1 到 1024 之间的整数。"); }
constexpr char kFormOption[] = "--form";

QString Unknown(const std::string& argument) {
  return QStringLiteral("不认识的选项 %1。").arg(QString::fromLocal8Bit(argument.c_str()));
}

}  // namespace

// hardware_concurrency may return 0 when the count is not known; a pass still gets one job then.
std::size_t DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

PassCommand ParsePassCommand(const std::vector<std::string>& arguments) {
  PassCommand command;
  command.options.jobs = DefaultJobs();
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size() && command.error.isEmpty(); ++i) {
    const std::string& argument = arguments[i];
    // An empty argument and a lone "-" are taken as sheet names, as is everything after "--". This
    // test must come first, or a sheet such as "-a.bmp" after "--" would be read as an option.
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      command.options.sheets.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      // Parsing goes on after --help, so a later argument can still set error; main looks at help
      // first.
      command.help = true;
    } else if (argument == "--dry-run") {
      command.options.dryRun = true;
    } else if (argument == kSettingsOption) {
      if (i + 1 == arguments.size()) {
        command.error = QStringLiteral("--settings 后面要有设置文件。");
      } else {
        // The next argument is taken whatever it looks like: "--settings --dry-run" names a
        // settings file "--dry-run" and does not set dryRun.
        command.settingsPath = arguments[++i];
      }
    } else if (argument.starts_with(std::string(kSettingsOption) + "=")) {
      // sizeof counts the array's closing NUL, which makes up for the equals sign: "--settings" is
      // 10 characters, sizeof gives 11, and the value starts at index 11. This holds only while
      // the option is a char array, not a pointer.
      command.settingsPath = argument.substr(sizeof kSettingsOption);
    } else if (argument == kJobsOption || argument.starts_with(std::string(kJobsOption) + "=")) {
      const bool joined = argument != kJobsOption;
      if (!joined && i + 1 == arguments.size()) {
        command.error = JobsError();
        // The loop condition sees the error and ends the loop, so arguments[++i] below is not
        // reached past the end.
        continue;
      }
      // The index moves on only for the separate form. "--jobs=8" is cut at 7 and gives "8";
      // "--jobs=" gives an empty text, which JobsOf refuses.
      const std::optional<std::size_t> jobs =
          JobsOf(joined ? argument.substr(sizeof kJobsOption) : arguments[++i]);
      if (jobs) {
        command.options.jobs = *jobs;
      } else {
        command.error = JobsError();
      }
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
  // Catches "--settings=" and an empty next argument. An earlier error is kept.
  if (command.settingsPath && command.settingsPath->empty() && command.error.isEmpty()) {
    command.error = QStringLiteral("--settings 后面要有设置文件。");
  }
  if (command.formPath && command.error.isEmpty()) {
    if (command.formPath->empty()) {
      command.error = QStringLiteral("--form 后面要有表格的文件名。");
    } else if (!command.options.sheets.empty() || command.options.dryRun) {
      command.error = QStringLiteral("--form 只写相片表格：不和扫描的纸、--dry-run 一起用。");
    }
    // Returns before the check for missing sheets below, since a form is written without any.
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
      "其余的列在表中，留给窗口处理。已有的相片从不替换。相片表格的一页按框上的\n"
      "码配对，不读标签；同一个学生的框在两页上都有相片时，两张都不写。\n"
      "\n"
      "  --dry-run        什么也不写，只说会写哪些相片\n"
      "  --settings 文件  用这个设置文件，不用程序文件夹中的 sysx/xjpara.ini\n"
      "  --jobs N         同时处理 N 张纸（默认是本机的核数）；表和写出的文件\n"
      "                   与一张接一张处理时完全相同\n"
      "  --form 表格.pdf  不看纸，把名单的相片表格（A4 PDF，每个学生一个框）写入\n"
      "                   这个文件，与窗口中按 Ctrl+P 所写的完全相同\n"
      "  --help           显示本说明\n"
      "\n"
      "退出状态：0 每张相片都已写入（--dry-run：都会写入）；1 有相片要在窗口中\n"
      "处理；2 出错（设置文件读不了，纸读不了，模块载入不了，写入失败）。\n"
      "一张纸出错时，其余的纸照样处理；模块载入不了或写入失败（例如磁盘已满）\n"
      "时停止。最后一行说出没有处理完的纸。\n"
      "--form：0 表格已写入；2 出错。\n");
}

}  // namespace zubrelt
