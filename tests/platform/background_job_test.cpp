// The one background job every part of the session runs its work on.

#include <atomic>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/background_job.h"
#include "platform/error.h"

namespace zubrelt {
namespace {

TEST(BackgroundJobTest, GivesTheResultAndTellsWhenItIsInPlace) {
  std::atomic<bool> finishedSawResult = false;
  std::atomic<BackgroundJob<int>*> self = nullptr;
  std::promise<void> named;
  std::shared_future<void> nameKnown = named.get_future().share();
  BackgroundJob<int> job(
      [nameKnown] {
        nameKnown.wait();
        return 42;
      },
      [&] { finishedSawResult = self.load()->Finished(); });
  self = &job;
  named.set_value();
  job.Wait();
  EXPECT_TRUE(finishedSawResult);
  EXPECT_TRUE(job.Finished());
  EXPECT_FALSE(job.Failed());
  EXPECT_EQ(job.Take(), 42);
}

TEST(BackgroundJobTest, KeepsTheErrorForWhoeverTakesTheResult) {
  BackgroundJob<int> job([]() -> int { throw std::runtime_error("nope"); });
  job.Wait();
  EXPECT_TRUE(job.Failed());
  EXPECT_THROW(job.Take(), std::runtime_error);
}

// A `finished` that throws must not end the process from the job's thread:
// its error goes to whoever takes the result, as the work's own would, and
// the work's error comes first when both failed.
TEST(BackgroundJobTest, AnErrorOfFinishedGoesToWhoeverTakesTheResult) {
  const struct {
    const char* name;
    bool workFails;
    bool finishedFails;
    QString taken;  // the error's text Take() throws; empty for the result
  } cases[] = {
      {.name = "both succeed", .workFails = false, .finishedFails = false, .taken = {}},
      {.name = "finished fails",
       .workFails = false,
       .finishedFails = true,
       .taken = QStringLiteral("finished")},
      {.name = "the work fails",
       .workFails = true,
       .finishedFails = false,
       .taken = QStringLiteral("work")},
      {.name = "both fail",
       .workFails = true,
       .finishedFails = true,
       .taken = QStringLiteral("work")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> finishedRan = false;
    BackgroundJob<std::string> job(
        [&c]() -> std::string {
          if (c.workFails) throw Error(QStringLiteral("work"));
          return "result";
        },
        [&c, &finishedRan] {
          finishedRan = true;
          if (c.finishedFails) throw Error(QStringLiteral("finished"));
        });
    job.Wait();
    EXPECT_TRUE(finishedRan);
    EXPECT_EQ(job.Failed(), c.workFails);
    QString thrown;
    std::string result;
    try {
      result = job.Take();
    } catch (const Error& error) {
      thrown = error.text();
    }
    EXPECT_EQ(thrown, c.taken);
    EXPECT_EQ(result, c.taken.isEmpty() ? "result" : "");
  }
}

// The result is given once; asking again is the caller's mistake and is
// said so, not answered with what the first Take() left behind.
TEST(BackgroundJobTest, ASecondTakeIsALogicErrorNotAMovedFromResult) {
  BackgroundJob<std::vector<int>> job([] { return std::vector<int>{1, 2, 3}; });
  EXPECT_EQ(job.Take(), (std::vector<int>{1, 2, 3}));
  EXPECT_THROW(job.Take(), std::logic_error);

  BackgroundJob<int> failed([]() -> int { throw Error(QStringLiteral("nope")); });
  EXPECT_THROW(failed.Take(), Error);
  EXPECT_THROW(failed.Take(), std::logic_error);
}

}  // namespace
}  // namespace zubrelt
