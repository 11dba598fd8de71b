#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/int_parse.h"
#include "settings/settings_file.h"
#include "support/folder_holder.h"
#include "support/test_support.h"

// Two copies of the tool started on the same program folder write the same
// settings file. Neither may ever leave it half written for the other (or for
// the records application) to read, and neither may leave debris behind.

namespace zubrelt {
namespace {

constexpr int kWriters = 2;
constexpr int kWritesEach = 300;
constexpr int kKeysEach = 10;

// What the records application left in the file before the tool started.
const QByteArray kRecordsPart =
    QByteArrayLiteral("[student]\r\n1001 Wang=\r\n1002 Li=\r\n[xppath]\r\npathx=/photos/\r\n");

QByteArray KeyOf(int writer, int n) {
  return "w" + QByteArray::number(writer) + "k" + QByteArray::number(n % kKeysEach);
}
std::int32_t ValueOf(int writer, int n) { return writer * 100000 + n; }

// The writer and the round that wrote `value` under `key`, if any did.
std::optional<std::pair<int, int>> WhoWrote(const QByteArray& key, const QByteArray& value) {
  const std::optional<std::int32_t> number = ParseSettingInt(value);
  if (!number || *number < 0) return std::nullopt;
  const int writer = *number / 100000;
  const int n = *number % 100000;
  if (writer >= kWriters || n >= kWritesEach || KeyOf(writer, n) != key) return std::nullopt;
  return std::make_pair(writer, n);
}

struct Snapshot {
  std::string problem;               // empty when the file is whole
  std::map<QByteArray, int> rounds;  // each writer's key, with the round that wrote it
};

// Whether the bytes are a whole settings file, as some sequence of complete
// writes leaves it: the records application's part intact, every line ended,
// every writer's key once, holding a value that its writer wrote.
Snapshot Examine(const QByteArray& content) {
  Snapshot result;
  if (!content.startsWith(kRecordsPart)) {
    result.problem = "the records application's part is not intact";
    return result;
  }
  if (!content.endsWith("\r\n")) {
    result.problem = "the file ends inside a line";
    return result;
  }
  const QList<QByteArray> lines = content.chopped(1).split('\n');
  QByteArray section;
  for (QByteArray line : lines) {
    if (!line.endsWith('\r')) {
      result.problem = "a line without its CR LF: " + line.toStdString();
      return result;
    }
    line.chop(1);
    if (line.startsWith('[') && line.endsWith(']')) {
      section = line.mid(1, line.size() - 2);
      continue;
    }
    const qsizetype equals = line.indexOf('=');
    if (equals <= 0) {
      result.problem = "a line that is no key: " + line.toStdString();
      return result;
    }
    if (section != "position") continue;
    const QByteArray key = line.left(equals);
    const auto writer = WhoWrote(key, line.mid(equals + 1));
    if (!writer || result.rounds.count(key) != 0) {
      result.problem = "a key no writer wrote like this, or twice: " + line.toStdString();
      return result;
    }
    result.rounds[key] = writer->second;
  }
  return result;
}

// One copy of the tool: its own keys, written one at a time, each at once.
[[noreturn]] void RunWriter(const std::string& path, int writer, int gate) {
  char go = 0;
  const bool started = read(gate, &go, 1) == 0;
  close(gate);
  int status = started ? 0 : 3;
  try {
    SettingsFile ini(path);
    for (int n = 0; n < kWritesEach && status == 0; ++n) {
      const QByteArray key = KeyOf(writer, n);
      ini.Write(IntSetting{"position", key.constData(), 0}, ValueOf(writer, n));
    }
  } catch (...) {
    status = 2;
  }
  _exit(status);
}

TEST(TwoInstancesTest, EveryReaderSeesAWholeFileAndNothingIsLeftBehind) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString sysx = dir.path() + QStringLiteral("/sysx");
  ASSERT_TRUE(QDir().mkpath(sysx));
  const QString file = sysx + QStringLiteral("/xjpara.ini");
  test::WriteFileBytes(file, kRecordsPart);
  const std::string path = file.toStdString();

  // Both start writing at the same moment: when the gate closes.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  pid_t children[kWriters];
  for (int w = 0; w < kWriters; ++w) {
    children[w] = fork();
    ASSERT_GE(children[w], 0);
    if (children[w] == 0) {
      close(gate[1]);
      RunWriter(path, w, gate[0]);
    }
  }
  close(gate[0]);
  close(gate[1]);

  int snapshots = 0;
  int running = kWriters;
  int statuses[kWriters] = {-1, -1};
  std::string firstProblem;
  while (running > 0) {
    QByteArray content;
    ASSERT_TRUE(ReadWholeFile(path, content)) << "the settings file vanished for a moment";
    ++snapshots;
    const Snapshot seen = Examine(content);
    if (!seen.problem.empty() && firstProblem.empty()) firstProblem = seen.problem;
    for (int w = 0; w < kWriters; ++w) {
      int status = 0;
      if (statuses[w] == -1 && waitpid(children[w], &status, WNOHANG) == children[w]) {
        statuses[w] = status;
        --running;
      }
    }
  }
  EXPECT_EQ(firstProblem, "") << "in one of " << snapshots << " snapshots";
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_TRUE(WIFEXITED(statuses[w]) && WEXITSTATUS(statuses[w]) == 0)
        << "writer " << w << " failed: " << statuses[w];
  }

  QByteArray final;
  ASSERT_TRUE(ReadWholeFile(path, final));
  const Snapshot last = Examine(final);
  EXPECT_EQ(last.problem, "");
  // Each read-edit-replace holds the folder's lock, so neither copy undoes
  // the other's keys: every key ends at its writer's last value.
  int latest = 0;
  for (const auto& [key, round] : last.rounds) {
    if (round >= kWritesEach - kKeysEach) ++latest;
  }
  EXPECT_EQ(static_cast<int>(last.rounds.size()), kWriters * kKeysEach);
  EXPECT_EQ(latest, kWriters * kKeysEach);
  RecordProperty("snapshots", snapshots);
  RecordProperty("keys_present", static_cast<int>(last.rounds.size()));
  RecordProperty("keys_at_last_value", latest);
  std::printf("[ figures  ] %d snapshots read; %zu of %d keys present, %d at their last value\n",
              snapshots, last.rounds.size(), kWriters * kKeysEach, latest);

  EXPECT_EQ(QDir(sysx).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({QStringLiteral("xjpara.ini")}));
}

// Another copy holds the settings folder (a slow disk flushing its versions,
// or a copy that hangs): a write never waits for it. The edit is kept and
// said to be not saved yet once FolderLock::kPatience is out; it goes in as
// soon as the folder is free, or, when the end comes first, the end says it
// did not go in and leaves the file as it was.
TEST(TwoInstancesTest, AFolderHeldByAnotherCopyHoldsUpNoWriteAndLosesNoEditUntold) {
  const struct {
    const char* name;
    bool letGoBeforeTheEnd;
    QByteArray fileAfter;
    QString endError;  // what FinishWrites() throws, empty for nothing
  } cases[] = {
      {.name = "the other copy lets go",
       .letGoBeforeTheEnd = true,
       .fileAfter = kRecordsPart + "[position]\r\nw0k0=7\r\nw0k1=8\r\n",
       .endError = {}},
      {.name = "the other copy still holds it at the end",
       .letGoBeforeTheEnd = false,
       .fileAfter = kRecordsPart,
       .endError = QStringLiteral("设置文件 %1 正被另一个程序占用，改动没有存盘")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sysx = dir.path() + QStringLiteral("/sysx");
    ASSERT_TRUE(QDir().mkpath(sysx));
    const QString file = sysx + QStringLiteral("/xjpara.ini");
    test::WriteFileBytes(file, kRecordsPart);

    test::FolderHolder other(sysx);
    ASSERT_TRUE(other.Holding());
    std::mutex toldMutex;
    std::condition_variable toldChanged;
    QStringList told;
    QString endError;
    {
      SettingsFile ini(file.toStdString());
      ini.SetLateFailureListener([&](const QString& text) {
        const std::lock_guard<std::mutex> hold(toldMutex);
        told << text;
        toldChanged.notify_all();
      });
      ini.Write(IntSetting{"position", "w0k0", 0}, 7);
      // Had the write waited for the folder, the other copy would be gone.
      EXPECT_TRUE(other.Holding());
      EXPECT_EQ(test::ReadFileBytes(file), kRecordsPart);
      {
        std::unique_lock<std::mutex> lock(toldMutex);
        EXPECT_TRUE(
            toldChanged.wait_for(lock, std::chrono::seconds(30), [&] { return !told.isEmpty(); }));
      }
      // Told once for the wait, however many edits join it.
      ini.Write(IntSetting{"position", "w0k1", 0}, 8);
      EXPECT_TRUE(other.Holding());
      if (c.letGoBeforeTheEnd) other.LetGo();
      try {
        ini.FinishWrites();
      } catch (const Error& error) {
        endError = error.text();
      }
    }
    other.LetGo();
    const std::lock_guard<std::mutex> hold(toldMutex);
    EXPECT_EQ(
        told,
        QStringList{QStringLiteral("设置文件 %1 正被另一个程序占用，改动暂未存盘，等它放开后再存")
                        .arg(file)});
    EXPECT_EQ(endError, c.endError.isEmpty() ? QString() : c.endError.arg(file));
    EXPECT_EQ(test::ReadFileBytes(file), c.fileAfter);
    EXPECT_EQ(QDir(sysx).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("xjpara.ini")}));
  }
}

}  // namespace
}  // namespace zubrelt
