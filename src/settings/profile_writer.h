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
//
// The caller never waits for the folder either. While another copy holds it,
// an edit is kept and Set() returns at once; the writer's thread takes the
// folder as soon as it comes free and writes every kept edit then. When that
// takes longer than FolderLock::kPatience it is told (kFolderBusy), and the
// edits still go in once the folder is free; only Finish() gives up, after
// that patience, and leaves them unsaved.
class ProfileWriter {
 public:
  // Why edits that Set() took are not in the file yet.
  enum class LateFailure {
    kWrite,       // the next version, its flush or its rename failed
    kFolderBusy,  // another writer holds the folder past the patience
  };

  explicit ProfileWriter(std::string fsPath);
  // Finishes every pending write.
  ~ProfileWriter();
  ProfileWriter(const ProfileWriter&) = delete;
  ProfileWriter& operator=(const ProfileWriter&) = delete;

  // Sets a key as WriteProfileString does. False when the next version could
  // not be written; the file, and what is pending, are then as before. True
  // also when the edit waits for the folder.
  bool Set(const QByteArray& section, const QByteArray& key, const QByteArray& value);

  // Sets every key, in order, in one new version: all of them or, when that
  // version could not be written, none.
  bool Set(const std::vector<ProfileChange>& changes);

  // Waits until every edit is in place on the disk, trying once more what a
  // late failure kept back. False when some edit is still not in the file:
  // it failed, or the folder stayed busy until its wait had lasted
  // FolderLock::kPatience (see WaitsForFolder).
  bool Finish();
  // Whether kept edits wait for another writer to let the folder go.
  bool WaitsForFolder();

  // Called on the writer's thread when edits fail to go in after Set
  // returned: once for a failed version until one goes in again, once for
  // each wait for the folder that outlasts the patience. The edits stay
  // pending.
  void SetLateFailureListener(std::function<void(LateFailure)> listener);

  // Waits until no version is on its way: the last one is placed or failed,
  // or its wait for the folder was told.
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
  bool TakeFolderLocked();
  bool PrepareLocked(std::vector<Edit> edits);
  void ReleaseFolderLocked();
  void Tell(std::unique_lock<std::mutex>& lock, LateFailure failure);
  void Run();
  void Commit(std::unique_lock<std::mutex>& lock);
  void AwaitFolder(std::unique_lock<std::mutex>& lock);
  // Until nothing is on its way; false when it gave up on a busy folder.
  bool AwaitSettled(std::unique_lock<std::mutex>& lock);

  const std::string path_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void(LateFailure)> lateFailure_;

  // Edits not yet known to be in place on the disk, oldest first.
  std::vector<Edit> unsaved_;
  std::uint64_t nextSerial_ = 1;
  // Held from the first prepared version until the last is in place.
  std::unique_ptr<FolderLock> folderLock_;
  // Another writer held the folder at the last edit: the unsaved edits wait
  // for the writer's thread to take it. Told once the patience is out.
  bool awaitingFolder_ = false;
  bool folderWaitTold_ = false;
  std::chrono::steady_clock::time_point folderWaitBegan_;
  // Set by the writer's thread for the Finish() under way once the wait has
  // lasted FolderLock::kPatience and one more try failed.
  bool finishGaveUp_ = false;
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
