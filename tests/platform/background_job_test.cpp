// The one background job every part of the session runs its work on.

#include <atomic>
#include <future>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/background_job.h"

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

}  // namespace
}  // namespace zubrelt
