#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>

namespace zubrelt {

class AtomicFileWriter;
class FolderLock;

// One key's new value.
struct ProfileChange {
  QByteArray section;
  QByteArray key;
  QByteArray value;
};

// The one writer of a private-profile file. Each edit is applied at once to
// the file's next version, which is written beside the file in the caller's
// hands, so what a missing folder, a full disk or a folder in the file's
// place refuse is refused there and then. A thread of the writer's own then
// flushes the newest version to the disk and renames it into place: the
// caller never waits for the disk's flush. A version that a newer one
// overtook before its turn is dropped unflushed, and replacements are spaced
// a little apart, so a burst of edits costs one replacement or a few.
//
// While versions are on their way the writer holds the lock on the file's
// folder, so another copy of the tool never reads the file between an edit
// and its rename. What a late failure (the flush or the rename) kept back
// goes out with the next edit, or with Finish().
class ProfileWriter {
 public:
  explicit ProfileWriter(std::string fsPath);
  // Finishes every pending write.
  ~ProfileWriter();
  ProfileWriter(const ProfileWriter&) = delete;
  ProfileWriter& operator=(const ProfileWriter&) = delete;

  // Sets a key as WriteProfileString does. False when the next version could
  // not be written; the file, and what is pending, are then as before.
  bool Set(const QByteArray& section, const QByteArray& key, const QByteArray& value);

  // Sets every key, in order, in one new version: all of them or, when that
  // version could not be written, none.
  bool Set(const std::vector<ProfileChange>& changes);

  // Waits until every edit is in place on the disk, trying once more what a
  // late failure kept back. False when some edit is still not in the file.
  bool Finish();

  // Called on the writer's thread when a flush or a rename fails after Set
  // returned, once until a version goes in again. The edits stay pending.
  void SetLateFailureListener(std::function<void()> listener);

  // Waits until no version is on its way: the last one is placed or failed.
  void WaitUntilIdle();

  // Waits until no writer in the process has a version on its way (placed
  // or failed): what a reader of the files in the same process, a test,
  // waits for first. Retries nothing and reports as usual.
  static void WaitForAll();

 private:
  struct Edit {
    QByteArray section;
    QByteArray key;
    QByteArray value;
    std::uint64_t serial;
  };

  // With the mutex held.
  bool PrepareLocked(std::vector<Edit> edits);
  void ReleaseFolderLocked();
  void Run();

  const std::string path_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> lateFailure_;

  // Edits not yet known to be in place on the disk, oldest first.
  std::vector<Edit> unsaved_;
  std::uint64_t nextSerial_ = 1;
  // Held from the first prepared version until the last is in place.
  std::unique_ptr<FolderLock> folderLock_;
  // The file as it will be once every unsaved edit is in: known while the
  // folder lock is held, read again after it was let go.
  std::optional<QByteArray> content_;
  // The newest version, written but not yet flushed, and the last edit it holds.
  std::unique_ptr<AtomicFileWriter> next_;
  std::uint64_t nextHolds_ = 0;
  bool committing_ = false;
  // A replacement starts no sooner than this after the last one ended.
  static constexpr std::chrono::milliseconds kCommitSpacing{25};
  std::chrono::steady_clock::time_point lastCommitEnd_;
  // Finish() reports what is still not in the file itself.
  bool finishing_ = false;
  bool lateFailureTold_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zubrelt
